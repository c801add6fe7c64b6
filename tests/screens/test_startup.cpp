#include <QApplication>
#include <QTest>

#include "platform/crash_reporter.h"
#include "providers/app_update_provider.h"
#include "router/router_provider.h"
#include "app/my_app.h"
#include "screens/shell_fixture.h"
#include "sync/sync_engine.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

// Lets queued work (the first connectivity check, handlers after their awaits) run.
void settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Signed in or not, required update or not, and the pulls a check then starts.
void addSessionAndPolicyRows() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("pulls");
    QTest::newRow("signed in") << true << false << 1;
    QTest::newRow("signed out: check only") << false << false << 0;
    QTest::newRow("required update blocks the pass") << true << true << 0;
}

// The window goes inactive and becomes active again.
void resume(QWidget& root, QWidget& other) {
  QApplication::setActiveWindow(&other);
  settle();
  QApplication::setActiveWindow(&root);
  settle();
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
  // One release check at start; for a signed-in session and unless an update is required, one
  // forced pass (its pull).
  void onlineStartChecksAndSyncs_data() {
    addSessionAndPolicyRows();
  }
  void onlineStartChecksAndSyncs() {
    QFETCH(bool, signedIn);
    QFETCH(bool, required);
    QFETCH(int, pulls);
    ShellWorld w({ConnectionKind::wifi});
    if (signedIn) w.storeSession();
    if (required) w.answerPolicy("required");
    MyApp root(w.c());
    QVERIFY(w.c().isCreated(syncEngineProvider));
    QVERIFY(waitUntil([&] { return w.releaseChecks() == 1; }));
    if (pulls > 0) QVERIFY(waitUntil([&] { return w.pulls() == pulls; }));
    settle();
    QVERIFY(waitUntil([&] { return !w.c().read(syncEngineProvider).isFlushing(); }));
    QCOMPARE(w.releaseChecks(), 1);
    QCOMPARE(w.pulls(), pulls);
  }

  void offlineStartWaitsForTheConnection() {
    ShellWorld w;
    w.storeSession();
    MyApp root(w.c());
    settle();
    QCOMPARE(w.releaseChecks(), 0);
    w.monitor->change({ConnectionKind::ethernet});
    QVERIFY(waitUntil([&] { return w.pulls() == 1; }));
    QCOMPARE(w.releaseChecks(), 1);
    // A change of connection kind while online is no reconnect.
    w.monitor->change({ConnectionKind::wifi});
    settle();
    QCOMPARE(w.releaseChecks(), 1);
  }

  // "Resumed" is the window becoming active again after it was inactive; the first
  // activation at start is none.
  void resumeAfterInactive_data() {
    addSessionAndPolicyRows();
  }
  void resumeAfterInactive() {
    QFETCH(bool, signedIn);
    QFETCH(bool, required);
    QFETCH(int, pulls);
    ShellWorld w;
    if (signedIn) w.storeSession();
    if (required) w.answerPolicy("required");
    MyApp root(w.c());
    QWidget other;
    root.show();
    other.show();
    QApplication::setActiveWindow(&root);
    settle();
    QCOMPARE(w.releaseChecks(), 0);
    QApplication::setActiveWindow(&other);
    settle();
    QCOMPARE(w.releaseChecks(), 0);
    QApplication::setActiveWindow(&root);
    QVERIFY(waitUntil([&] { return w.releaseChecks() == 1; }));
    if (pulls > 0) QVERIFY(waitUntil([&] { return w.pulls() == pulls; }));
    settle();
    QVERIFY(waitUntil([&] { return !w.c().read(syncEngineProvider).isFlushing(); }));
    QCOMPARE(w.pulls(), pulls);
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
    ShellWorld w;
    MyApp root(w.c());
    QWidget other;
    root.show();
    other.show();
    QApplication::setActiveWindow(&root);
    settle();
    auto& router = w.c().read(routerProvider);
    QVERIFY(QCoro::waitFor(router.go(page)));
    settle();
    QCOMPARE(w.releaseChecks(), 0);

    w.monitor->change({ConnectionKind::wifi});
    QVERIFY(waitUntil([&] { return w.releaseChecks() == 1; }));
    // A resume while the check is still out joins it instead of asking again.
    QVERIFY(waitUntil([&] { return !w.c().read(appUpdateProvider).isCheckRunning(); }));
    settle();
    resume(root, other);
    QVERIFY(waitUntil([&] { return w.releaseChecks() == 2; }));
    settle();
    QCOMPARE(w.releaseChecks(), 2);
    QCOMPARE(w.pulls(), 0);
    QCOMPARE(router.location(), page);
  }

  // The pass after a reconnect runs detached: a store that fails while it asks for the session
  // is logged and reported, never lost.
  void storeFailureOnReconnectIsLoggedAndReported() {
    ShellWorld w({ConnectionKind::wifi}, std::make_shared<RefusingSecureStore>());
    QList<QJsonObject> reports;
    auto connection = connect(&CrashReporter::instance(), &CrashReporter::eventCaptured, this,
                              [&](const QJsonObject& e) { reports << e; });
    LogCapture log;

    MyApp root(w.c());
    QVERIFY(waitUntil([&] { return !reports.isEmpty(); }));
    disconnect(connection);

    QCOMPARE(reports.size(), 1);
    const QJsonObject exception = reports.at(0).value("exception").toObject();
    QCOMPARE(exception.value("mechanism").toString(), QString("sync on reconnect"));
    QCOMPARE(exception.value("type").toString(), QString("SecureStoreError"));
    const QStringList lines = log.of("ZorvekTask");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.at(0).startsWith("Background task \"sync on reconnect\" failed: Secure store read of"),
             qPrintable(lines.at(0)));
    QCOMPARE(w.pulls(), 0);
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
    ShellWorld w;
    auto& router = w.c().read(routerProvider);
    ValueNotifier<bool> flag(false);
    attachSessionExpiredListener(flag, router);
    QVERIFY(QCoro::waitFor(router.go("/login")));
    if (from != "/login") {
      router.pushDetached(from);
      QVERIFY(waitUntil([&] { return router.location() == from; }));
    }
    flag.setValue(true);
    QVERIFY(waitUntil([&] { return router.location() == "/login" && router.navigator()->depth() == 1; }));
    QCOMPARE(flag.value(), false);
    delete router.navigator();
  }

  void splashDecides_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("pulls");
    QTest::newRow("first start") << "" << "/onboarding" << 0;
    QTest::newRow("owner") << "owner" << "/home" << 1;
    QTest::newRow("agent") << "agent" << "/agent" << 1;
  }
  void splashDecides() {
    QFETCH(QString, role);
    QFETCH(QString, target);
    QFETCH(int, pulls);
    ScopedManualClock clock;
    ShellWorld w;
    if (!role.isEmpty()) w.storeSession(role);
    MyApp root(w.c());
    w.c().read(routerProvider).start();
    QVERIFY(waitUntil([&] { return w.c().read(routerProvider).location() == target; }));
    // The session state took the stored session.
    QCOMPARE(w.c().read(authProvider).state().isAuthenticated, !role.isEmpty());
    if (pulls > 0) QVERIFY(waitUntil([&] { return w.pulls() == pulls; }));
    QVERIFY(waitUntil([&] { return !w.c().read(syncEngineProvider).isFlushing(); }));
    QCOMPARE(w.pulls(), pulls);
  }

  void splashStopsOnRequiredUpdate() {
    ScopedManualClock clock;
    ShellWorld w;
    w.storeSession();
    w.answerPolicy("required");
    MyApp root(w.c());
    w.c().read(routerProvider).start();
    QVERIFY(waitUntil([&] { return w.releaseChecks() == 1; }));
    settle();
    QCOMPARE(w.c().read(routerProvider).location(), QStringLiteral("/"));
    QVERIFY(!w.c().read(authProvider).state().isAuthenticated);  // no restore
    QCOMPARE(w.pulls(), 0);
  }

  // Left before its timer fires, the splash still checks and restores, then navigates nowhere.
  void splashLeftEarlyNavigatesNowhere() {
    ScopedManualClock clock;
    clock->timeScale = 0.05;  // 150 ms
    ShellWorld w;
    w.storeSession();
    MyApp root(w.c());
    auto& router = w.c().read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/"; }));
    QVERIFY(QCoro::waitFor(router.go("/login")));
    QVERIFY(waitUntil([&] { return w.c().read(authProvider).state().isAuthenticated; }));
    settle();
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QCOMPARE(w.pulls(), 0);
  }

  void forcedPasswordStartSkipsTheSplash() {
    ScopedManualClock clock;
    ShellWorld w;
    w.storeSession("owner", true);
    MyApp root(w.c());
    auto& router = w.c().read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/change-password?forced=true"; }));
    settle();
    QVERIFY(!w.c().read(authProvider).state().isAuthenticated);  // no restore
  }
};

ZORVEK_TEST(StartupTest);
#include "test_startup.moc"
