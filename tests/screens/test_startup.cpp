#include <QApplication>
#include <QTest>

#include "router/router_provider.h"
#include "screens/root_view.h"
#include "screens/shell_fixture.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

std::shared_ptr<FakeConnectivityMonitor> monitorWith(QList<ConnectionKind> kinds) {
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = std::move(kinds);
  return monitor;
}

// Lets queued work (the first connectivity check, handlers after their awaits) run.
void settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void onlineStartChecksAndSyncs_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("syncs");
    QTest::newRow("signed in") << true << false << 1;
    QTest::newRow("signed out: check only") << false << false << 0;
    QTest::newRow("required update blocks the pass") << true << true << 0;
  }
  void onlineStartChecksAndSyncs() {
    QFETCH(bool, signedIn);
    QFETCH(bool, required);
    QFETCH(int, syncs);
    ProviderContainer container;
    auto shell = installFakeShell(container, monitorWith({ConnectionKind::wifi}));
    shell->stored.isAuthenticated = signedIn;
    shell->updateRequired = required;
    MyApp root(container);
    QVERIFY(waitUntil([&] { return shell->releaseChecks == 1; }));
    settle();
    QCOMPARE(shell->syncPrepared, 1);
    QCOMPARE(shell->releaseChecks, 1);
    QCOMPARE(shell->forcedSyncs, syncs);
  }

  void offlineStartWaitsForTheConnection() {
    ProviderContainer container;
    auto monitor = monitorWith({ConnectionKind::none});
    auto shell = installFakeShell(container, monitor);
    shell->stored.isAuthenticated = true;
    MyApp root(container);
    settle();
    QCOMPARE(shell->releaseChecks, 0);
    monitor->change({ConnectionKind::ethernet});
    QVERIFY(waitUntil([&] { return shell->forcedSyncs == 1; }));
    QCOMPARE(shell->releaseChecks, 1);
    // A change of connection kind while online is no reconnect.
    monitor->change({ConnectionKind::wifi});
    settle();
    QCOMPARE(shell->releaseChecks, 1);
  }

  // "Resumed" is the window becoming active again after it was inactive; the first
  // activation at start is none.
  void resumeAfterInactive() {
    ProviderContainer container;
    auto shell = installFakeShell(container);
    shell->stored.isAuthenticated = true;
    MyApp root(container);
    QWidget other;
    root.show();
    other.show();
    QApplication::setActiveWindow(&root);
    settle();
    QCOMPARE(shell->releaseChecks, 0);
    QApplication::setActiveWindow(&other);
    settle();
    QCOMPARE(shell->releaseChecks, 0);
    QApplication::setActiveWindow(&root);
    QVERIFY(waitUntil([&] { return shell->forcedSyncs == 1; }));
    QCOMPARE(shell->releaseChecks, 1);
  }

  void sessionExpiredLandsOnLogin_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("recovery") << "/forgot-password";
    QTest::newRow("sign-up") << "/register";
    QTest::newRow("sign-in itself") << "/login";
  }
  void sessionExpiredLandsOnLogin() {
    QFETCH(QString, from);
    ProviderContainer container;
    installFakeShell(container);
    auto& router = container.read(routerProvider);
    ValueNotifier<bool> flag(false);
    attachSessionExpiredListener(flag, router);
    QVERIFY(QCoro::waitFor(router.go("/login")));
    if (from != "/login") {
      router.push(from);
      QVERIFY(waitUntil([&] { return router.location() == from; }));
    }
    flag.setValue(true);
    QVERIFY(waitUntil([&] { return router.location() == "/login" && router.navigator()->depth() == 1; }));
    QCOMPARE(flag.value(), false);
    delete router.navigator();
  }

  void splashDecides_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("syncs");
    QTest::newRow("first start") << false << false << "/onboarding" << 0;
    QTest::newRow("owner") << true << false << "/home" << 1;
    QTest::newRow("agent") << true << true << "/agent" << 1;
  }
  void splashDecides() {
    QFETCH(bool, signedIn);
    QFETCH(bool, agent);
    QFETCH(QString, target);
    QFETCH(int, syncs);
    ScopedManualClock clock;
    ProviderContainer container;
    auto shell = installFakeShell(container);
    shell->stored = {signedIn, agent ? std::optional<QString>("agent") : std::optional<QString>("owner"), false};
    shell->restored = {signedIn, agent};
    MyApp root(container);
    container.read(routerProvider).start();
    QVERIFY(waitUntil([&] { return container.read(routerProvider).location() == target; }));
    QCOMPARE(shell->restores, 1);
    QCOMPARE(shell->forcedSyncs, syncs);
  }

  void splashStopsOnRequiredUpdate() {
    ScopedManualClock clock;
    ProviderContainer container;
    auto shell = installFakeShell(container);
    shell->updateRequired = true;
    MyApp root(container);
    container.read(routerProvider).start();
    QVERIFY(waitUntil([&] { return shell->releaseChecks == 1; }));
    settle();
    QCOMPARE(container.read(routerProvider).location(), QStringLiteral("/"));
    QCOMPARE(shell->restores, 0);
    QCOMPARE(shell->forcedSyncs, 0);
  }

  // Left before its timer fires, the splash still checks and restores, then navigates nowhere.
  void splashLeftEarlyNavigatesNowhere() {
    ScopedManualClock clock;
    clock->timeScale = 0.05;  // 150 ms
    ProviderContainer container;
    auto shell = installFakeShell(container);
    MyApp root(container);
    auto& router = container.read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/"; }));
    QVERIFY(QCoro::waitFor(router.go("/login")));
    QVERIFY(waitUntil([&] { return shell->restores == 1; }));
    settle();
    QCOMPARE(router.location(), QStringLiteral("/login"));
  }

  void forcedPasswordStartSkipsTheSplash() {
    ScopedManualClock clock;
    ProviderContainer container;
    auto shell = installFakeShell(container);
    shell->stored = {true, QStringLiteral("owner"), true};
    MyApp root(container);
    auto& router = container.read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/change-password?forced=true"; }));
    settle();
    QCOMPARE(shell->restores, 0);
  }
};

ZORVEK_TEST(StartupTest);
#include "test_startup.moc"
