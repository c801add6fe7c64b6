#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

#include "database/daos/sales_dao.h"
#include "models/sales_models.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"

// Offline-first access to sale orders: reads the local tables.
class SalesRepository {
 public:
  explicit SalesRepository(SalesDao& dao) : dao_(dao) {}

  // Every local order without its lines, newest created first (orders without a created time last).
  QCoro::Task<QList<SaleOrder>> getOrders();

  static SaleOrder mapOrder(const LocalSaleOrder& row);

 private:
  SalesDao& dao_;
};

inline const Provider<SalesRepository> salesRepositoryProvider{
    "salesRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<SalesRepository>(c.read(salesDaoProvider)); }};
