/*
 * Sets up the home-tab tests on top of the signed-in session fixture. The constructor installs a
 * fake connectivity monitor into the provider container and waits until the connectivity service
 * reports the chosen state. Helpers then write local rows through the DAOs, awaiting each write so
 * that a later load sees it, and `serve` registers the four GET routes a dashboard load asks for.
 * The JSON builders in `home_test` shape server rows, and `queued` numbers the operations that
 * `enqueue` adds.
 */
#pragma once

// What the home tests share: a signed-in session over a real database file and the fake
// server, a connectivity monitor the test drives, a clock that stands still, and writers of
// local rows and server answers for orders, products, expenses and the sales summary.

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/sync_dao.h"
#include "database/daos/unchecked_writes.h"
#include "providers/dashboard_provider.h"
#include "session/session_fixture.h"
#include "support/fake_connectivity_monitor.h"

namespace home_test {

// No time spec is given, so the result is local time; `local(2026, 12, 14)` is midnight at the
// start of that day.
inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// 14 December 2026, 10:00 in Dar es Salaam (UTC+3).
inline QDateTime testNow() { return local(2026, 12, 14, 10, 0); }

// One timestamp fills both `ordered_at` and `created_at`; the status defaults to completed.
inline QJsonObject orderJson(const QString& id, double total, const QString& orderedAt,
                             const QString& status = "completed") {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"status", status},
                     {"total_amount", total},
                     {"ordered_at", orderedAt},
                     {"created_at", orderedAt}};
}

// The selling price is always twice the cost, so a cost of 400 gives 800.
inline QJsonObject productJson(const QString& id, double stock, int reorder, double cost) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"sku", "SKU-" + id},
                     {"name", "Product " + id},
                     {"unit", "pcs"},
                     {"cost_price", cost},
                     {"selling_price", cost * 2},
                     {"reorder_level", reorder},
                     {"stock_quantity", stock}};
}

// `total` is the number of items sent, so two products give total 2.
inline QJsonObject itemsOf(const QJsonArray& items) { return QJsonObject{{"items", items}, {"total", items.size()}}; }

}  // namespace home_test

struct HomeFixture : SessionFixture {
  // Shared so that the override below returns this same instance; tests change its kinds to
  // simulate a reconnect.
  std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
  // Time starts at `testNow()` and moves only when a test calls `set` or `advance`.
  ScopedManualClock clock{home_test::testNow()};

  explicit HomeFixture(bool online = false) {
    monitor->kinds = {online ? ConnectionKind::wifi : ConnectionKind::none};
    // The override comes before the connectivity service is first read below, so that service is
    // built over the fake monitor.
    container->overrideProvider(
        connectivityMonitorProvider,
        [m = monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return m; });
    // The service's first check settles before anything listens to its reconnect event.
    ConnectivityService& connectivity = container->read(connectivityServiceProvider);
    // The wait passes only after at least one check and once `isOnline` equals the requested
    // state, e.g. false for the default offline fixture.
    waitUntil([&] { return monitor->checks > 0 && connectivity.isOnline() == online; });
    QCoreApplication::processEvents();
  }

  DashboardNotifier& dashboard() { return container->read(dashboardProvider); }
  const DashboardState& figures() { return dashboard().state(); }
  // Switching the kinds to wifi is the change the reconnect tests wait on.
  void goOnline() { monitor->change({ConnectionKind::wifi}); }

  // Signs in an owner of business "t-1" (the local tables then belong to that account).
  void signIn(const QString& tenant = QStringLiteral("t-1"), const QString& user = QStringLiteral("u-1")) {
    // A failing QVERIFY returns from this helper only, and the calling test goes on after the
    // recorded failure.
    QVERIFY(login(session_test::Account{tenant, user}));
  }

  void localOrder(const QString& id, double total, const std::optional<QDateTime>& orderedAt,
                  const std::optional<QDateTime>& createdAt, const QString& status = QStringLiteral("completed")) {
    LocalSaleOrdersCompanion row{};
    row.id = id;
    row.tenantId = QStringLiteral("t-1");
    row.status = status;
    row.totalAmount = total;
    // A nullopt leaves the field unset, which tests use for an order with no time at all.
    if (orderedAt) row.orderedAt = std::optional<QDateTime>(*orderedAt);
    if (createdAt) row.createdAt = std::optional<QDateTime>(*createdAt);
    session_test::await(db().salesDao().insertOrder(row));
  }
  // A sale made on the device at 9:00 today and its queued create, not yet sent.
  void unsentSale(const QString& id, double total) {
    localOrder(id, total, home_test::local(2026, 12, 14, 9, 0), home_test::local(2026, 12, 14, 9, 0));
    // With total 1500 and id "dev-1" the body is `{"total_amount":1500,"_local_id":"dev-1"}`.
    const QString body = QStringLiteral(R"({"total_amount":%1,"_local_id":"%2"})").arg(total).arg(id);
    // The queued row is written through `exec` rather than `syncDao().enqueue`, unlike `enqueue()`
    // below, and its operation id is "op-" plus the order id.
    exec(("INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint,"
          " payload_json, status, created_at, next_retry_at) VALUES ('op-" +
          id + "', 'b-1', 'sale_order', '" + id + "', 'POST', '/sales/orders', '" + body +
          "', 0, 1765700000, 1765700000)")
             .toStdString());
  }
  void localProduct(const QString& id, double stock, int reorder, double cost,
                    std::optional<QDateTime> expiry = std::nullopt, bool active = true) {
    LocalProductsCompanion row{};
    row.id = id;
    row.tenantId = QStringLiteral("t-1");
    row.sku = "SKU-" + id;
    row.name = "Product " + id;
    row.unit = QStringLiteral("pcs");
    row.sellingPrice = cost * 2;
    row.costPrice = cost;
    row.reorderLevel = reorder;
    row.stockQuantity = stock;
    row.isActive = active;
    if (expiry) row.expiryDate = std::optional<QDateTime>(*expiry);
    // An upsert, so a second call with the same id replaces the row; tests use this to change a
    // price or archive a product.
    session_test::await(UncheckedWrites::upsertProduct(db().inventoryDao(), row));
  }
  void localExpense(const QString& id, double amount, const QDateTime& incurredAt) {
    LocalExpensesCompanion row{};
    row.id = id;
    row.tenantId = QStringLiteral("t-1");
    row.description = QStringLiteral("Umeme");
    row.amount = amount;
    row.incurredAt = std::optional<QDateTime>(incurredAt);
    session_test::await(db().accountingDao().insertExpense(row));
  }
  // A queued write as a repository makes it; raises the enqueue event.
  void enqueue() {
    SyncQueueCompanion row{};
    // Counting through `queued` gives "op-1", "op-2" and so on, so repeated calls never reuse an
    // operation id.
    row.operationId = QStringLiteral("op-") + QString::number(++queued);
    row.entityType = QStringLiteral("sale_order");
    row.entityLocalId = QStringLiteral("o-queued");
    row.httpMethod = QStringLiteral("POST");
    row.endpoint = QStringLiteral("/sales/orders");
    row.payloadJson = QStringLiteral("{}");
    // Both times are the fixed start time, not the clock's current value.
    row.createdAt = home_test::testNow();
    row.nextRetryAt = home_test::testNow();
    session_test::await(db().syncDao().enqueue(row));
  }

  // The four server answers of a load.
  void serve(const QJsonArray& orders, const QJsonArray& products, const QJsonArray& expenses,
             std::optional<QJsonObject> summary) {
    server.onJson("GET", "/api/v1/sales/orders", 200, home_test::itemsOf(orders));
    server.onJson("GET", "/api/v1/inventory/products", 200, home_test::itemsOf(products));
    server.onJson("GET", "/api/v1/accounting/expenses", 200, home_test::itemsOf(expenses));
    // Without a summary the report route answers 500, which makes a load fall back to the local
    // orders of today.
    if (summary)
      server.onJson("GET", "/api/v1/accounting/reports/sales-summary", 200, *summary);
    else
      server.onJson("GET", "/api/v1/accounting/reports/sales-summary", 500, QJsonObject{{"detail", "Report failed"}});
  }

  // Counts the `enqueue` calls so far and numbers their operation ids.
  int queued = 0;
};
