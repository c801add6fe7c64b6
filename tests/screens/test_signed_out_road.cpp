#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/secure_store.h"
#include "router/router_provider.h"
#include "screens/root_view.h"
#include "services/api_client.h"
#include "services/connectivity_service.h"
#include "support/demo/demo_store.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "widgets/app_toast.h"

// The signed-out road with the application's own wiring against the demo server: slides,
// sign-in, and password recovery.
class SignedOutRoadTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeServer> server;
  std::unique_ptr<DemoStore> store;

  void startApp(ProviderContainer& container) {
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {ConnectionKind::none};
    container.overrideProvider(connectivityMonitorProvider,
                               [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  }

 private slots:
  void init() {
    server = std::make_unique<FakeServer>();
    store = std::make_unique<DemoStore>();
    installDemoRoutes(*server, *store);
    SecureStore::installShared(std::make_shared<InMemorySecureStore>());
    ApiClient::Options options = ApiClient::defaultOptions();
    options.baseUrl = server->baseUrl();
    ApiClient::setDefaultOptions(options);
    ApiClient::sessionExpired().setValue(false);
  }
  void cleanup() {
    ApiClient::setDefaultOptions(std::nullopt);
    server.reset();
  }

  void slidesThenSignIn() {
    ScopedManualClock clock;
    ProviderContainer container;
    startApp(container);
    MyApp root(container);
    root.resize(1300, 860);
    root.show();
    auto& router = container.read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/onboarding"; }));
    QTest::mouseClick(root.findChild<QPushButton*>("skipButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
    clock->timeScale = 1.0;  // the toast stays on screen for its real time

    auto* identifier = root.findChild<QLineEdit*>("identifierField");
    auto* password = root.findChild<QLineEdit*>("passwordField");
    QTest::keyClicks(identifier, DemoStore::ownerEmail);
    QTest::keyClicks(password, "not-the-password");
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return AppToast::current() != nullptr; }));
    QVERIFY(AppToast::current()->isError());
    QCOMPARE(server->countOf("POST", "/api/v1/auth/login"), 1);
    QCOMPARE(router.location(), QStringLiteral("/login"));

    password->clear();
    QTest::keyClicks(password, DemoStore::ownerPassword);
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
  }

  void recoveryByPhone() {
    ProviderContainer container;
    startApp(container);
    MyApp root(container);
    root.resize(800, 900);
    root.show();
    auto& router = container.read(routerProvider);
    QVERIFY(QCoro::waitFor(router.go("/forgot-password")));
    QTest::keyClicks(root.findChild<QLineEdit*>("phoneField"), "0712345678");
    QTest::mouseClick(root.findChild<QPushButton*>("sendResetCodeButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return server->countOf("POST", "/api/v1/auth/forgot-password") == 1; }));
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/forgot-password").at(0).json().toObject().value("identifier"),
             QJsonValue("+255712345678"));
    auto* code = root.findChild<QLineEdit*>("codeField");
    QVERIFY(waitUntil([&] { return code->isVisible(); }));
    QTest::keyClicks(code, DemoStore::resetCode);
    QTest::keyClicks(root.findChild<QLineEdit*>("newPasswordField"), "fresh-pass-1");
    QTest::keyClicks(root.findChild<QLineEdit*>("confirmPasswordField"), "fresh-pass-1");
    QTest::mouseClick(root.findChild<QPushButton*>("resetPasswordButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
    QCOMPARE(server->countOf("POST", "/api/v1/auth/reset-password"), 1);
  }
};

ZORVEK_TEST(SignedOutRoadTest);
#include "test_signed_out_road.moc"
