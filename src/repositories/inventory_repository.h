#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

#include "database/daos/inventory_dao.h"
#include "models/inventory_models.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"

// Offline-first access to products: reads the local tables.
class InventoryRepository {
 public:
  explicit InventoryRepository(InventoryDao& dao) : dao_(dao) {}

  // The active local products, in the table's order.
  QCoro::Task<QList<Product>> getProducts();

  // What the home figures need of the stock, read in one job and mapped on the worker.
  struct StockFigures {
    double stockValue = 0.0;  // rounded to the cent
    // Active products that may be low or expiring (table order): the callers apply the rules.
    QList<Product> attentionCandidates;
  };
  // Candidates cover every expiry date before `expiringBefore`.
  QCoro::Task<StockFigures> stockFigures(QDateTime expiringBefore);

  // A keyset page of the active products in list order (by name), with the count beside it.
  QCoro::Task<QList<Product>> page(InventoryDao::ProductFilter filter, std::optional<InventoryDao::ProductKey> after,
                                   int limit);
  QCoro::Task<int> count(InventoryDao::ProductFilter filter);
  static InventoryDao::ProductKey pageKey(const Product& last) { return {last.name, last.id}; }

  static Product mapProduct(const LocalProduct& row);

 private:
  InventoryDao& dao_;
};

inline const Provider<InventoryRepository> inventoryRepositoryProvider{
    "inventoryRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<InventoryRepository>(c.read(inventoryDaoProvider)); }};
