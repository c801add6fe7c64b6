/*
 * Qt tests for the signed-out screens: the onboarding slides, the sign-in page and sheet, and
 * password recovery. ShellWindow puts the router's navigator into a plain window of a chosen width
 * and navigates to a start location. Its optional setup callback runs before the router is read,
 * so provider overrides apply to every page. SignInServer scripts a fake backend's sign-in answer
 * and records what was sent, so it is declared before the ShellWindow that receives its setup().
 * Tests find widgets by object name, drive them with QTest clicks and keys, and poll asynchronous
 * routing and toasts with waitUntil.
 */
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "widgets/overlay_host.h"
#include "platform/secure_store.h"
#include "providers/auth_provider.h"
#include "repositories/database_providers.h"
#include "providers/locale_provider.h"
#include "providers/onboarding_step_provider.h"
#include "router/router_provider.h"
#include "screens/forgot_password_screen.h"
#include "screens/login_screen.h"
#include "screens/onboarding_screen.h"
#include "app/my_app.h"
#include "screens/shell_fixture.h"
#include "screens/toast_counter.h"
#include "services/session_signals.h"
#include "support/fake_server.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "repositories/local_data_owner.h"
#include "support/test_env.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "support/stored_session.h"
#include "theme/app_theme.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "theme/theme_mode.h"
#include "widgets/motion/motion.h"
#include "utils/staff_id.h"
#include "widgets/app_toast.h"

namespace {

const AppLocalizations& english() { return AppLocalizations::forLocale(QLocale(QLocale::English)); }
const AppLocalizations& swahili() { return AppLocalizations::forLocale(QLocale(QLocale::Swahili)); }

// A window showing the router's pages at `width`, starting at `location`; `setup` may override
// providers before any page reads them.
struct ShellWindow {
  // Declaration order matters: container is bound from world.c() during member initialisation, so
  // world must be declared before it.
  ShellWorld world;
  ProviderContainer& container = world.c();
  QWidget window;

  // The height is always 900; only the width varies, so tests can pick the narrow (800) or wide
  // (1300) sign-in layout.
  explicit ShellWindow(const QString& location, int width = 800,
                       const std::function<void(ProviderContainer&)>& setup = {}) {
    // Overrides must be in place before routerProvider is first read, because reading it builds
    // the router and pages that read other providers.
    if (setup) setup(container);
    auto& router = container.read(routerProvider);
    router.navigator()->setParent(&window);
    // The navigator sits in no layout, so it is sized by hand here, and again by any test that
    // resizes the window.
    window.resize(width, 900);
    router.navigator()->resize(window.size());
    window.show();
    // Blocks until the navigation finishes, so page() and find() see the start page as soon as the
    // constructor returns.
    QCoro::waitFor(router.go(location));
  }
  AppRouter& router() { return container.read(routerProvider); }
  // The page of the navigator's top entry, which is the one on show.
  QWidget* page() { return router().navigator()->top()->page; }
  template <class T>
  T* find(const QString& name) {
    // Searches every descendant of the window, so it also finds widgets of overlays parented under
    // it; returns null when no child has that name.
    return window.findChild<T*>(name);
  }
};

// The server behind the session's sign-in, with the secure store and the local database that a
// sign-in fills.
struct SignInServer {
  // Holds the database file, so each test starts from an empty database of its own.
  TempDir dir;
  FakeServer server;

  // Shared with the container through AppWorld::wire, so tests can read the tokens a sign-in
  // stored.
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();

  // Resets the session-expired flag and all QSettings, so state left by an earlier test cannot
  // change routing or the stored language.
  SignInServer() {
    SessionSignals::instance().sessionExpired.setValue(false);
    QSettings().clear();
  }

  // Points the container's clients, store and database at this backend.
  std::function<void(ProviderContainer&)> setup() {
    // The returned lambda captures this, so the SignInServer must outlive the container it wires;
    // tests declare it first for that reason.
    const QString file = dir.file("zorvek.db");
    return [this, file](ProviderContainer& c) {
      AppWorld::wire(c, server, store);
      // Each read of appDatabaseProvider in this container opens the temp file instead of the
      // app's default database.
      c.overrideProvider(appDatabaseProvider,
                         [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
    };
  }

  // Answers sign-ins as a user of `role`, after `delay`.
  void answer(const QString& role, bool mustChange = false, std::chrono::milliseconds delay = {}) {
    // One branch serves as both the active branch and the only entry of the branch list.
    const QJsonObject branch{{"id", "b-1"}, {"tenant_id", "t-1"}, {"name", "Kariakoo"}, {"code", "KAR"}};
    const QJsonObject body{
        {"access_token", "access-1"},
        {"refresh_token", "refresh-1"},
        {"token_type", "bearer"},
        {"must_change_password", mustChange},
        {"tenant", QJsonObject{{"id", "t-1"}, {"name", "Duka"}, {"subdomain", "duka"}}},
        {"user",
         QJsonObject{
             {"id", "u-1"}, {"name", "Asha"}, {"role", role}, {"tenant_id", "t-1"}, {"permissions", QJsonArray{}}}},
        {"active_branch", branch},
        {"branches", QJsonArray{branch}}};
    FakeResponse response = FakeResponse::json(body);
    // A non-zero delay keeps the sign-in pending, so tests can press keys and check the busy state
    // while it runs.
    response.delay = delay;
    server.onResponse("POST", "/api/v1/auth/login", response);
  }

  // "identifier|password" of every sign-in the server received.
  QStringList signIns() const {
    // Reads the JSON body of each recorded login request, in order, e.g. "STF-AB23CD|secret1" for
    // one Staff ID sign-in.
    QStringList sent;
    for (const auto& request : server.requestsTo("POST", "/api/v1/auth/login")) {
      const QJsonObject body = request.json().toObject();
      sent << body.value("identifier").toString() + "|" + body.value("password").toString();
    }
    return sent;
  }
};

// Returns an empty string when the label is missing or hidden, so "no error shown" compares as an
// empty string.
QString visibleError(QWidget* root, const QString& name) {
  auto* label = root->findChild<QLabel*>(name);
  return label && !label->isHidden() ? label->text() : QString();
}

}  // namespace

class OnboardingTest : public QObject {
  Q_OBJECT
 private slots:
  // Valid steps are 0..4 for the five slides; 5 and -1 are ignored, so the state stays at 4.
  void stepNotifierIgnoresIndicesOutside() {
    OnboardingStepNotifier step;
    step.goToStep(4);
    QCOMPARE(step.state(), 4);
    step.goToStep(5);
    step.goToStep(-1);
    QCOMPARE(step.state(), 4);
  }

  void firstHeadlineKeepsItsSpace() {
    // The headline is stored in two parts that the screen joins with one space, which the first
    // comparison checks.
    const auto slides = OnboardingScreen::slidesFor(english());
    QCOMPARE(slides.size(), 5);
    QCOMPARE(slides[0].headlineStart + " " + slides[0].headlineEnd,
             QStringLiteral("Run your business with confidence."));
    QCOMPARE(OnboardingScreen::slidesFor(swahili())[4].kicker, QStringLiteral("Kukua"));
  }

  void keysDotsAndLastSlide() {
    ScopedManualClock clock;
    ShellWindow w("/onboarding");
    auto* screen = qobject_cast<OnboardingScreen*>(w.page());
    QVERIFY(screen);
    auto& step = w.container.read(onboardingStepProvider);
    auto* back = w.find<QToolButton>("backButton");
    // The back button is hidden on the first slide, and Left there leaves the step at 0.
    QVERIFY(back->isHidden());
    QTest::keyClick(screen, Qt::Key_Left);
    QCOMPARE(step.state(), 0);

    // The third dot from slide 1 goes straight to slide 3.
    auto* dots = w.window.findChild<QWidget*>("stepDots");
    QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(22 + 6 + 6 + 6 + 3, dots->height() / 2));
    QCOMPARE(step.state(), 2);
    // The counter is 1-based: step 2 reads "3 / 5".
    QCOMPARE(w.find<QLabel>("slideCounter")->text(), QStringLiteral("3 / 5"));
    QVERIFY(!back->isHidden());

    QTest::keyClick(screen, Qt::Key_Right);
    QTest::keyClick(screen, Qt::Key_Right);
    // Two Rights from step 2 reach step 4, the last slide, where Skip is disabled and the main
    // action reads "Get Started".
    QCOMPARE(step.state(), 4);
    auto* skip = w.find<QPushButton>("skipButton");
    QVERIFY(!skip->isEnabled());
    QCOMPARE(w.find<QPushButton>("primaryAction")->accessibleName(), QStringLiteral("Get Started"));
    // Right on the last slide finishes onboarding; the sign-in page replaces the slides, so the
    // stack depth is 1.
    QTest::keyClick(screen, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
    QCOMPARE(w.router().navigator()->depth(), 1);

    // The index outlives the screen: coming back shows the slide last seen.
    QCoro::waitFor(w.router().go("/onboarding"));
    QCOMPARE(w.find<QLabel>("slideCounter")->text(), QStringLiteral("5 / 5"));
  }

  // At the first start the slides answer the arrow keys at once, with no click or Tab first,
  // also when the window only becomes active after they show (a bare X server gives it the
  // keyboard late).
  void arrowKeysAnswerFromTheStart() {
    ScopedManualClock clock;
    ShellWorld world;
    MyApp root(world.c());
    root.resize(800, 700);
    root.show();
    // Another window is made active first, so the main window lacks keyboard focus when the slides
    // first show.
    QWidget elsewhere;
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    auto& router = world.c().read(routerProvider);
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/onboarding"; }));
    // A few event turns let the first frame and its queued focus requests run before the window is
    // activated.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    auto& step = world.c().read(onboardingStepProvider);
    QCOMPARE(step.state(), 0);
    // A focus widget must exist without any click or Tab, and the arrow keys are sent straight to
    // it.
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(step.state(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Right then Left moves to step 2 and back, ending at step 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(step.state(), 1);
    // Enter goes on as the slide's button does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(step.state(), 2);
  }

  // The toggle on the slides switches the language at once and keeps the slide on show.
  void languageToggleKeepsTheSlide() {
    // The locale default and QSettings are restored at the end, so the language chosen here does
    // not leak into later tests.
    const QLocale before = QLocale();
    ShellWorld world;
    ProviderContainer& container = world.c();
    // Starts in English whatever the system or stored language is, so the first kicker text is
    // known.
    container.overrideProvider(localeProvider, [](ProviderContainer& c) {
      return std::make_shared<LocaleNotifier>(c.read(languagePreferenceServiceProvider), LocaleNotifier::english());
    });
    MyApp root(container);
    root.resize(800, 900);
    root.show();
    // The step is set before navigation, so the screen opens on slide 2, whose kicker is
    // "INVENTORY".
    container.read(onboardingStepProvider).goToStep(1);
    QVERIFY(QCoro::waitFor(container.read(routerProvider).go("/onboarding")));
    auto* kicker = root.findChild<QLabel*>("slideKicker");
    QCOMPARE(kicker->text(), QStringLiteral("INVENTORY"));
    auto* toggle = root.findChild<QWidget*>("onboardingLanguageToggle");
    QVERIFY(toggle && toggle->isVisible());
    QTest::mouseClick(toggle->findChild<QWidget*>("languageToggleSw"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return kicker->text() == "STOKI"; }));
    // Switching language rebuilds the texts but keeps the step: the counter still reads "2 / 5".
    QCOMPARE(root.findChild<QLabel*>("slideCounter")->text(), QStringLiteral("2 / 5"));
    QCOMPARE(root.findChild<QPushButton*>("skipButton")->text(), QStringLiteral("Ruka"));
    QTest::mouseClick(toggle->findChild<QWidget*>("languageToggleEn"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return kicker->text() == "INVENTORY"; }));
    QSettings().clear();
    QLocale::setDefault(before);
  }

  // Skip opens the sign-in page with the keyboard on the page, not with a ring on the language
  // toggle that comes first; Tab then reaches the toggle.
  void skipGoesToSignIn() {
    ShellWindow w("/onboarding");
    w.window.activateWindow();
    // The window must be active before the check, otherwise QApplication::focusWidget() would be
    // null whatever the page does.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTest::mouseClick(w.find<QPushButton>("skipButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The opening focus must not land on a widget carrying the kNoOpeningFocus property; the
    // failure message names the widget that has it.
    QVERIFY2(!focus->property(kNoOpeningFocus).toBool(), qPrintable(focus->objectName()));
    QTest::keyClick(focus, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget());
    // From the opening focus, one Tab reaches the English option of the language toggle.
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("languageToggleEn"));
  }
};

class LoginTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows pin the accepted forms: "STF-" plus six characters in any case (though "STF-AB1CDE"
  // is rejected), 7 to 15 digits with spaces allowed, and emails whose domain has a dot and a
  // short final part.
  void identifierRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");  // empty: valid
    const QString enterAny = "Please enter your email, phone, or Staff ID";
    const QString badEmail = "Please enter a valid email address";
    const QString invalid = "Enter a valid email, phone, or Staff ID";
    QTest::newRow("empty") << "" << enterAny;
    QTest::newRow("blanks") << "   " << enterAny;
    QTest::newRow("staff id") << "STF-AB23CD"
                              << "";
    QTest::newRow("staff id lower") << "stf-ab23cd"
                                    << "";
    QTest::newRow("staff id with 1") << "STF-AB1CDE" << invalid;
    QTest::newRow("staff id seven") << "STF-ABCDEFG" << invalid;
    QTest::newRow("phone with spaces") << " 0712 345 678 "
                                       << "";
    QTest::newRow("six digits") << "123456" << invalid;
    QTest::newRow("seven digits") << "1234567"
                                  << "";
    QTest::newRow("fifteen digits") << "123456789012345"
                                    << "";
    QTest::newRow("sixteen digits") << "1234567890123456" << invalid;
    QTest::newRow("domain without dot") << "owner@shop" << badEmail;
    QTest::newRow("email") << "owner.one@duka.co.tz"
                           << "";
    QTest::newRow("long top level") << "owner@duka.store" << badEmail;
    QTest::newRow("empty local part") << "@duka.co" << badEmail;
  }
  void identifierRules() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    // value_or(QString()) turns "no error" into an empty string, matching the empty error column.
    QCOMPARE(LoginSheet::validateIdentifier(text, english()).value_or(QString()), error);
  }

  void passwordRules() {
    // Blank characters count toward the length: six spaces pass, while "12345" fails the
    // six-character minimum.
    QCOMPARE(LoginSheet::validatePassword("", english()).value_or(""), QStringLiteral("Please enter your password"));
    QCOMPARE(LoginSheet::validatePassword("12345", swahili()).value_or(""),
             QStringLiteral("Nenosiri lazima liwe na herufi 6 au zaidi"));
    QVERIFY(!LoginSheet::validatePassword("      ", english()));
  }

  void staffIdFormatter() {
    // The Staff ID is upper-cased and the cursor moves to the end (10) even though the edit's
    // cursor was at 3.
    const TextEditingValue typed = StaffIdAwareInputFormatter::formatEditUpdate({}, {"stf-ab23cd", 3});
    QCOMPARE(typed.text, QStringLiteral("STF-AB23CD"));
    QCOMPARE(typed.cursor, 10);
    QCOMPARE(StaffIdAwareInputFormatter::formatEditUpdate({}, {"stf", 3}).text, QStringLiteral("stf"));
    QCOMPARE(StaffIdAwareInputFormatter::formatEditUpdate({}, {"stf-me@x.co", 5}).text, QStringLiteral("STF-ME@X.CO"));
    // isStaffId ignores surrounding spaces.
    QVERIFY(isStaffId("  stf-ab23cd "));
  }

  // Enter pressed again while a sign-in runs sends nothing more; the button follows the
  // session's busy flag meanwhile.
  void repeatedEnterSendsOneSignIn() {
    SignInServer backend;
    // The 300 ms delay keeps the first sign-in pending while the other two Returns arrive.
    backend.answer("owner", false, std::chrono::milliseconds(300));
    ShellWindow w("/login", 1300, backend.setup());
    auto* identifier = w.find<QLineEdit>("identifierField");
    auto* password = w.find<QLineEdit>("passwordField");
    QTest::keyClicks(identifier, " stf-ab23cd");
    // The formatter upper-cases the Staff ID but keeps the leading space in the field; only the
    // sent value is trimmed.
    QCOMPARE(identifier->text(), QStringLiteral(" STF-AB23CD"));
    QTest::keyClicks(password, "secret1");
    for (int i = 0; i < 3; ++i) QTest::keyClick(password, Qt::Key_Return);
    // Checked right after the keys, while the delayed answer is still pending.
    QVERIFY(w.container.read(authProvider).state().isLoading);
    QVERIFY(!w.find<QPushButton>("signInButton")->isEnabled());
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    // Only one request reached the server, with the identifier trimmed: "STF-AB23CD|secret1".
    QCOMPARE(backend.signIns(), QStringList{"STF-AB23CD|secret1"});
    QVERIFY(w.container.read(authProvider).state().isAuthenticated);
  }

  // Owner and cashier go to /home and agent to /agent; must_change_password overrides the role and
  // forces the change-password page.
  void targetsAfterSignIn_data() {
    QTest::addColumn<bool>("mustChange");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("target");
    QTest::newRow("owner") << false << "owner"
                           << "/home";
    QTest::newRow("staff") << false << "cashier"
                           << "/home";
    QTest::newRow("agent") << false << "agent"
                           << "/agent";
    QTest::newRow("forced agent") << true << "agent"
                                  << "/change-password?forced=true";
  }
  void targetsAfterSignIn() {
    QFETCH(bool, mustChange);
    QFETCH(QString, role);
    QFETCH(QString, target);
    SignInServer backend;
    backend.answer(role, mustChange);
    ShellWindow w("/login", 1300, backend.setup());
    // The redirect reads the store, which the sign-in has filled by now.
    w.find<QLineEdit>("identifierField")->setText(" 0712 345 678 ");
    w.find<QLineEdit>("passwordField")->setText("secret1");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == target; }));
    // Outer spaces are trimmed but inner ones are kept: " 0712 345 678 " is sent as "0712 345
    // 678".
    QCOMPARE(backend.signIns(), QStringList{"0712 345 678|secret1"});
    // The target replaces the sign-in page rather than stacking on it, so the depth is 1.
    QCOMPARE(w.router().navigator()->depth(), 1);
  }

  // The device holds a write of another business that never reached the server: the screen asks
  // before signing in. Cancel (also Esc) keeps the row and leaves no session; "Delete and sign in"
  // wipes and goes home.
  void unsentChangesOfAnotherBusinessAreAskedAbout_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("esc") << "esc";
    QTest::newRow("delete and sign in") << "confirm";
  }
  void unsentChangesOfAnotherBusinessAreAskedAbout() {
    QFETCH(QString, answer);
    SignInServer backend;
    backend.answer("owner");
    ShellWindow w("/login", 1300, backend.setup());
    AppDatabase& db = w.container.read(appDatabaseProvider);
    // Marks the local data as belonging to tenant t-0, while the scripted answer signs into tenant
    // t-1, which makes the queued row count as another business's.
    awaitTask(LocalDataOwner(db).record({"t-0", "u-0"}));
    const auto queued = [&db] {
      return dbJob(db, [](DbJobContext& c) { return c.db.execAndGet("SELECT count(*) FROM sync_queue").getInt64(); });
    };
    // One unsent row in sync_queue makes the prompt read "1 changes".
    dbJob(db, [](DbJobContext& c) {
      c.db.exec(
          "INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, payload_json,"
          " status, created_at, next_retry_at) VALUES ('op-1', 'sale_order', 'o-1', 'POST', '/sales/orders', '{}', 0,"
          " 1765700000, 1765700000)");
    });

    w.find<QLineEdit>("identifierField")->setText("owner@duka.co.tz");
    w.find<QLineEdit>("passwordField")->setText("secret1");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    // The prompt appears only after the server has answered the first sign-in, which is why that
    // request is counted below.
    QVERIFY(waitUntil([&] { return w.find<QLabel>("confirmationMessage") != nullptr; }));
    QCOMPARE(w.find<QLabel>("confirmationMessage")->text(),
             QStringLiteral("This device holds 1 changes of another business that were never sent. Signing in will "
                            "delete them."));
    QCOMPARE(w.find<QPushButton>("confirmationConfirm")->text(), QStringLiteral("Delete and sign in"));
    QCOMPARE(w.find<QPushButton>("confirmationCancel")->text(), QStringLiteral("Cancel"));
    OverlayHost* host = OverlayHost::of(&w.window);
    if (answer == "cancel") QTest::mouseClick(w.find<QPushButton>("confirmationCancel"), Qt::LeftButton);
    if (answer == "esc") QTest::keyClick(host->topPanel(), Qt::Key_Escape);
    if (answer == "confirm") QTest::mouseClick(w.find<QPushButton>("confirmationConfirm"), Qt::LeftButton);

    if (answer == "confirm") {
      QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
      // Confirming wipes the data and signs in again, so the server sees two sign-ins and the
      // queue ends empty.
      QCOMPARE(backend.signIns().size(), 2);
      QCOMPARE(queued(), 0);
      QCOMPARE(storedSessionValue(backend.store, "access_token"), QStringLiteral("access-1"));
      return;
    }
    // Cancel and Esc both close the prompt, re-enable the button, and keep the row, with no token
    // stored and no session.
    QVERIFY(waitUntil([&] { return w.find<QPushButton>("signInButton")->isEnabled(); }));
    QCOMPARE(host->depth(), 0);
    QCOMPARE(w.router().location(), QStringLiteral("/login"));
    QCOMPARE(backend.signIns().size(), 1);
    QCOMPARE(queued(), 1);
    QVERIFY(storedSessionValue(backend.store, "access_token").isEmpty());
    QVERIFY(!w.container.read(authProvider).state().isAuthenticated);
  }

  void invalidInputSendsNothing() {
    SignInServer backend;
    ShellWindow w("/login", 1300, backend.setup());
    w.find<QLineEdit>("identifierField")->setText("12345");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    // Both fields are checked in one pass: the 5-digit identifier is invalid, and the empty
    // password gets its own message.
    QCOMPARE(visibleError(&w.window, "identifierError"), QStringLiteral("Enter a valid email, phone, or Staff ID"));
    QCOMPARE(visibleError(&w.window, "passwordError"), QStringLiteral("Please enter your password"));
    // The short wait gives any wrongly sent request time to be recorded before checking that none
    // was.
    QTest::qWait(20);
    QVERIFY(backend.signIns().isEmpty());
  }

  // The sign-in fails with the server's text: the form shows it once as an error toast, and the
  // session keeps no text for the screen to show again.
  void failedSignInShowsOneToastAndStays() {
    SignInServer backend;
    // A 401 whose "detail" text becomes the toast message.
    backend.server.onJson("POST", "/api/v1/auth/login", 401, QJsonObject{{"detail", "Invalid credentials"}});
    ShellWindow w("/login", 1300, backend.setup());
    ToastCounter toasts(&w.window);
    w.find<QLineEdit>("identifierField")->setText("owner@duka.co.tz");
    w.find<QLineEdit>("passwordField")->setText("wrongpw");
    QTest::mouseClick(w.find<QPushButton>("signInButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return AppToast::current() != nullptr; }));
    QCOMPARE(AppToast::current()->message(), QStringLiteral("Invalid credentials"));
    QVERIFY(AppToast::current()->isError());
    QVERIFY(waitUntil([&] { return w.find<QPushButton>("signInButton")->isEnabled(); }));
    // The session's error text is cleared once shown, so rebuilding the screen cannot show it
    // twice.
    QVERIFY(!w.container.read(authProvider).state().errorMessage);
    // After 50 ms the counter must still be 1, proving the message is not repeated by a later
    // rebuild.
    QTest::qWait(50);
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(w.router().location(), QStringLiteral("/login"));
    QCOMPARE(w.find<QLineEdit>("identifierField")->text(), QStringLiteral("owner@duka.co.tz"));
    QCOMPARE(w.find<QLineEdit>("passwordField")->text(), QStringLiteral("wrongpw"));
  }

  // An error the session already holds when sign-in opens (a session restore that failed) is
  // shown after the first frame, once, and cleared.
  void errorPresentOnArrivalIsShownOnce() {
    SignInServer backend;
    // Built by hand instead of with ShellWindow, so the scripted session can publish an error
    // before the router and the sign-in page are created.
    ProviderContainer container;
    backend.setup()(container);
    auto& session = installScriptedSession(container);
    // Stands for a failed session restore: the error is already in the session when the page first
    // reads it.
    session.publish(AuthState{}.copyWith({.errorMessage = QStringLiteral("Failed to check auth status: locked")}));
    QWidget window;
    ToastCounter toasts(&window);
    auto& router = container.read(routerProvider);
    router.navigator()->setParent(&window);
    window.resize(800, 900);
    router.navigator()->resize(window.size());
    window.show();
    QCoro::waitFor(router.go("/login"));
    QVERIFY(waitUntil([&] { return AppToast::current() != nullptr; }));
    QCOMPARE(AppToast::current()->message(), QStringLiteral("Failed to check auth status: locked"));
    // Once shown, the error is cleared from the session.
    QVERIFY(!container.read(authProvider).state().errorMessage);
    QTest::qWait(50);
    QCOMPARE(toasts.count(), 1);
  }

  // Widening the window while the narrow sign-in sheet is open closes the sheet: the wide
  // layout's own form takes over, and one form shows. Narrowing again opens no sheet by itself.
  void wideningClosesTheSignInSheet() {
    ScopedInstantMotion instant;
    ShellWindow w("/login", 800);
    OverlayHost* host = OverlayHost::of(&w.window);
    // At width 800 the form is not on the page; the button opens it as a sheet in the overlay
    // host, so the depth becomes 1.
    QTest::mouseClick(w.find<QPushButton>("openSignInButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QWidget>("loginFormSheet") != nullptr; }));
    QCOMPARE(host->depth(), 1);

    // At 1300 the wide layout applies; the window and the navigator are both resized because the
    // navigator has no layout.
    w.window.resize(1300, 900);
    w.router().navigator()->resize(w.window.size());
    QVERIFY(waitUntil([&] { return host->depth() == 0; }));
    QVERIFY(waitUntil([&] {
      auto* sheet = w.find<QWidget>("loginFormSheet");
      return !sheet || !sheet->isVisible();
    }));
    QVERIFY(w.find<QWidget>("loginFormPanel")->isVisible());
    QVERIFY(w.find<QWidget>("loginFormEmbedded")->isVisible());

    w.window.resize(800, 900);
    w.router().navigator()->resize(w.window.size());
    QVERIFY(waitUntil([&] { return w.find<QWidget>("loginFormPanel")->isHidden(); }));
    // The short wait makes sure narrowing does not reopen the sheet by itself.
    QTest::qWait(20);
    QCOMPARE(host->depth(), 0);
    QVERIFY(w.find<QPushButton>("openSignInButton")->isVisible());
  }

  // The sheet's links close it before pushing their page over sign-in.
  void narrowSheetClosesBeforeLeaving_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("route");
    QTest::newRow("recovery") << "forgotPasswordLink"
                              << "/forgot-password";
    QTest::newRow("sign-up") << "createBusinessLink"
                             << "/register";
  }
  void narrowSheetClosesBeforeLeaving() {
    QFETCH(QString, link);
    QFETCH(QString, route);
    ShellWindow w("/login", 800);
    // At width 800 the embedded form panel is hidden, so the only way to the links is the sheet.
    QVERIFY(w.find<QWidget>("loginFormPanel")->isHidden());
    QTest::mouseClick(w.find<QPushButton>("openSignInButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QWidget>("loginFormSheet") != nullptr; }));
    // The link is searched inside the sheet, not on the page behind it.
    QTest::mouseClick(w.find<QWidget>("loginFormSheet")->findChild<QPushButton*>(link), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == route; }));
    QCOMPARE(OverlayHost::of(&w.window)->depth(), 0);
    // The overlay host is empty and the new page is stacked over sign-in, giving depth 2.
    QCOMPARE(w.router().navigator()->depth(), 2);
  }
};

class PasswordRecoveryTest : public QObject {
  Q_OBJECT
 private slots:
  // A phone keeps all but its last four digits, and "1234" is left as is; in an email the local
  // part keeps its first letter, plus its last letter when long enough ("owner" to "o***r"), and
  // text with two '@' is unchanged.
  void masks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("phone") << "+255712345678"
                           << "+25571234****";
    QTest::newRow("short") << "1234"
                           << "1234";
    QTest::newRow("two letters") << "jo@duka.co"
                                 << "j***@duka.co";
    QTest::newRow("long local") << "owner@duka.co"
                                << "o***r@duka.co";
    QTest::newRow("empty local") << "@duka.co"
                                 << "***@duka.co";
    QTest::newRow("two ats") << "a@b@c"
                             << "a@b@c";
  }
  void masks() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    // The row picks the mask by whether the text has an '@'.
    QCOMPARE(text.contains('@') ? ForgotPasswordScreen::maskEmail(text) : ForgotPasswordScreen::maskPhone(text),
             masked);
  }

  void phoneRequestAndReset() {
    ShellWindow w("/login");
    // Pushes recovery over sign-in, so a finished reset can pop back to it.
    w.router().pushDetached("/forgot-password");
    QVERIFY(waitUntil([&] { return w.router().location() == "/forgot-password"; }));
    auto* phone = w.find<QLineEdit>("phoneField");
    QTest::keyClicks(phone, "07a12345678999");
    // The field drops non-digits and stops at ten digits: "07a12345678999" becomes "0712345678".
    QCOMPARE(phone->text(), QStringLiteral("0712345678"));
    QTest::mouseClick(w.find<QPushButton>("sendResetCodeButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.world.recoveries().size() == 1; }));
    // The leading 0 is replaced by +255, giving "+255712345678".
    QCOMPARE(w.world.recoveries()[0], QStringLiteral("forgot:+255712345678"));
    QVERIFY(waitUntil([&] { return w.find<QWidget>("recoveryStep2")->isVisible(); }));
    QVERIFY(w.find<QLabel>("codeSentMessage")->text().contains("+25571234****"));

    auto* code = w.find<QLineEdit>("codeField");
    QTest::keyClicks(code, "1234567");
    // The code field stops at six digits.
    QCOMPARE(code->text(), QStringLiteral("123456"));
    w.find<QLineEdit>("newPasswordField")->setText("newpass1");
    w.find<QLineEdit>("confirmPasswordField")->setText("newpass2");
    QTest::mouseClick(w.find<QPushButton>("resetPasswordButton"), Qt::LeftButton);
    QCOMPARE(visibleError(&w.window, "confirmPasswordError"), QStringLiteral("Passwords do not match"));
    // A password mismatch shows an error and sends no reset, so only the earlier request is
    // recorded.
    QCOMPARE(w.world.recoveries().size(), 1);

    w.find<QLineEdit>("confirmPasswordField")->setText("newpass1");
    QTest::mouseClick(w.find<QPushButton>("resetPasswordButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
    // The reset carries identifier, code, new password and confirmation, separated by '|'.
    QCOMPARE(w.world.recoveries()[1], QStringLiteral("reset:+255712345678|123456|newpass1|newpass1"));
    // A successful reset pops recovery, leaving sign-in alone on the stack.
    QCOMPARE(w.router().navigator()->depth(), 1);
  }

  // The rows pin the per-mode rules: a phone starting with 08 is rejected and nine digits without
  // a 0 are accepted, an email is trimmed but its case is kept, and a Staff ID is upper-cased and
  // must have six characters after "STF-".
  void identifierRules_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("sent");
    QTest::newRow("phone 08") << "modePhone"
                              << "0812345678"
                              << "Enter a valid Tanzanian mobile number"
                              << "";
    QTest::newRow("phone empty") << "modePhone"
                                 << ""
                                 << "Phone number is required"
                                 << "";
    QTest::newRow("phone without 0") << "modePhone"
                                     << "712345678"
                                     << ""
                                     << "+255712345678";
    QTest::newRow("email as typed") << "modeEmail"
                                    << " Owner@Duka.co "
                                    << ""
                                    << "Owner@Duka.co";
    QTest::newRow("email no dot") << "modeEmail"
                                  << "owner@duka"
                                  << "Enter a valid email address"
                                  << "";
    QTest::newRow("staff id") << "modeStaffId"
                              << "stf-ab23cd"
                              << ""
                              << "STF-AB23CD";
    QTest::newRow("staff id short") << "modeStaffId"
                                    << "STF-AB23C"
                                    << "Enter a valid Staff ID (STF-XXXXXX)"
                                    << "";
  }
  void identifierRules() {
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, sent);
    ShellWindow w("/forgot-password");
    QTest::mouseClick(w.find<QPushButton>(mode), Qt::LeftButton);
    // Each mode has its own field, so the typed text goes to the one the chosen mode shows.
    const QString field = mode == "modePhone" ? "phoneField" : mode == "modeEmail" ? "emailField" : "staffIdField";
    QTest::keyClicks(w.find<QLineEdit>(field), text);
    QTest::mouseClick(w.find<QPushButton>("sendResetCodeButton"), Qt::LeftButton);
    // On a rule error nothing is sent; otherwise the one request must carry the normalised
    // identifier.
    if (!error.isEmpty()) {
      QCOMPARE(visibleError(&w.window, "identifierError"), error);
      QVERIFY(w.world.recoveries().isEmpty());
      return;
    }
    QVERIFY(waitUntil([&] { return w.world.recoveries().size() == 1; }));
    QCOMPARE(w.world.recoveries()[0], "forgot:" + sent);
  }

  // The signed-out screens take their colours from the theme's style sheet, so a switch of
  // theme while one is open repaints it in the new colours.
  void themeSwitchRecoloursTheSignedOutScreens_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("button");
    QTest::newRow("sign-in button") << "/login"
                                    << "signInButton";
    QTest::newRow("send code button") << "/forgot-password"
                                      << "sendResetCodeButton";
    QTest::newRow("chosen recovery mode") << "/forgot-password"
                                          << "modePhone";
  }
  void themeSwitchRecoloursTheSignedOutScreens() {
    QFETCH(QString, location);
    QFETCH(QString, button);
    ScopedInstantMotion instant;
    ShellWindow w(location, 800, [](ProviderContainer& c) {
      // Starts in light mode, so the first colour check is known.
      c.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(ThemeMode::light));
    });
    auto& mode = w.container.read(themeModeProvider);
    FixedSystemAppearance system(false);
    // The controller is built while the page is already on show, so the mode switch below happens
    // with the screen open.
    ThemeController controller(mode, system);
    auto fillOf = [&] {
      auto* b = w.find<QPushButton>(button);
      // Samples a pixel 8 px in from the left at half height, inside the button's fill, from a
      // fresh grab each time.
      return b->grab().toImage().pixelColor(8, b->height() / 2);
    };
    QCOMPARE(fillOf(), AppTheme::lightTheme().colors.primary);
    awaitTask(mode.setThemeMode(ThemeMode::dark));
    QCOMPARE(fillOf(), AppTheme::darkTheme().colors.primary);
    awaitTask(mode.setThemeMode(ThemeMode::light));
    QCOMPARE(fillOf(), AppTheme::lightTheme().colors.primary);
  }

  // The back arrow always shows: on step 2 it returns to step 1 and stays; on step 1 it pops the
  // page, or with nothing under it goes to the sign-in page.
  void backArrowStepsBackThenLeaves_data() {
    QTest::addColumn<bool>("pushed");
    QTest::newRow("over sign-in") << true;
    QTest::newRow("alone") << false;
  }
  void backArrowStepsBackThenLeaves() {
    QFETCH(bool, pushed);
    // "alone" opens recovery as the only page; "over sign-in" pushes it on top of /login.
    ShellWindow w(pushed ? "/login" : "/forgot-password");
    if (pushed) w.router().pushDetached("/forgot-password");
    QVERIFY(waitUntil([&] { return w.router().location() == "/forgot-password"; }));
    auto* back = w.find<QToolButton>("appBarBack");
    QVERIFY(back && back->isVisible());
    QTest::keyClicks(w.find<QLineEdit>("phoneField"), "0712345678");
    QTest::mouseClick(w.find<QPushButton>("sendResetCodeButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QWidget>("recoveryStep2")->isVisible(); }));

    QTest::mouseClick(back, Qt::LeftButton);
    // On step 2 the back arrow returns to step 1 on the same route and keeps the typed phone.
    QVERIFY(w.find<QWidget>("recoveryStep1")->isVisible());
    QCOMPARE(w.router().location(), QStringLiteral("/forgot-password"));
    QCOMPARE(w.find<QLineEdit>("phoneField")->text(), QStringLiteral("0712345678"));

    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
    // On step 1 the arrow leaves; either way sign-in ends as the only page, depth 1.
    QCOMPARE(w.router().navigator()->depth(), 1);
  }

  void failureStaysAndResendReturnsToStepOne() {
    ShellWindow w("/forgot-password");
    QTest::mouseClick(w.find<QPushButton>("modeStaffId"), Qt::LeftButton);
    QTest::keyClicks(w.find<QLineEdit>("staffIdField"), "STF-AB23CD");
    // Makes the next recovery request fail with this text.
    w.world.failRecovery("Failed to send reset code");
    ToastCounter toasts(&w.window);
    QTest::mouseClick(w.find<QPushButton>("sendResetCodeButton"), Qt::LeftButton);
    // The button re-enables once the failed request ends, and the form stays on step 1.
    QVERIFY(waitUntil([&] { return w.find<QPushButton>("sendResetCodeButton")->isEnabled(); }));
    QVERIFY(w.find<QWidget>("recoveryStep1")->isVisible());
    // The failure shows once, as an error toast with its text.
    QVERIFY(waitUntil([&] { return AppToast::current() != nullptr; }));
    QCOMPARE(AppToast::current()->message(), QStringLiteral("Failed to send reset code"));
    QVERIFY(AppToast::current()->isError());
    QCOMPARE(toasts.count(), 1);

    w.world.answerRecovery();
    QTest::mouseClick(w.find<QPushButton>("sendResetCodeButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QWidget>("recoveryStep2")->isVisible(); }));
    // On step 2 the message names the Staff ID the code went to.
    QVERIFY(w.find<QLabel>("codeSentMessage")->text().contains("STF-AB23CD"));
    QTest::mouseClick(w.find<QPushButton>("resendButton"), Qt::LeftButton);
    QVERIFY(w.find<QWidget>("recoveryStep1")->isVisible());
    QCOMPARE(w.find<QLineEdit>("staffIdField")->text(), QStringLiteral("STF-AB23CD"));
    // Resend only returns to step 1 with the field kept and sends nothing; the two recorded
    // requests are the failed one and the successful one.
    QCOMPARE(w.world.recoveries().size(), 2);
  }
};

// The moc include after these lines is needed because the Q_OBJECT test classes are declared in
// this source file.
ZORVEK_TEST(OnboardingTest);
ZORVEK_TEST(LoginTest);
ZORVEK_TEST(PasswordRecoveryTest);
#include "test_signed_out_screens.moc"
