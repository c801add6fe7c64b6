/*
 * Drives the full application's signed-out screens against a fake server seeded with the demo
 * routes: from splash through the slides to sign-in, and from sign-in through phone recovery back
 * to sign-in. init builds a fresh temporary directory, fake server and demo store before each
 * case. prepare wires a new container to them with the stored language and an offline monitor.
 * cleanup drops the server and directory, clears settings and puts back the process locale. Both
 * tests run over four rows (narrow and wide windows, in English and Swahili), and signInForm finds
 * the form of whichever layout the width produces.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "platform/secure_store.h"
#include "providers/auth_provider.h"
#include "repositories/database_providers.h"
#include "router/router_provider.h"
#include "app/my_app.h"
#include "screens/toast_counter.h"
#include "services/api_client.h"
#include "services/connectivity_service.h"
#include "services/session_signals.h"
#include "support/demo/demo_store.h"
#include "support/fake_connectivity_monitor.h"
#include "support/app_world.h"
#include "support/fake_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "widgets/app_toast.h"

// The signed-out road with the application's own wiring against the demo server: splash,
// slides, sign-in and password recovery, on a narrow and a wide window, in both languages.
class SignedOutRoadTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempDir> dir;
  std::unique_ptr<FakeServer> server;
  std::unique_ptr<DemoStore> store;
  QLocale defaultLocale;  // the language scope sets the process default; later tests expect theirs

  // The application's providers, with the demo server behind every client, a database file of
  // this test and no network monitor noise; `language` is the stored choice.
  void prepare(ProviderContainer& container, const QString& language) {
    // Settings are cleared before the language is written so that a key left by an earlier case
    // cannot pick the language; an empty language leaves no stored choice at all.
    QSettings().clear();
    if (!language.isEmpty()) QSettings().setValue("app_language_code", language);
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    monitor->kinds = {ConnectionKind::none};
    container.overrideProvider(connectivityMonitorProvider,
                               [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
    AppWorld::wire(container, *server, std::make_shared<InMemorySecureStore>());
    // The database file sits in the directory init makes anew for each case, so a session signed
    // in by one case is never found by the next.
    const QString file = dir->file("zorvek.db");
    container.overrideProvider(appDatabaseProvider,
                               [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  }

  // Widths 800 and 1300 fall on either side of the 1024 cut that signInForm uses, and each is
  // paired with both languages.
  static void addWindowsAndLanguages() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    QTest::newRow("narrow en") << 800 << "en";
    QTest::newRow("narrow sw") << 800 << "sw";
    QTest::newRow("wide en") << 1300 << "en";
    QTest::newRow("wide sw") << 1300 << "sw";
  }

  // The sign-in form of the layout on show: the embedded one, or the sheet opened from the hero.
  static QWidget* signInForm(QWidget* root, int width) {
    // At 1024 px or wider the form is embedded in the page. Narrower, the form only exists once
    // the hero's button is clicked, so null comes back if that button is missing or hidden, or if
    // the sheet never appears (waitUntil's result is ignored).
    if (width >= 1024) return root->findChild<QWidget*>("loginFormEmbedded");
    auto* open = root->findChild<QPushButton*>("openSignInButton");
    if (!open || !open->isVisible()) return nullptr;
    QTest::mouseClick(open, Qt::LeftButton);
    QWidget* sheet = nullptr;
    waitUntil([&] { return (sheet = root->findChild<QWidget*>("loginFormSheet")) != nullptr; });
    return sheet;
  }

 private slots:
  void init() {
    // Saved before the case runs, because a stored language changes the process default locale and
    // cleanup must restore it.
    defaultLocale = QLocale();
    dir = std::make_unique<TempDir>();
    server = std::make_unique<FakeServer>();
    store = std::make_unique<DemoStore>();
    installDemoRoutes(*server, *store);
    SessionSignals::instance().sessionExpired.setValue(false);
  }
  void cleanup() {
    server.reset();
    dir.reset();
    QSettings().clear();
    QLocale::setDefault(defaultLocale);
  }

  void firstStartToHome_data() { addWindowsAndLanguages(); }
  void firstStartToHome() {
    QFETCH(int, width);
    QFETCH(QString, language);
    const bool sw = language == "sw";
    ScopedManualClock clock;
    clock->timeScale = 0.02;  // the splash stays for 60 ms
    ProviderContainer container;
    prepare(container, language);
    MyApp root(container);
    root.resize(width, 900);
    root.show();
    auto& router = container.read(routerProvider);
    // start() runs the start-up route, splash and then the slides, which the waits below follow;
    // recoveryByPhone skips it and goes straight to /login.
    router.start();
    // Created before the first sign-in attempt, so the count covers every toast that attempt
    // raises.
    ToastCounter toasts(&root);

    // The splash first, then the slides in the chosen language.
    QVERIFY(waitUntil([&] { return router.navigator()->top() != nullptr; }));
    // The wait above is needed because start() does not put a page on the navigator at once; the
    // first page shown must be the splash.
    QCOMPARE(router.navigator()->top()->page->objectName(), QStringLiteral("splashScreen"));
    QVERIFY(waitUntil([&] { return router.location() == "/onboarding"; }));
    QVERIFY(waitUntil([&] {
      auto* kicker = root.findChild<QLabel*>("slideKicker");
      return kicker && kicker->text() == (sw ? "KARIBU ZORVEK" : "WELCOME TO ZORVEK");
    }));
    auto* skip = root.findChild<QPushButton*>("skipButton");
    QCOMPARE(skip->text(), sw ? QStringLiteral("Ruka") : QStringLiteral("Skip"));
    QTest::mouseClick(skip, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
    clock->timeScale = 1.0;  // toasts and sheets at their real pace from here

    QWidget* form = signInForm(&root, width);
    QVERIFY(form);
    QCOMPARE(form->findChild<QPushButton*>("signInButton")->text(), sw ? QStringLiteral("Ingia") : QStringLiteral("Sign in"));
    auto* identifier = form->findChild<QLineEdit*>("identifierField");
    auto* password = form->findChild<QLineEdit*>("passwordField");
    QTest::keyClicks(identifier, DemoStore::ownerEmail);
    // A wrong password must cost exactly one login request and one error toast, leaving the user
    // on /login with the identifier still typed in.
    QTest::keyClicks(password, "not-the-password");
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return AppToast::current() != nullptr; }));
    QVERIFY(AppToast::current()->isError());
    QVERIFY(waitUntil([&] { return form->findChild<QPushButton*>("signInButton")->isEnabled(); }));
    // Waiting until the button is enabled again means the request has ended; the extra 100 ms lets
    // a second toast from the same failure show up and be counted.
    QTest::qWait(100);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(server->countOf("POST", "/api/v1/auth/login"), 1);
    QCOMPARE(router.location(), QStringLiteral("/login"));
    QCOMPARE(identifier->text(), QString(DemoStore::ownerEmail));

    // keyClicks appends to the field, so the wrong password is cleared first.
    password->clear();
    QTest::keyClicks(password, DemoStore::ownerPassword);
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
    // A count of 2 means the corrected submit made exactly one more request.
    QCOMPARE(server->countOf("POST", "/api/v1/auth/login"), 2);
    const AuthState& session = container.read(authProvider).state();
    QVERIFY(session.isAuthenticated);
    QVERIFY(session.isOwner());
    // Depth 1 means home replaced the stack rather than being pushed over the sign-in page.
    QCOMPARE(router.navigator()->depth(), 1);
  }

  void recoveryByPhone_data() { addWindowsAndLanguages(); }
  void recoveryByPhone() {
    QFETCH(int, width);
    QFETCH(QString, language);
    const bool sw = language == "sw";
    ProviderContainer container;
    prepare(container, language);
    MyApp root(container);
    root.resize(width, 900);
    root.show();
    auto& router = container.read(routerProvider);
    QVERIFY(QCoro::waitFor(router.go("/login")));
    QWidget* form = signInForm(&root, width);
    QVERIFY(form);
    QTest::mouseClick(form->findChild<QPushButton*>("forgotPasswordLink"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return router.location() == "/forgot-password"; }));
    // Recovery is pushed over sign-in, giving a depth of 2 here.
    QCOMPARE(router.navigator()->depth(), 2);

    auto* title = root.findChild<QLabel*>("appBarTitle");
    QVERIFY(waitUntil([&] { return title->text() == (sw ? "Weka Nenosiri Upya" : "Reset Password"); }));
    QTest::keyClicks(root.findChild<QLineEdit*>("phoneField"), "0712345678");
    QTest::mouseClick(root.findChild<QPushButton*>("sendResetCodeButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return server->countOf("POST", "/api/v1/auth/forgot-password") == 1; }));
    // The local number typed as 0712345678 reaches the server as +255712345678.
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/forgot-password").at(0).json().toObject().value("identifier"),
             QJsonValue("+255712345678"));
    QVERIFY(waitUntil([&] { return root.findChild<QWidget*>("recoveryStep2")->isVisible(); }));
    // The confirmation masks the last four digits of the number the code went to.
    QVERIFY(root.findChild<QLabel*>("codeSentMessage")->text().contains("+25571234****"));

    QTest::keyClicks(root.findChild<QLineEdit*>("codeField"), DemoStore::resetCode);
    QTest::keyClicks(root.findChild<QLineEdit*>("newPasswordField"), "fresh-pass-1");
    QTest::keyClicks(root.findChild<QLineEdit*>("confirmPasswordField"), "fresh-pass-1");
    QTest::mouseClick(root.findChild<QPushButton*>("resetPasswordButton"), Qt::LeftButton);
    // A successful reset pops back to sign-in: depth returns to 1, and the toast below is not an
    // error.
    QVERIFY(waitUntil([&] { return router.location() == "/login"; }));
    QCOMPARE(server->countOf("POST", "/api/v1/auth/reset-password"), 1);
    QCOMPARE(router.navigator()->depth(), 1);
    QVERIFY(AppToast::current());
    QCOMPARE(AppToast::current()->message(), sw ? QStringLiteral("Nenosiri limewekwa upya. Tafadhali ingia.")
                                                 : QStringLiteral("Password reset successfully. Please sign in."));
    QVERIFY(!AppToast::current()->isError());
  }
};

ZORVEK_TEST(SignedOutRoadTest);
#include "test_signed_out_road.moc"
