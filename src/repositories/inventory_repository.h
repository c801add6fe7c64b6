#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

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

  static Product mapProduct(const LocalProduct& row);

 private:
  InventoryDao& dao_;
};

inline const Provider<InventoryRepository> inventoryRepositoryProvider{
    "inventoryRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<InventoryRepository>(c.read(inventoryDaoProvider)); }};
