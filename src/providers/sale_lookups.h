#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "models/inventory_models.h"
#include "models/sales_models.h"
#include "platform/owned.h"
#include "platform/provider_container.h"

class InventoryService;
class SalesService;

// The new sale's pickers: their searches over the local lists; each answers at most `kPickerMatches`.
namespace sale_search {
inline constexpr int kPickerMatches = 10;
}  // namespace sale_search

// Where the product and customer pickers look while the local lists are still empty: the
// server, through the inventory and sales services.
class SaleServerLookups : public LifeTracked {
 public:
  static constexpr int kServerMatches = 20;

  SaleServerLookups(std::shared_ptr<InventoryService> inventory, std::shared_ptr<SalesService> sales);

  QCoro::Task<QList<Product>> products(QString query);
  QCoro::Task<QList<Customer>> customers(QString query);

 private:
  std::shared_ptr<InventoryService> inventory_;
  std::shared_ptr<SalesService> sales_;
};

std::shared_ptr<SaleServerLookups> makeSaleServerLookups(ProviderContainer& c);

inline const Provider<SaleServerLookups> saleServerLookupsProvider{"saleServerLookupsProvider", makeSaleServerLookups};
