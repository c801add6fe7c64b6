#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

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

  // What the home figures need of the orders, read in one job and mapped on the worker.
  struct OrderFigures {
    double salesTotal = 0.0;  // rounded to the cent
    int salesCount = 0;
    QList<SaleOrder> newest;
  };
  // Sales of [from, to] (ordered time, else created time; cancelled left out) and the newest
  // `newestLimit` orders by created time, else ordered time.
  QCoro::Task<OrderFigures> orderFigures(QDateTime from, QDateTime to, int newestLimit);

  // A keyset page in list order (newest created first), with the count of the filter beside it.
  QCoro::Task<QList<SaleOrder>> page(SalesDao::OrderFilter filter, std::optional<SalesDao::OrderKey> after, int limit);
  QCoro::Task<int> count(SalesDao::OrderFilter filter);
  // The key of the next page after `last`.
  static SalesDao::OrderKey pageKey(const SaleOrder& last) { return {last.createdAt, last.id}; }

  static SaleOrder mapOrder(const LocalSaleOrder& row);

 private:
  SalesDao& dao_;
};

inline const Provider<SalesRepository> salesRepositoryProvider{
    "salesRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<SalesRepository>(c.read(salesDaoProvider)); }};
