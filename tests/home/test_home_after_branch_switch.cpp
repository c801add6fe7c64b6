#include <QtTest>

#include <memory>

#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"
#include "services/connectivity_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/demo/demo_api.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_registry.h"
#include "sync/sync_engine.h"
#include "utils/formatters.h"

namespace {

const QDateTime kAfternoon(QDate(2026, 12, 15), QTime(14, 0));

// Taken off the shelf last month: 15 left at TZS 900 (TZS 13,500 at cost), below its reorder
// level and past its expiry. Archived, it is neither stock value nor a warning.
QJsonObject archivedTea() {
  return QJsonObject{{"id", "prod-old-tea"},
                     {"tenant_id", DemoStore::tenantId},
                     {"name", "Chai ya zamani"},
                     {"sku", "CHAI-OLD"},
                     {"unit", "pcs"},
                     {"selling_price", 1300},
                     {"cost_price", 900},
                     {"stock_quantity", 15},
                     {"reorder_level", 20},
                     {"category_id", "cat-drinks"},
                     {"supplier_id", QJsonValue()},
                     {"expiry_date", kAfternoon.date().addDays(-3).toString(Qt::ISODate)},
                     {"is_active", false},
                     {"created_at", demo::isoUtc(kAfternoon.addDays(-60))},
                     {"updated_at", demo::isoUtc(kAfternoon.addDays(-20))}};
}

// The home figures a person reads, as one comparable text.
QString figuresOf(const DashboardState& s) {
  return QStringLiteral("sales %1, orders %2, expenses %3, stock value %4, low %5, expiring %6")
      .arg(s.todaySalesTotal, 0, 'f', 2)
      .arg(s.todayOrderCount)
      .arg(s.todayExpensesTotal, 0, 'f', 2)
      .arg(s.totalStockValue, 0, 'f', 2)
      .arg(s.lowStockCount)
      .arg(s.expiringCount);
}

// The stock value of the demo's products on the shelf, worked out from the server's records.
double activeStockValue(DemoStore& demo) {
  return demo.with([](QJsonObject& d) {
    double value = 0;
    for (const QJsonValue& v : d.value("products").toArray()) {
      const QJsonObject p = v.toObject();
      if (p.value("is_active").toBool(true))
        value += roundMoney(p.value("stock_quantity").toDouble() * p.value("cost_price").toDouble());
    }
    return roundMoney(value);
  });
}

// The demo business on a still clock (the server's and the app's), with the network reports of
// each container driven by the test.
struct HomeDemoWorld {
  demo::PinnedDemoTime demoTime{kAfternoon};  // before the store, which dates its records by it
  AppWorld w{AppWorld::Options{.demoRoutes = true}};
  std::shared_ptr<FakeConnectivityMonitor> monitor;

  HomeDemoWorld() {
    w.clock->set(kAfternoon);
    w.demo.with([](QJsonObject& d) {
      QJsonArray products = d.value("products").toArray();
      products.append(archivedTea());
      d["products"] = products;
    });
    useNewMonitor(false);
  }

  // Gives the current container its own monitor; `held` keeps the first look at the network
  // unanswered, as at a start when the home reads before the connection is known.
  void useNewMonitor(bool held) {
    monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->holdChecks = held;
    w.container->overrideProvider(
        connectivityMonitorProvider,
        [m = monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return m; });
    w.container->read(connectivityServiceProvider);
  }

  DashboardNotifier& dashboard() { return w.container->read(dashboardProvider); }
  AuthNotifier& auth() { return w.container->read(authProvider); }
  size_t productReads() { return w.server.requestsTo("GET", "/api/v1/inventory/products").size(); }
  bool settled() {
    return dashboard().state().hasLoaded && !dashboard().state().isLoading &&
           !w.container->read(syncEngineProvider).isFlushing();
  }
};

}  // namespace

class HomeAfterBranchSwitchTest : public QObject {
  Q_OBJECT

 private slots:
  // The figures the home shows right after a branch switch (read from the server) are the ones it
  // shows after the next start, both before the connection is known (read from the local tables)
  // and once it is (from the server again): an archived product counts in none of them.
  void switchedBranchShowsWhatARestartShows() {
    HomeDemoWorld h;
    QVERIFY(waitUntil([&] { return h.w.container->read(connectivityServiceProvider).isOnline(); }));
    h.w.signInAsDemoOwner();
    h.w.syncOnce();
    QVERIFY(h.w.localIds(QStringLiteral("local_products")).contains(QStringLiteral("prod-old-tea")));

    awaitTask(h.auth().switchBranch(QStringLiteral("branch-2")));
    QCOMPARE(h.auth().state().activeBranch->id, QStringLiteral("branch-2"));
    // What the main layout does when a switch has ended.
    const size_t readsBefore = h.productReads();
    awaitTask(h.dashboard().loadDashboard());
    QVERIFY(waitUntil([&] { return h.settled(); }));
    QVERIFY(h.productReads() > readsBefore);  // the server's figures
    const QString afterSwitch = figuresOf(h.dashboard().state());
    QCOMPARE(h.dashboard().state().totalStockValue, activeStockValue(h.w.demo));

    h.w.open();
    h.useNewMonitor(true);
    awaitTask(h.auth().checkAuthStatus());
    QCOMPARE(h.auth().state().activeBranch->id, QStringLiteral("branch-2"));
    const size_t readsAtStart = h.productReads();
    awaitTask(h.dashboard().loadDashboard());
    QVERIFY(waitUntil([&] { return h.settled(); }));
    QCOMPARE(h.productReads(), readsAtStart);  // the local tables' figures
    QCOMPARE(figuresOf(h.dashboard().state()), afterSwitch);

    h.monitor->releaseChecks();  // connected: the reconnect loads from the server
    QVERIFY(waitUntil([&] { return h.productReads() > readsAtStart && h.settled(); }));
    QCOMPARE(figuresOf(h.dashboard().state()), afterSwitch);
  }
};

ZORVEK_TEST(HomeAfterBranchSwitchTest);
#include "test_home_after_branch_switch.moc"
