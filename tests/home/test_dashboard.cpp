#include <QtTest>

#include <atomic>
#include <memory>

#include "database/stock_value_total.h"
#include "home/home_fixture.h"
#include "repositories/inventory_repository.h"
#include "support/scoped_connection.h"
#include "support/test_registry.h"

using home_test::local;
using home_test::orderJson;
using home_test::productJson;

namespace {
QStringList idsOf(const QList<SaleOrder>& orders) {
  QStringList ids;
  for (const auto& o : orders) ids << o.id;
  return ids;
}
// The stock figures as the product rules give them over every active product read whole.
DashboardNotifier::Figures stockRecomputed(HomeFixture& f) {
  QList<Product> products;
  for (const LocalProduct& row : session_test::await(f.db().inventoryDao().getAllProducts()))
    products << InventoryRepository::mapProduct(row);
  DashboardNotifier::Figures figures;
  DashboardNotifier::applyProducts(figures, products);
  return figures;
}

// The stock statements of a sale and of a restock, each in its own transaction as the
// repositories run them (without the queued write, so no sync pass outlives the test).
void sell(HomeFixture& f, const QString& productId, double quantity) {
  session_test::await(session_test::job(f.db(), [productId, quantity](DbJobContext& c) {
    c.transaction([&] { InventoryDao::decrementStockIn(c, productId, quantity); });
  }));
}

void restock(HomeFixture& f, const QString& productId, double quantity) {
  session_test::await(session_test::job(f.db(), [productId, quantity](DbJobContext& c) {
    c.transaction([&] { InventoryDao::incrementStockIn(c, productId, quantity); });
  }));
}

// A server copy of a product as the pull stores it.
LocalProductsCompanion serverCopy(const QString& id, double stock, int reorder, double cost) {
  return LocalProductsCompanion{.id = id,
                                .tenantId = QStringLiteral("t-1"),
                                .sku = "SKU-" + id,
                                .name = "Product " + id,
                                .unit = QStringLiteral("pcs"),
                                .costPrice = cost,
                                .sellingPrice = cost * 2,
                                .reorderLevel = reorder,
                                .isActive = true,
                                .stockQuantity = stock};
}

// The changes of the stock figures' table, applied to the shop of `stockFiguresFollowEveryChange`.
void applyStockChange(HomeFixture& f, const QString& change) {
  const QDateTime inTenDays = local(2026, 12, 24);
  if (change == "sale of 0.7 then 0.3") {
    sell(f, "p-a", 0.7);
    sell(f, "p-a", 0.3);
  } else if (change == "sale of more than the stock") {
    sell(f, "p-b", 5);
  } else if (change == "restock by tenths") {
    for (int i = 0; i < 3; ++i) restock(f, "p-e", 0.1);
  } else if (change == "price change") {
    f.localProduct("p-c", 10, 2, 0.335, inTenDays);
  } else if (change == "archived") {
    f.localProduct("p-c", 10, 2, 1500, inTenDays, false);
  } else if (change == "archived one back") {
    f.localProduct("p-d", 2.5, 5, 0.1);
  } else if (change == "deleted") {
    // The device's copy goes when the server's copy of its create is stored already.
    f.localProduct("srv-b", 2, 3, 0.335);
    session_test::await(f.db().inventoryDao().resolveProductLocalId("p-b", "srv-b"));
  } else if (change == "pull replaces rows") {
    session_test::await(f.db().inventoryDao().upsertProductsRespectingDirty(lastingSession(), 
        {serverCopy("p-a", 4.2, 5, 0.15), serverCopy("p-c", 7, 2, 1499.99), serverCopy("p-f", 0.5, 1, 3.33)}));
  } else if (change == "wipe, then a pull") {
    session_test::await(f.db().wipeAllLocalData());
    session_test::await(f.db().inventoryDao().upsertProductsRespectingDirty(lastingSession(), {serverCopy("p-g", 1.1, 2, 0.7)}));
  } else if (change == "many small sales, folded, then one more") {
    // 0.001 of a product at 0.7 moves its line by less than a cent: each line is rounded anew.
    session_test::await(session_test::job(f.db(), [](DbJobContext& c) {
      c.transaction([&] {
        for (int i = 0; i < StockValueTotal::foldAfter; ++i)
          InventoryDao::decrementStockIn(c, QStringLiteral("p-a"), 0.001);
      });
    }));
    session_test::await(f.dashboard().refreshFromLocal());  // more lines than kept apart: folded
    sell(f, "p-b", 0.1);
  } else {
    QFAIL(qPrintable("unknown change " + change));
  }
}

QJsonObject summary(double total, int count) {
  return QJsonObject{{"total_sales", total}, {"total_orders", count}, {"total_tax", 0}, {"average_order_value", 0}};
}
}  // namespace

class DashboardTest : public QObject {
  Q_OBJECT

 private slots:
  void productRules_data() {
    QTest::addColumn<QVariant>("stock");  // null: no stock figure
    QTest::addColumn<int>("reorder");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QVariant>("expiresInDays");  // null: no expiry date
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("expiring");
    QTest::newRow("stock 0 is out, not low") << QVariant(0.0) << 5 << true << QVariant(3) << false << false;
    QTest::newRow("stock at reorder level is low") << QVariant(3.0) << 3 << true << QVariant() << true << false;
    QTest::newRow("stock above reorder level") << QVariant(3.0) << 2 << true << QVariant() << false << false;
    QTest::newRow("no stock figure is never low") << QVariant() << 3 << true << QVariant(0) << false << false;
    QTest::newRow("expires today") << QVariant(5.0) << 0 << true << QVariant(0) << false << true;
    QTest::newRow("expired yesterday") << QVariant(5.0) << 0 << true << QVariant(-1) << false << true;
    QTest::newRow("expires in 30 days") << QVariant(5.0) << 0 << true << QVariant(30) << false << true;
    QTest::newRow("expires in 31 days") << QVariant(5.0) << 0 << true << QVariant(31) << false << false;
    QTest::newRow("archived never expiring, still low") << QVariant(2.0) << 3 << false << QVariant(-1) << true << false;
  }
  void productRules() {
    QFETCH(QVariant, stock);
    QFETCH(int, reorder);
    QFETCH(bool, active);
    QFETCH(QVariant, expiresInDays);
    QFETCH(bool, low);
    QFETCH(bool, expiring);
    ScopedManualClock clock(home_test::testNow());
    Product p;
    p.reorderLevel = reorder;
    p.isActive = active;
    if (!stock.isNull()) p.stockQuantity = stock.toDouble();
    // A date-only server text ("2026-12-14") reads as local midnight of that day.
    if (!expiresInDays.isNull())
      p.expiryDate = QDateTime(QDate(2026, 12, 14).addDays(expiresInDays.toInt()), QTime(0, 0));
    QCOMPARE(p.isLowStock(), low);
    QCOMPARE(p.needsExpiryAttention(), expiring);
  }

  // Offline: every figure from the local tables, with the day's bounds both included.
  void localLoadCountsTodayByRealTimes() {
    HomeFixture f;
    f.signIn();
    f.localOrder("o-midnight", 1000, local(2026, 12, 14, 0, 0, 0), local(2026, 12, 14, 0, 0, 0));
    f.localOrder("o-last-second", 500, local(2026, 12, 14, 23, 59, 59), local(2026, 12, 14, 23, 59, 59));
    f.localOrder("o-yesterday", 50000, local(2026, 12, 13, 23, 59, 59), local(2026, 12, 13, 23, 59, 59));
    f.localOrder("o-cancelled", 70000, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 9, 0), "cancelled");
    // Sold yesterday, recorded this morning: not today's sale, but the newest record.
    f.localOrder("o-entered-late", 3000, local(2026, 12, 13, 15, 0), local(2026, 12, 14, 9, 30));
    f.localOrder("o-no-time", 8000, std::nullopt, std::nullopt);
    f.localExpense("e-first-second", 300, local(2026, 12, 14, 0, 0, 0));
    f.localExpense("e-last-second", 200, local(2026, 12, 14, 23, 59, 59));
    f.localExpense("e-tomorrow", 9999, local(2026, 12, 15, 0, 0, 0));
    f.localProduct("p-low", 3, 3, 100);
    f.localProduct("p-expiring", 10, 2, 50, local(2026, 12, 14));
    f.localProduct("p-out", 0, 2, 1000, local(2026, 12, 1));
    f.localProduct("p-archived", 2, 5, 1000, std::nullopt, false);
    // The last day of the 30 the expiry rule looks ahead, to its last second, and the day after.
    f.localProduct("p-expires-day-30", 1, 0, 0, local(2027, 1, 13));
    f.localProduct("p-expires-day-30-late", 1, 0, 0, local(2027, 1, 13, 23, 59, 59));
    f.localProduct("p-expires-day-31", 1, 0, 0, local(2027, 1, 14));

    session_test::await(f.dashboard().loadDashboard());

    const DashboardState& s = f.figures();
    QVERIFY(s.hasLoaded);
    QVERIFY(!s.isLoading);
    QVERIFY(!s.errorMessage);
    QCOMPARE(s.todayOrderCount, 2);
    QCOMPARE(s.todaySalesTotal, 1500.0);
    QCOMPARE(s.todayExpensesTotal, 500.0);
    QCOMPARE(s.totalStockValue, 300.0 + 500.0);
    QCOMPARE(s.lowStockCount, 1);  // p-low
    QCOMPARE(s.expiringCount, 3);  // p-expiring and both on day 30
    QCOMPARE(idsOf(s.recentOrders),
             QStringList({"o-last-second", "o-entered-late", "o-cancelled", "o-midnight", "o-yesterday"}));
    QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), 0);
  }

  // Sums of amounts with cents land on the nearest cent: 0.1 + 0.2 is exactly 0.3, not
  // 0.30000000000000004, so the totals compare equal to what a person would write.
  void totalsAreRoundedToCents() {
    HomeFixture f;
    f.signIn();
    f.localOrder("o1", 0.1, local(2026, 12, 14, 8, 0), local(2026, 12, 14, 8, 0));
    f.localOrder("o2", 0.2, local(2026, 12, 14, 9, 0), local(2026, 12, 14, 9, 0));
    f.localExpense("e1", 0.1, local(2026, 12, 14, 8, 0));
    f.localExpense("e2", 0.2, local(2026, 12, 14, 9, 0));
    f.localProduct("p1", 3, 1, 0.335);  // 1.005 a line, half a cent up
    f.localProduct("p2", 1, 0, 0.2);

    session_test::await(f.dashboard().loadDashboard());
    const DashboardState& s = f.figures();
    QVERIFY2(s.todaySalesTotal == 0.3, QByteArray::number(s.todaySalesTotal, 'g', 17).constData());
    QVERIFY2(s.todayExpensesTotal == 0.3, QByteArray::number(s.todayExpensesTotal, 'g', 17).constData());
    QVERIFY2(s.totalStockValue == 1.21, QByteArray::number(s.totalStockValue, 'g', 17).constData());
  }

  // Low stock, expiring and the stock value after each kind of change equal the product rules
  // over every active product read whole: the value is kept as products change, not summed.
  void stockFiguresFollowEveryChange_data() {
    QTest::addColumn<QString>("change");
    for (const char* change :
         {"as stored", "sale of 0.7 then 0.3", "sale of more than the stock", "restock by tenths", "price change",
          "archived", "archived one back", "deleted", "pull replaces rows", "wipe, then a pull",
          "many small sales, folded, then one more"})
      QTest::newRow(change) << QString::fromLatin1(change);
  }
  void stockFiguresFollowEveryChange() {
    QFETCH(QString, change);
    HomeFixture f;
    f.signIn();
    f.localProduct("p-a", 1.0, 0, 0.7);
    f.localProduct("p-b", 3, 3, 0.335);  // 1.005 a line, half a cent up; at its reorder level
    f.localProduct("p-c", 10, 2, 1500, local(2026, 12, 24));
    f.localProduct("p-d", 2.5, 5, 0.1, std::nullopt, false);
    f.localProduct("p-e", 0, 1, 100, local(2026, 12, 13));  // expired, but out of stock
    session_test::await(f.dashboard().refreshFromLocal());
    QCOMPARE(f.figures().totalStockValue, 15001.71);
    QCOMPARE(f.figures().lowStockCount, 1);
    QCOMPARE(f.figures().expiringCount, 1);

    if (change != "as stored") applyStockChange(f, change);
    if (QTest::currentTestFailed()) return;
    session_test::await(f.dashboard().refreshFromLocal());
    const DashboardNotifier::Figures expected = stockRecomputed(f);
    const DashboardState& s = f.figures();
    QVERIFY2(s.totalStockValue == expected.totalStockValue,
             qPrintable(QStringLiteral("%1 kept, %2 counted")
                            .arg(s.totalStockValue, 0, 'f', 6)
                            .arg(expected.totalStockValue, 0, 'f', 6)));
    QCOMPARE(s.lowStockCount, expected.lowStockCount);
    QCOMPARE(s.expiringCount, expected.expiringCount);
  }

  // Online: the four requests, and today's sales from the server's summary, or from every local
  // order of today when the summary fails (never from the five recent orders alone).
  void serverLoadAndSummaryFallback() {
    HomeFixture f(true);
    f.signIn();
    for (int i = 0; i < 7; ++i)
      f.localOrder(QString("local-%1").arg(i), 1000, local(2026, 12, 14, 0, 7 + i), local(2026, 12, 14, 0, 7 + i),
                   i == 6 ? "cancelled" : "completed");
    // 21:07 UTC on the 13th is 00:07 on the 14th in Dar es Salaam.
    QJsonArray recent;
    for (int i = 0; i < 5; ++i)
      recent.append(orderJson(QString("srv-%1").arg(i), 1000, "2026-12-13T21:0" + QString::number(i) + ":00Z"));
    const QJsonArray expenses{QJsonObject{{"id", "e1"},
                                          {"tenant_id", "t-1"},
                                          {"description", "Kodi"},
                                          {"amount", "2500.50"},
                                          {"incurred_at", "2026-12-14T08:00:00"}}};
    f.serve(recent, QJsonArray{productJson("p1", 2, 5, 400), productJson("p2", 100, 5, 10)}, expenses,
            summary(123456, 42));

    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 123456.0);
    QCOMPARE(f.figures().todayOrderCount, 42);
    QCOMPARE(f.figures().todayExpensesTotal, 2500.5);
    QCOMPARE(f.figures().totalStockValue, 800.0 + 1000.0);
    QCOMPARE(f.figures().lowStockCount, 1);  // p1
    QCOMPARE(f.figures().expiringCount, 0);
    QCOMPARE(f.figures().recentOrders.size(), 5);

    const auto orders = f.server.requestsTo("GET", "/api/v1/sales/orders");
    QCOMPARE(orders.size(), size_t(1));
    QCOMPARE(orders[0].queryValue("limit"), QString("5"));
    QCOMPARE(f.server.requestsTo("GET", "/api/v1/inventory/products")[0].queryValue("limit"), QString("500"));
    const auto expenseQuery = f.server.requestsTo("GET", "/api/v1/accounting/expenses")[0];
    QCOMPARE(expenseQuery.queryValue("limit"), QString("100"));
    QCOMPARE(expenseQuery.queryValue("start_date"), QString("2026-12-14T00:00:00.000"));
    QCOMPARE(expenseQuery.queryValue("end_date"), QString("2026-12-14T23:59:59.000"));
    const auto summaryQuery = f.server.requestsTo("GET", "/api/v1/accounting/reports/sales-summary")[0];
    QCOMPARE(summaryQuery.queryValue("start_date"), QString("2026-12-14T00:00:00.000"));
    QCOMPARE(summaryQuery.queryValue("end_date"), QString("2026-12-14T23:59:59.000"));

    f.serve(recent, QJsonArray{}, QJsonArray{}, std::nullopt);
    session_test::await(f.dashboard().forceRefresh());
    QVERIFY(!f.figures().errorMessage);
    QCOMPARE(f.figures().todayOrderCount, 6);
    QCOMPARE(f.figures().todaySalesTotal, 6000.0);
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList({"srv-0", "srv-1", "srv-2", "srv-3", "srv-4"}));
  }

  void failedServerLoadFallsBackToLocalWithoutError() {
    HomeFixture f(true);
    f.signIn();
    f.localOrder("o1", 4200, local(2026, 12, 14, 8, 0), local(2026, 12, 14, 8, 0));
    f.serve(QJsonArray{}, QJsonArray{}, QJsonArray{}, summary(1, 1));
    f.server.onJson("GET", "/api/v1/inventory/products", 503, QJsonObject{{"detail", "Down for maintenance"}});

    session_test::await(f.dashboard().loadDashboard());
    QVERIFY(!f.figures().errorMessage);
    QVERIFY(f.figures().hasLoaded);
    QCOMPARE(f.figures().todaySalesTotal, 4200.0);
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"o1"});
  }

  // A write while a server load runs: the enqueue event reloads from the local rows alone, and
  // the server's answer that arrives later is dropped.
  void enqueueReloadsLocallyAndStaleServerAnswerIsDropped() {
    HomeFixture f(true);
    f.signIn();
    f.serve(QJsonArray{orderJson("srv-1", 999999, "2026-12-14T06:00:00Z")}, QJsonArray{}, QJsonArray{},
            summary(999999, 9));
    f.server.onResponse(
        "GET", "/api/v1/sales/orders",
        FakeResponse{200,
                     QJsonDocument(home_test::itemsOf({orderJson("srv-1", 999999, "2026-12-14T06:00:00Z")})).toJson(),
                     "application/json",
                     {},
                     {},
                     true,
                     false});
    auto slow = f.dashboard().forceRefresh();
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/sales/orders") == 1; }));
    QVERIFY(f.figures().isLoading);

    f.localOrder("o-new", 2000, local(2026, 12, 14, 9, 55), local(2026, 12, 14, 9, 55));
    f.enqueue();
    QVERIFY(waitUntil([&] { return f.figures().hasLoaded; }));
    QCOMPARE(f.figures().todaySalesTotal, 2000.0);
    QVERIFY(!f.figures().isLoading);

    f.server.releaseHangs();
    session_test::await(std::move(slow));
    QCOMPARE(f.figures().todaySalesTotal, 2000.0);
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"o-new"});
    QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), 1);
  }

  // A sync pass that changed local rows (a record moved to its server id, a pull applied) is
  // followed by a local refresh: the figures never show rows the tables no longer hold.
  void passThatChangedLocalRowsRefreshesLocally() {
    HomeFixture f;
    f.signIn();
    f.unsentSale("dev-1", 1500);
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"dev-1"});
    QCOMPARE(f.figures().todayOrderCount, 1);

    f.server.onJson("POST", "/api/v1/sales/orders", 201, QJsonObject{{"id", "srv-1"}});
    f.server.onJson("GET", "/api/v1/sync/pull", 200,
                    QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"},
                                {"sale_orders", QJsonArray{orderJson("srv-2", 2500, "2026-12-14T06:30:00Z")}}});
    session_test::await(f.container->read(syncEngineProvider).flush(true));

    QVERIFY(waitUntil([&] {
      return idsOf(f.figures().recentOrders) == QStringList({"srv-2", "srv-1"}) && !f.figures().isLoading;
    }));
    QCOMPARE(f.figures().todayOrderCount, 2);
    QCOMPARE(f.figures().todaySalesTotal, 4000.0);
  }

  // The server stores a sale and the connection drops before its answer: the pass holds the row
  // and does not pull, the retry resends it and re-keys it, and only then does the pull bring the
  // server's copy. Every figure the home tab publishes on the way counts the sale once.
  void lostCreateAnswerIsCountedOnceThroughout() {
    HomeFixture f(true);
    f.signIn();
    f.unsentSale("dev-1", 1500);
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todayOrderCount, 1);

    struct Server {
      std::atomic<bool> stored{false};
      std::atomic<bool> dropAnswers{true};
    };
    auto server = std::make_shared<Server>();
    f.server.on("POST", "/api/v1/sales/orders", [server](const RecordedRequest&) {
      server->stored = true;
      FakeResponse answer = FakeResponse::json(201, QJsonObject{{"id", "srv-1"}});
      answer.dropConnection = server->dropAnswers;
      return answer;
    });
    f.server.on("GET", "/api/v1/sync/pull", [server](const RecordedRequest&) {
      QJsonArray orders;
      if (server->stored) orders.append(orderJson("srv-1", 1500, "2026-12-14T06:00:00Z"));
      return FakeResponse::json(QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"}, {"sale_orders", orders}});
    });
    QList<std::pair<int, double>> published;
    const ScopedConnection publishedWatch(QObject::connect(&f.dashboard(), &NotifierBase::changed, &f.dashboard(), [&] {
      if (!f.figures().isLoading) published.append({f.figures().todayOrderCount, f.figures().todaySalesTotal});
    }));
    const auto pulls = [&] { return f.server.requestsTo("GET", "/api/v1/sync/pull").size(); };
    const size_t pullsBefore = pulls();

    SyncEngine& engine = f.container->read(syncEngineProvider);
    session_test::await(engine.flush(true));
    QVERIFY(server->stored);
    QCOMPARE(pulls(), pullsBefore);
    QVERIFY(engine.hasRetryTimer());
    server->dropAnswers = false;
    QVERIFY(waitUntil([&] { return !engine.hasRetryTimer() && !engine.isFlushing() && pulls() == pullsBefore + 1; }));
    QVERIFY(
        waitUntil([&] { return idsOf(f.figures().recentOrders) == QStringList{"srv-1"} && !f.figures().isLoading; }));
    QCOMPARE(f.scalar("SELECT count(*) FROM local_sale_orders"), 1);
    QVERIFY(!published.isEmpty());
    for (const auto& [count, total] : published) {
      QCOMPARE(count, 1);
      QCOMPARE(total, 1500.0);
    }
  }

  // A burst of enqueue events while a local refresh runs gives exactly one further refresh (not
  // one per event queued on the database worker), and that one shows the burst's writes.
  void enqueueBurstDuringRefreshGivesOneFurtherRefresh() {
    HomeFixture f;
    f.signIn();
    f.localOrder("o1", 100, local(2026, 12, 14, 8, 0), local(2026, 12, 14, 8, 0));
    session_test::await(f.dashboard().loadDashboard());
    int started = 0;
    const ScopedConnection startedWatch(QObject::connect(&f.dashboard(), &NotifierBase::changed, &f.dashboard(), [&] {
      if (f.figures().isLoading) ++started;
    }));

    SyncDao& queue = f.db().syncDao();
    emit queue.onEnqueued();  // the refresh's read now waits on the worker
    QCOMPARE(started, 1);
    // Written on the worker before the running refresh reads (same connection, queued first).
    LocalSaleOrdersCompanion row{};
    row.id = QStringLiteral("o2");
    row.tenantId = QStringLiteral("t-1");
    row.status = QStringLiteral("completed");
    row.totalAmount = 50.0;
    row.orderedAt = std::optional<QDateTime>(local(2026, 12, 14, 9, 0));
    row.createdAt = std::optional<QDateTime>(local(2026, 12, 14, 9, 0));
    auto write = f.db().salesDao().insertOrder(row);
    for (int i = 0; i < 50; ++i) emit queue.onEnqueued();

    session_test::await(std::move(write));
    QVERIFY(waitUntil([&] { return !f.figures().isLoading && started == 2; }));
    session_test::await(f.db().syncDao().getPendingItems());  // anything still queued has run
    QCoreApplication::processEvents();
    QCOMPARE(started, 2);
    QVERIFY(!f.figures().isLoading);
    QCOMPARE(f.figures().todayOrderCount, 2);
    QCOMPARE(f.figures().todaySalesTotal, 150.0);
  }

  // Left open overnight with nothing else happening (no write, no reconnect, no refresh), the
  // home's today figures and its expiry count turn at local midnight: the evening's sale and
  // expense are yesterday's, and a product 31 days from its expiry on the 14th is 30 days from
  // it on the 15th. Online the requests ask for the new day.
  void todayFiguresTurnAtMidnight_data() {
    QTest::addColumn<bool>("online");
    QTest::newRow("from the local tables") << false;
    QTest::newRow("from the server") << true;
  }
  void todayFiguresTurnAtMidnight() {
    QFETCH(bool, online);
    HomeFixture f(online);
    f.clock->set(local(2026, 12, 14, 23, 30));
    f.signIn();
    f.localOrder("o-evening", 4500, local(2026, 12, 14, 23, 0), local(2026, 12, 14, 23, 0));
    f.localExpense("e-evening", 300, local(2026, 12, 14, 22, 0));
    f.localProduct("p-milk", 5, 0, 100, local(2027, 1, 14));
    // The server's answers for the day asked for: the evening's figures on the 14th, none after.
    const auto onThe14th = [](const RecordedRequest& r) {
      return r.queryValue("start_date").startsWith(QStringLiteral("2026-12-14"));
    };
    f.server.onJson("GET", "/api/v1/sales/orders", 200,
                    home_test::itemsOf({orderJson("o-evening", 4500, "2026-12-14T20:00:00Z")}));
    QJsonObject milk = productJson("p-milk", 5, 0, 100);
    milk["expiry_date"] = "2027-01-14";
    f.server.onJson("GET", "/api/v1/inventory/products", 200, home_test::itemsOf({milk}));
    f.server.on("GET", "/api/v1/accounting/reports/sales-summary", [onThe14th](const RecordedRequest& r) {
      return FakeResponse::json(onThe14th(r) ? summary(4500, 1) : summary(0, 0));
    });
    f.server.on("GET", "/api/v1/accounting/expenses", [onThe14th](const RecordedRequest& r) {
      QJsonArray expenses;
      if (onThe14th(r))
        expenses.append(QJsonObject{{"id", "e-evening"},
                                    {"tenant_id", "t-1"},
                                    {"description", "Umeme"},
                                    {"amount", 300},
                                    {"incurred_at", "2026-12-14T19:00:00Z"}});
      return FakeResponse::json(home_test::itemsOf(expenses));
    });

    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 4500.0);
    QCOMPARE(f.figures().todayOrderCount, 1);
    QCOMPARE(f.figures().todayExpensesTotal, 300.0);
    QCOMPARE(f.figures().expiringCount, 0);
    const int summariesBefore = f.server.countOf("GET", "/api/v1/accounting/reports/sales-summary");

    f.clock->set(local(2026, 12, 14, 23, 59, 59));
    QCoreApplication::processEvents();
    QCOMPARE(f.figures().todaySalesTotal, 4500.0);
    QVERIFY(!f.figures().isLoading);

    f.clock->set(local(2026, 12, 15, 0, 0, 1));
    QVERIFY(waitUntil([&] { return f.figures().todaySalesTotal == 0.0 && !f.figures().isLoading; }));
    QCOMPARE(f.figures().todayOrderCount, 0);
    QCOMPARE(f.figures().todayExpensesTotal, 0.0);
    QCOMPARE(f.figures().expiringCount, 1);
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"o-evening"});
    if (online) {
      const auto summaries = f.server.requestsTo("GET", "/api/v1/accounting/reports/sales-summary");
      QCOMPARE(int(summaries.size()), summariesBefore + 1);
      QCOMPARE(summaries.back().queryValue("start_date"), QString("2026-12-15T00:00:00.000"));
      QCOMPARE(summaries.back().queryValue("end_date"), QString("2026-12-15T23:59:59.000"));
    } else {
      QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), 0);
    }

    // The home shown again a minute later keeps the new day's figures.
    f.clock->advance(std::chrono::minutes(1));
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 0.0);
    QCOMPARE(f.figures().todayOrderCount, 0);
  }

  // At 01:30 on 1 December here it is still 30 November in UTC: "today" is the local day, for
  // the requests and for the local rows, even with the clock holding the UTC instant.
  void todayIsTheLocalDay_data() {
    QTest::addColumn<bool>("online");
    QTest::newRow("from the local tables") << false;
    QTest::newRow("from the server") << true;
  }
  void todayIsTheLocalDay() {
    QFETCH(bool, online);
    HomeFixture f(online);
    f.clock->set(QDateTime(QDate(2026, 11, 30), QTime(22, 30), Qt::UTC));
    f.signIn();
    f.localOrder("o-after-midnight", 1200, local(2026, 12, 1, 0, 45), local(2026, 12, 1, 0, 45));
    f.localOrder("o-last-night", 8000, local(2026, 11, 30, 23, 30), local(2026, 11, 30, 23, 30));
    f.serve(QJsonArray{orderJson("o-after-midnight", 1200, "2026-11-30T21:45:00Z")}, QJsonArray{}, QJsonArray{},
            summary(1200, 1));

    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 1200.0);
    QCOMPARE(f.figures().todayOrderCount, 1);
    if (online) {
      for (const char* path : {"/api/v1/accounting/reports/sales-summary", "/api/v1/accounting/expenses"}) {
        const auto sent = f.server.requestsTo("GET", path);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0].queryValue("start_date"), QString("2026-12-01T00:00:00.000"));
        QCOMPARE(sent[0].queryValue("end_date"), QString("2026-12-01T23:59:59.000"));
      }
    }
  }

  // A fresh result is reused for 10 minutes, but only when it found recent orders.
  void cacheRules_data() {
    QTest::addColumn<bool>("withOrders");
    QTest::addColumn<QList<int>>("requestsAfterEachLoad");  // at 0, 0, +9:59, +10:00
    QTest::newRow("with recent orders") << true << QList<int>{1, 1, 1, 2};
    QTest::newRow("without orders") << false << QList<int>{1, 2, 3, 4};
  }
  void cacheRules() {
    QFETCH(bool, withOrders);
    QFETCH(QList<int>, requestsAfterEachLoad);
    HomeFixture f(true);
    f.signIn();
    const QJsonArray orders = withOrders ? QJsonArray{orderJson("srv-1", 100, "2026-12-14T06:00:00Z")} : QJsonArray{};
    f.serve(orders, QJsonArray{}, QJsonArray{}, summary(100, 1));
    const QList<std::chrono::seconds> steps{std::chrono::seconds(0), std::chrono::seconds(0), std::chrono::seconds(599),
                                            std::chrono::seconds(1)};
    for (int i = 0; i < steps.size(); ++i) {
      f.clock->advance(steps[i]);
      session_test::await(f.dashboard().loadDashboard());
      QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), requestsAfterEachLoad[i]);
    }
    session_test::await(f.dashboard().forceRefresh());
    QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), requestsAfterEachLoad.last() + 1);
  }

  // Offline first (local figures), then the reconnect event loads from the server.
  void reconnectReloadsFromServer() {
    HomeFixture f(false);
    f.signIn();
    f.localOrder("o1", 700, local(2026, 12, 14, 8, 0), local(2026, 12, 14, 8, 0));
    f.serve(QJsonArray{orderJson("srv-1", 5000, "2026-12-14T06:00:00Z")}, QJsonArray{}, QJsonArray{}, summary(5000, 1));
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 700.0);
    QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), 0);

    f.goOnline();
    QVERIFY(waitUntil([&] { return f.figures().todaySalesTotal == 5000.0 && !f.figures().isLoading; }));
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"srv-1"});
  }

  // Nobody sees the previous account's figures: sign-out empties the state (a load still running
  // for the old account is dropped) and the next account loads afresh despite the cache.
  void signOutThenAnotherBusinessStartsEmpty() {
    HomeFixture f(true);
    f.signIn("t-1", "u-1");
    f.serve(QJsonArray{orderJson("a-1", 100, "2026-12-14T06:00:00Z")}, QJsonArray{productJson("pa", 1, 5, 10)},
            QJsonArray{}, summary(111111, 3));
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.figures().todaySalesTotal, 111111.0);

    f.server.onResponse(
        "GET", "/api/v1/sales/orders",
        FakeResponse{200,
                     QJsonDocument(home_test::itemsOf({orderJson("a-2", 1, "2026-12-14T06:00:00Z")})).toJson(),
                     "application/json",
                     {},
                     {},
                     true,
                     false});
    auto inflight = f.dashboard().forceRefresh();
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/sales/orders") == 2; }));
    session_test::await(f.auth().logout());
    QVERIFY(!f.figures().hasLoaded);
    QVERIFY(f.figures().recentOrders.isEmpty());
    QCOMPARE(f.figures().todaySalesTotal, 0.0);
    QCOMPARE(f.figures().lowStockCount, 0);

    f.server.releaseHangs();
    session_test::await(std::move(inflight));
    QVERIFY(!f.figures().hasLoaded);
    QCOMPARE(f.figures().todaySalesTotal, 0.0);

    f.serve(QJsonArray{orderJson("b-1", 200, "2026-12-14T06:00:00Z")}, QJsonArray{}, QJsonArray{}, summary(222, 1));
    f.signIn("t-2", "u-2");
    QVERIFY(!f.figures().hasLoaded);
    session_test::await(f.dashboard().loadDashboard());
    QCOMPARE(f.server.countOf("GET", "/api/v1/sales/orders"), 3);
    QCOMPARE(f.figures().todaySalesTotal, 222.0);
    QCOMPARE(idsOf(f.figures().recentOrders), QStringList{"b-1"});
  }
};

ZORVEK_TEST(DashboardTest);
#include "test_dashboard.moc"
