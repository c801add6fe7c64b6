#include <QApplication>
#include <QTest>

#include "router/router_provider.h"
#include "screens/my_app.h"
#include "screens/shell_fixture.h"
#include "session/session_fixture.h"
#include "support/log_capture.h"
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

// The window goes inactive and becomes active again.
void resume(QWidget& root, QWidget& other) {
  QApplication::setActiveWindow(&other);
  settle();
  QApplication::setActiveWindow(&root);
  settle();
}

QJsonObject policy(const QString& status) {
  return QJsonObject{{"status", status},
                     {"platform", "windows"},
                     {"installed_build", 1},
                     {"latest_version_name", "9.0.0"},
                     {"latest_build", 9000},
                     {"minimum_supported_build", status == "required" ? 9000 : 1},
                     {"title", "Update"},
                     {"message", "A new build"},
                     {"store_url", "https://downloads.zorvek.test/win"}};
}

// A keychain that refuses every read (locked, or its service gone).
class RefusingSecureStore : public InMemorySecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    throw SecureStoreError(QStringLiteral("Secure store read of \"%1\" failed: locked").arg(key).toStdString());
  }
};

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
  void resumeAfterInactive_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("syncs");
    QTest::newRow("signed in") << true << false << 1;
    QTest::newRow("signed out: check only") << false << false << 0;
    QTest::newRow("required update blocks the pass") << true << true << 0;
  }
  void resumeAfterInactive() {
    QFETCH(bool, signedIn);
    QFETCH(bool, required);
    QFETCH(int, syncs);
    ProviderContainer container;
    auto shell = installFakeShell(container);
    shell->stored.isAuthenticated = signedIn;
    shell->updateRequired = required;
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
    QVERIFY(waitUntil([&] { return shell->releaseChecks == 1; }));
    settle();
    QCOMPARE(shell->forcedSyncs, syncs);
  }

  // Signed out, a reconnect and a resume check the release policy but start no pass, and leave
  // the page where it is.
  void signedOutPagesStayOnReconnectAndResume_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("slides") << "/onboarding";
    QTest::newRow("sign-in") << "/login";
    QTest::newRow("sign-up") << "/register";
    QTest::newRow("recovery") << "/forgot-password";
  }
  void signedOutPagesStayOnReconnectAndResume() {
    QFETCH(QString, page);
    ProviderContainer container;
    auto monitor = monitorWith({ConnectionKind::none});
    auto shell = installFakeShell(container, monitor);
    MyApp root(container);
    QWidget other;
    root.show();
    other.show();
    QApplication::setActiveWindow(&root);
    settle();
    auto& router = container.read(routerProvider);
    QVERIFY(QCoro::waitFor(router.go(page)));
    settle();
    QCOMPARE(shell->releaseChecks, 0);

    monitor->change({ConnectionKind::wifi});
    QVERIFY(waitUntil([&] { return shell->releaseChecks == 1; }));
    settle();
    resume(root, other);
    QVERIFY(waitUntil([&] { return shell->releaseChecks == 2; }));
    settle();
    QCOMPARE(shell->releaseChecks, 2);
    QCOMPARE(shell->forcedSyncs, 0);
    QCOMPARE(router.location(), page);
  }

  // The start-up road as wired for the application, against the fake server: one release check
  // and, for a signed-in session and unless an update is required, one pass (its pull).
  void onlineStartAgainstTheServer_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("pulls");
    QTest::newRow("signed in") << true << "current" << 1;
    QTest::newRow("signed out") << false << "current" << 0;
    QTest::newRow("signed in, update required") << true << "required" << 0;
  }
  void onlineStartAgainstTheServer() {
    QFETCH(bool, signedIn);
    QFETCH(QString, status);
    QFETCH(int, pulls);
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/mobile/version-policy", 200, policy(status));
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    if (signedIn) QVERIFY(f.login(session_test::Account{"t-1", "u-1"}));
    auto monitor = monitorWith({ConnectionKind::wifi});
    f.container->overrideProvider(connectivityMonitorProvider,
                                  [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });

    MyApp root(*f.container);
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/mobile/version-policy") == 1; }));
    if (pulls > 0) QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/sync/pull") == pulls; }));
    QTest::qWait(100);
    QVERIFY(waitUntil([&] { return !f.container->read(syncEngineProvider).isFlushing(); }));
    QCOMPARE(f.server.countOf("GET", "/api/v1/mobile/version-policy"), 1);
    QCOMPARE(f.server.countOf("GET", "/api/v1/sync/pull"), pulls);
  }

  // The pass after a reconnect runs detached: a store that fails while it asks for the session
  // is logged and reported, never lost.
  void storeFailureOnReconnectIsLoggedAndReported() {
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/mobile/version-policy", 200, policy("current"));
    SecureStore::installShared(std::make_shared<RefusingSecureStore>());
    auto monitor = monitorWith({ConnectionKind::wifi});
    f.container->overrideProvider(connectivityMonitorProvider,
                                  [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
    QList<QJsonObject> reports;
    auto connection = connect(&CrashReporter::instance(), &CrashReporter::eventCaptured, this,
                              [&](const QJsonObject& e) { reports << e; });
    LogCapture log;

    MyApp root(*f.container);
    QVERIFY(waitUntil([&] { return !reports.isEmpty(); }));
    disconnect(connection);
    SecureStore::installShared(f.store);

    QCOMPARE(reports.size(), 1);
    const QJsonObject exception = reports.at(0).value("exception").toObject();
    QCOMPARE(exception.value("mechanism").toString(), QString("sync on reconnect"));
    QCOMPARE(exception.value("type").toString(), QString("SecureStoreError"));
    const QStringList lines = log.of("ZorvekTask");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).startsWith("Background task \"sync on reconnect\" failed: Secure store read of"),
             qPrintable(lines.at(0)));
    QCOMPARE(f.server.countOf("GET", "/api/v1/sync/pull"), 0);
  }

  void sessionExpiredLandsOnLogin_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("splash") << "/";
    QTest::newRow("slides") << "/onboarding";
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
