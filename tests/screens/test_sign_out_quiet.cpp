#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "app/my_app.h"
#include "platform/secure_store.h"
#include "providers/auth_provider.h"
#include "providers/navigation_provider.h"
#include "repositories/database_providers.h"
#include "router/router_provider.h"
#include "services/api_client.h"
#include "services/connectivity_service.h"
#include "services/session_signals.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/demo/demo_store.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "widgets/motion/motion.h"

namespace {

// What the signed-out road itself may ask of the server, with or without a token: the release
// check, sign-in, password recovery, registration and its one-time codes, and the sign-out.
bool signedOutRoadCall(const RecordedRequest& r) {
  static const QStringList prefixes{"/api/v1/mobile/version-policy", "/api/v1/auth/login",
                                    "/api/v1/auth/logout",           "/api/v1/auth/forgot-password",
                                    "/api/v1/auth/reset-password",   "/api/v1/auth/register",
                                    "/api/v1/onboarding/"};
  for (const QString& prefix : prefixes)
    if (r.path.startsWith(prefix)) return true;
  return false;
}

}  // namespace

// A shop signs out of the running application: the tabs it used (each with its reads and a sync
// pass under way) go, and nothing else reaches the server for the old session.
class SignOutQuietTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QSettings().clear();
    SessionSignals::instance().sessionExpired.setValue(false);
  }
  void cleanup() { QSettings().clear(); }

  void nothingButTheSignedOutRoadAfterSignOut() {
    ScopedInstantMotion instant;
    ScopedManualClock clock;
    clock->timeScale = 0.02;
    TempDir dir;
    DemoStore demo;
    FakeServer server;
    installDemoRoutes(server, demo);
    ProviderContainer container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {ConnectionKind::wifi};
    container.overrideProvider(connectivityMonitorProvider,
                               [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
    AppWorld::wire(container, server, std::make_shared<InMemorySecureStore>());
    const QString file = dir.file("zorvek.db");
    container.overrideProvider(appDatabaseProvider,
                               [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
    // The owner left the app on the More tab last time: the home tab is not shown on sign-in.
    container.read(bottomNavIndexProvider).setValue(4);
    MyApp root(container);
    root.resize(1300, 900);
    root.show();
    auto& router = container.read(routerProvider);
    QVERIFY(QCoro::waitFor(router.go("/login")));
    QWidget* form = nullptr;
    QVERIFY(waitUntil([&] { return (form = root.findChild<QWidget*>("loginFormEmbedded")) != nullptr; }));
    QTest::keyClicks(form->findChild<QLineEdit*>("identifierField"), DemoStore::ownerEmail);
    QTest::keyClicks(form->findChild<QLineEdit*>("passwordField"), DemoStore::ownerPassword);
    QTest::keyClick(form->findChild<QLineEdit*>("passwordField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return router.location() == "/home"; }));

    // Until the application is quiet: no sync pass running, no request of its client unanswered,
    // and a round through the database's worker (after every job waiting there) and the event
    // loop sent nothing more.
    SyncEngine& sync = container.read(syncEngineProvider);
    auto* pool = container.read(apiClientProvider).findChild<QNetworkAccessManager*>();
    QVERIFY(pool);
    auto quiet = [&] {
      size_t seen = server.requests().size();
      return waitUntil([&] {
        auto idle = container.read(appDatabaseProvider).runInBackground([](DbJobContext&) {});
        awaitTask(std::move(idle));
        QCoreApplication::processEvents();
        for (QNetworkReply* reply : pool->findChildren<QNetworkReply*>())
          if (!reply->isFinished()) return false;
        const size_t now = server.requests().size();
        return !sync.isFlushing() && std::exchange(seen, now) == now;
      });
    };

    // The owner looks at the other tabs, ends on More, and the reads and the sync pass settle.
    auto& tab = container.read(bottomNavIndexProvider);
    for (int index : {1, 2, 3, 4}) {
      tab.setValue(index);
      QVERIFY(quiet());
    }

    const size_t before = server.requests().size();
    awaitTask(container.read(authProvider).logout());
    router.goDetached("/login");
    QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
    QVERIFY(quiet());

    QStringList strays;
    const std::vector<RecordedRequest> requests = server.requests();
    for (size_t i = before; i < requests.size(); ++i) {
      const RecordedRequest& r = requests[i];
      if (!signedOutRoadCall(r)) strays << r.method + ' ' + r.path + (r.header("Authorization").isEmpty() ? " (no token)" : "");
    }
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(", ")));
  }
};

ZORVEK_TEST(SignOutQuietTest);
#include "test_sign_out_quiet.moc"
