#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "providers/auth_provider.h"
#include "router/routes.h"
#include "screens/agent/agent_register_entity_screen.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/form_field.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/option_dropdown.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/region_dropdown.h"

namespace {

using Step = AgentRegisterEntityScreen::Step;

const QString base = "/api/v1/agents/entities";
const QString phoneOtp = base + "/register/request-otp";
const QString emailOtp = base + "/register/request-otp-email";
const QString phoneVerify = base + "/register/verify-otp";
const QString emailVerify = base + "/register/verify-otp-email";
const QString registerPath = base + "/register";

QJsonObject registered(const QJsonValue& email, const QJsonValue& phone) {
  return QJsonObject{{"tenant_id", "t-9"},    {"tenant_name", "Duka la Neema"}, {"subdomain", "neema"},
                     {"owner_id", "u-9"},     {"owner_name", "Neema"},          {"owner_email", email},
                     {"owner_phone_number", phone}};
}

struct RegisterWorld : ScreenWorld {
  AgentRegisterEntityScreen* screen = nullptr;

  // On the demo server (`demo`), or with every route scripted here.
  explicit RegisterWorld(bool demo = false) : ScreenWorld(AppWorld::Options{.demoRoutes = demo}) {
    if (demo) return;
    for (const QString& path : {phoneOtp, emailOtp})
      server.onJson("POST", path, 200, QJsonObject{{"expires_in", 300}, {"resend_in", 60}});
    for (const QString& path : {phoneVerify, emailVerify})
      server.onJson("POST", path, 200, QJsonObject{{"expires_in", 300}, {"verification_token", "vt-1"}});
    server.onJson("POST", registerPath, 201, registered(QJsonValue::Null, "+255712345678"));
  }
  AgentRegisterEntityScreen* open(bool swahili = false) {
    screen = show(new AgentRegisterEntityScreen(*container), 800, swahili);
    return screen;
  }
  void openRouted() {
    showRouter({{Routes::agentRegisterEntity(),
                 [this](const RouteState&) -> QWidget* { return new AgentRegisterEntityScreen(*container); }}},
               800);
    screen = push<AgentRegisterEntityScreen>(Routes::agentRegisterEntity());
  }
  // Opened over the agent's home, as the app opens it, so the way back can be followed; a
  // `height` sets the window's before the pages are pushed.
  AgentRegisterEntityScreen* openFromAgentHome(bool swahili = false, int height = 0) {
    showRouter({{Routes::agent(), [](const RouteState&) -> QWidget* { return new QLabel("agent home"); }},
                {Routes::agentRegisterEntity(),
                 [this](const RouteState&) -> QWidget* { return new AgentRegisterEntityScreen(*container); }}},
               800, swahili);
    if (height > 0) window->resize(800, height);
    push(Routes::agent());
    screen = push<AgentRegisterEntityScreen>(Routes::agentRegisterEntity());
    return screen;
  }
  QLineEdit* edit(const QString& name) { return find<QLineEdit>(name); }
  FormField* field(const QString& name) { return qobject_cast<FormField*>(edit(name)->parentWidget()); }
  void type(const QString& name, const QString& text) {
    edit(name)->clear();
    QTest::keyClicks(edit(name), text);
  }
  void press(const QString& button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  bool reaches(Step step) {
    return waitUntil([&] { return screen->step() == step; });
  }
  QLineEdit* codeInput() { return find<QWidget>("agentOtpInput")->findChild<QLineEdit*>(); }
  void typeCode(const QString& digits) { QTest::keyClicks(codeInput(), digits); }
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // The contact step with a phone number, the demo code, and the details step.
  void toDetails(const QString& phone = "0712 345 678") {
    type("agentRegisterPhoneField", phone);
    press("agentSendCodeButton");
    QVERIFY(reaches(Step::otp));
    typeCode("135790");
    QVERIFY(reaches(Step::details));
  }
  void pickType(const QString& value) {
    find<BusinessTypeDropdown>("businessTypeDropdown")->openSheet();
    settle();
    for (OptionSheetRow* row : topSheet()->findChildren<OptionSheetRow*>())
      if (row->value() == value) QTest::mouseClick(row, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !topSheet(); }));
    settle();
    // The picker shows the choice the screen keeps.
    QCOMPARE(find<BusinessTypeDropdown>("businessTypeDropdown")->value(), std::optional<QString>(value));
  }
  void pickRegion(const QString& query) {
    auto* region = screen->findChild<RegionDropdown*>();
    region->setFocus();
    QTest::keyClick(region, Qt::Key_Return);
    settle();
    auto* search = topSheet()->findChild<QLineEdit*>("searchQuery");
    QTest::keyClicks(search, query);
    settle();
    QVERIFY(waitUntil([&] { return topSheet()->findChild<QListWidget*>("searchResults")->count() >= 1; }));
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !topSheet(); }));
    settle();
    QVERIFY(region->value().has_value());
  }
  void fillDetails(const QString& business = "Duka", const QString& password = "secret1") {
    type("agentBusinessNameField", business);
    type("agentOwnerNameField", "Neema");
    type("agentOwnerPasswordField", password);
    type("agentConfirmPasswordField", password);
  }
  QJsonObject registerBody() { return server.requestsTo("POST", registerPath).back().json().toObject(); }
};

}  // namespace

class AgentRegisterScreenTest : public QObject {
  Q_OBJECT
 private slots:
  void sendsTheNormalisedContact_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("phone in groups") << false << "0712 345 678" << "+255712345678";
    QTest::newRow("e-mail with capitals and spaces") << true << "  Neema@Duka.TZ " << "neema@duka.tz";
  }
  void sendsTheNormalisedContact() {
    QFETCH(bool, email);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    RegisterWorld w;
    w.open();
    const QString fieldName = email ? "agentRegisterEmailField" : "agentRegisterPhoneField";
    if (email) QTest::mouseClick(w.find<QWidget>("agentRegisterChannelEmail"), Qt::LeftButton);
    w.type(fieldName, typed);
    QTest::keyClick(w.edit(fieldName), Qt::Key_Return);
    QVERIFY(w.reaches(Step::otp));
    const QJsonObject body = w.server.requestsTo("POST", email ? emailOtp : phoneOtp).at(0).json().toObject();
    QCOMPARE(body.value(email ? "email" : "phone_number").toString(), sent);
    QVERIFY(w.find<QLabel>("agentRegisterSentTo")->text().endsWith(sent));
    QCOMPARE(w.screen->destination(), sent);
    // The code goes with the destination.
    w.typeCode("135790");
    QVERIFY(w.reaches(Step::details));
    const QJsonObject verify = w.server.requestsTo("POST", email ? emailVerify : phoneVerify).at(0).json().toObject();
    QCOMPARE(verify.value(email ? "email" : "phone_number").toString(), sent);
    QCOMPARE(verify.value("code").toString(), QString("135790"));
  }

  void contactChecksAndChannelSwitch() {
    RegisterWorld w;
    w.open();
    w.type("agentRegisterPhoneField", "0812 345 678");
    w.press("agentSendCodeButton");
    QCOMPARE(w.field("agentRegisterPhoneField")->error(), QString("Enter a valid Tanzanian mobile number"));
    QTest::mouseClick(w.find<QWidget>("agentRegisterChannelEmail"), Qt::LeftButton);
    w.type("agentRegisterEmailField", "no-at-sign");
    w.press("agentSendCodeButton");
    QCOMPARE(w.field("agentRegisterEmailField")->error(), QString("Enter a valid email"));
    QCOMPARE(w.server.requests().size(), size_t(0));
    // Each channel keeps its own text.
    QTest::mouseClick(w.find<QWidget>("agentRegisterChannelPhone"), Qt::LeftButton);
    QCOMPARE(w.edit("agentRegisterPhoneField")->text(), QString("0812 345 678"));
    QVERIFY(w.shows("agentRegisterPhoneField"));
    QVERIFY(!w.shows("agentRegisterEmailField"));
  }

  // The code input stays enabled while a verification runs; a sixth digit typed again then
  // must not send the same code a second time.
  void retypedSixthDigitWhileVerifyingSendsOnce() {
    RegisterWorld w;
    FakeResponse hanging = FakeResponse::json(200, QJsonObject{{"expires_in", 300}, {"verification_token", "vt-1"}});
    hanging.hang = true;
    w.server.onResponse("POST", phoneVerify, hanging);
    w.open();
    w.type("agentRegisterPhoneField", "0712345678");
    w.press("agentSendCodeButton");
    QVERIFY(w.reaches(Step::otp));
    w.typeCode("135790");
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", phoneVerify) == 1; }));
    QVERIFY(w.codeInput()->isEnabled());
    QTest::keyClick(w.codeInput(), Qt::Key_Backspace);
    w.typeCode("0");
    w.settle();
    QVERIFY(!w.find<QPushButton>("agentVerifyButton")->isEnabled());
    w.server.releaseHangs();
    QVERIFY(w.reaches(Step::details));
    QCOMPARE(w.server.countOf("POST", phoneVerify), 1);
  }

  void aFailedResendRestartsTheCountdown() {
    RegisterWorld w;
    w.server.onJson("POST", phoneOtp, 200, QJsonObject{{"expires_in", 300}, {"resend_in", 0}});
    w.open();
    w.type("agentRegisterPhoneField", "0712345678");
    w.press("agentSendCodeButton");
    QVERIFY(w.reaches(Step::otp));
    // A wait of 0: resending is open at once.
    auto* resend = w.find<QWidget>("agentResendTimer")->findChild<QAbstractButton*>();
    QVERIFY(resend->isEnabled());
    QCOMPARE(resend->text(), QString("Resend code"));
    w.server.onResponse("POST", phoneOtp,
                        FakeResponse::json(429, QJsonObject{{"detail", QJsonObject{{"code", "rate_limited"},
                                                                                   {"message", "Wait a little"},
                                                                                   {"retry_after", 30}}}}));
    QTest::mouseClick(resend, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.screen->step(), Step::otp);
    QCOMPARE(w.server.countOf("POST", phoneOtp), 2);
  }

  void detailsChecksAndThePickers() {
    LogCapture log;
    RegisterWorld w;
    w.open(/*swahili=*/true);
    w.toDetails();
    // The step opens on the business name; Enter walks the typed fields and, past the optional
    // contact, moves to the type picker without pressing "Register entity".
    QCOMPARE(QApplication::focusWidget(), w.edit("agentBusinessNameField"));
    QTest::keyClick(w.edit("agentBusinessNameField"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.edit("agentOwnerNameField"));
    QTest::keyClick(w.edit("agentOwnerNameField"), Qt::Key_Return);
    QTest::keyClick(w.edit("agentOtherContactField"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.find<QWidget>("businessTypeDropdown"));
    QVERIFY(w.field("agentOwnerPasswordField")->error().isEmpty());
    w.fillDetails("D", "secret1");
    w.type("agentConfirmPasswordField", "secret1 ");
    w.press("agentRegisterButton");
    QCOMPARE(w.field("agentBusinessNameField")->error(), QString("Required"));
    QCOMPARE(w.field("agentConfirmPasswordField")->error(), QString("Passwords do not match"));
    w.type("agentOwnerPasswordField", "12345");
    w.press("agentRegisterButton");
    QCOMPARE(w.field("agentOwnerPasswordField")->error(), QString("At least 6 characters"));

    // Valid fields, no type and no region: the type toast, in the screen's language, and no request.
    w.fillDetails("Du");
    w.press("agentRegisterButton");
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QString("error: Tafadhali chagua aina ya biashara"));
    w.pickType("retail_shop");
    w.press("agentRegisterButton");
    QVERIFY(waitUntil([&] { return w.toasts.count() == 2; }));
    QCOMPARE(w.toasts.last(), QString("error: Tafadhali chagua mkoa"));
    QCOMPARE(w.server.countOf("POST", registerPath), 0);

    w.pickRegion("arusha");
    w.press("agentRegisterButton");
    QVERIFY(w.reaches(Step::done));
    const QJsonObject body = w.registerBody();
    QCOMPARE(body.value("business_name").toString(), QString("Du"));
    QCOMPARE(body.value("business_type").toString(), QString("retail_shop"));
    QCOMPARE(body.value("region").toString(), QString("arusha"));
    QCOMPARE(body.value("verification_token").toString(), QString("vt-1"));
    QCOMPARE(body.value("phone_number").toString(), QString("+255712345678"));
    QVERIFY(!body.contains("email"));
    // No e-mail in the result: the phone number shows.
    QCOMPARE(w.find<QLabel>("agentResultContact")->text(), QString("+255712345678"));
    // Done for good: the owner's password and the code are gone from the hidden steps.
    for (const char* name : {"agentOwnerPasswordField", "agentConfirmPasswordField"})
      QVERIFY2(w.edit(name)->text().isEmpty(), name);
    QVERIFY(w.find<OtpInput>("agentOtpInput")->text().isEmpty());
    // Neither the code nor the password reached the log.
    const QString logged = log.all().join('\n');
    QVERIFY(!logged.contains("135790"));
    QVERIFY(!logged.contains("secret1"));
  }

  void theOptionalContact_data() {
    QTest::addColumn<bool>("emailChannel");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("sent");  // empty: left out
    QTest::newRow("phone channel, e-mail lower-cased unchecked") << false << " Not An Email " << "email" << "not an email";
    QTest::newRow("email channel, foreign phone left out") << true << "+44 20 7946 0958" << "phone_number" << "";
    QTest::newRow("email channel, local phone normalised") << true << "0754 111 222" << "phone_number" << "+255754111222";
  }
  void theOptionalContact() {
    QFETCH(bool, emailChannel);
    QFETCH(QString, other);
    QFETCH(QString, key);
    QFETCH(QString, sent);
    RegisterWorld w;
    w.open();
    if (emailChannel) {
      QTest::mouseClick(w.find<QWidget>("agentRegisterChannelEmail"), Qt::LeftButton);
      w.type("agentRegisterEmailField", "neema@duka.tz");
      w.press("agentSendCodeButton");
      QVERIFY(w.reaches(Step::otp));
      w.typeCode("135790");
      QVERIFY(w.reaches(Step::details));
    } else {
      w.toDetails();
    }
    w.fillDetails();
    w.type("agentOtherContactField", other);
    w.pickType("retail_shop");
    w.pickRegion("arusha");
    w.press("agentRegisterButton");
    QVERIFY(w.reaches(Step::done));
    const QJsonObject body = w.registerBody();
    QCOMPARE(body.contains(key), !sent.isEmpty());
    QCOMPARE(body.value(key).toString(), sent);
  }

  // A registration whose answer is lost (the server stored it), pressed again: the same key goes
  // with it. A server that replays the first answer shows it registered; one that refuses the
  // spent verification gets the screen to say the business may already exist, naming the owner's
  // contact, and to offer the way back to the agent home. Either way the server holds one business.
  void lostAnswerPressedAgain_data() {
    QTest::addColumn<bool>("dedup");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("text");
    QTest::newRow("server replays the first answer") << true << false << "";
    QTest::newRow("spent verification") << false << false
                                        << "This business may already be registered. The owner can sign in with "
                                           "+255765432100.";
    QTest::newRow("spent verification, Swahili")
        << false << true << "Biashara hii huenda tayari imesajiliwa. Mmiliki anaweza kuingia kwa +255765432100.";
  }
  void lostAnswerPressedAgain() {
    QFETCH(bool, dedup);
    QFETCH(bool, swahili);
    QFETCH(QString, text);
    const QString phone = QStringLiteral("+255765432100");
    RegisterWorld w(/*demo=*/true);
    w.server.setIdempotencyDedup(dedup);
    QVERIFY(awaitTask(w.container->read(authProvider).login(DemoStore::agentEmail, DemoStore::agentPassword)));
    auto ownersWithPhone = [&w, phone] {
      return w.demo.with([&](QJsonObject& d) {
        int n = 0;
        for (const QJsonValue& u : d.value("users").toArray()) n += u.toObject().value("phone_number") == phone;
        return n;
      });
    };
    w.openFromAgentHome(swahili);
    QVERIFY(w.screen);
    w.toDetails("0765 432 100");
    w.fillDetails("Duka la Zawadi", "first1");
    w.pickType("retail_shop");
    w.pickRegion("dodoma");

    w.server.setLoseAnswersTo("POST", registerPath, true);
    w.press("agentRegisterButton");
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1 && !w.screen->isLoading(); }));
    QCOMPARE(w.screen->step(), Step::details);
    QVERIFY(!w.shows("agentMaybeRegisteredBox"));
    QCOMPARE(ownersWithPhone(), 1);  // stored, though the answer never came
    w.server.setLoseAnswersTo("POST", registerPath, false);
    w.press("agentRegisterButton");

    if (dedup) {
      QVERIFY(w.reaches(Step::done));
      QCOMPARE(w.find<QLabel>("agentResultName")->text(), QString("Duka la Zawadi"));
    } else {
      QVERIFY(waitUntil([&] { return w.shows("agentMaybeRegisteredBox"); }));
      QCOMPARE(w.find<QLabel>("agentMaybeRegisteredText")->text(), text);
      QCOMPARE(w.screen->step(), Step::details);
      QCOMPARE(w.toasts.count(), 1);
    }
    QCOMPARE(ownersWithPhone(), 1);
    const auto sent = w.server.requestsTo("POST", registerPath);
    QVERIFY(!sent.front().header("X-Idempotency-Key").isEmpty());
    QCOMPARE(sent.back().header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
    if (dedup) return;
    w.press("agentBackHomeButton");
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agent(); }));
  }

  // The owner's contact already has an account (an earlier registration of this business, its
  // window closed while it ran, or the owner's own sign-up): the first press already says the
  // business may be registered, naming the contact the owner signs in with, and offers the way
  // back, instead of a refusal the agent cannot act on.
  void takenContactMayBeRegistered() {
    RegisterWorld w;
    w.server.onJson("POST", registerPath, 409,
                    QJsonObject{{"detail", "An account with this e-mail or phone already exists"}});
    w.openFromAgentHome();
    QVERIFY(w.screen);
    w.toDetails("0765 432 100");
    w.fillDetails();
    w.pickType("retail_shop");
    w.pickRegion("dodoma");
    w.press("agentRegisterButton");

    QVERIFY(waitUntil([&] { return w.shows("agentMaybeRegisteredBox") || !w.toasts.shown.isEmpty(); }));
    QVERIFY2(w.toasts.shown.isEmpty(), qPrintable(w.toasts.shown.join(" | ")));
    QCOMPARE(w.find<QLabel>("agentMaybeRegisteredText")->text(),
             QString("This business may already be registered. The owner can sign in with +255765432100."));
    QCOMPARE(w.screen->step(), Step::details);
    QCOMPARE(w.server.countOf("POST", registerPath), 1);
    w.press("agentBackHomeButton");
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agent(); }));
  }

  // The answer opens above "Register entity", which it pushes down: on a low window the page
  // brings it into the window whole and the keyboard onto its button, rather than leaving both
  // below the fold, so Enter pressed again goes back as the answer offers. Pressed as a person
  // does: Enter with the keyboard on the button or in the last field (which presses it), sent to
  // the window as a key is, or the mouse.
  void maybeRegisteredOpensInView_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("press");
    QTest::newRow("800x600, Enter on the button") << false << "agentRegisterButton";
    QTest::newRow("800x600 Swahili, Enter on the button") << true << "agentRegisterButton";
    QTest::newRow("800x600, Enter in the last field") << false << "agentConfirmPasswordField";
    QTest::newRow("800x600, mouse") << false << "";
  }
  void maybeRegisteredOpensInView() {
    QFETCH(bool, swahili);
    QFETCH(QString, press);
    // Drawn as the app draws it, and with the app's keys: Enter presses the focused button (a
    // push button outside a dialog ignores it), and a click does not put the keyboard on a button.
    applyAppTheme(AppTheme::lightTheme());
    RegisterWorld w;
    w.server.onJson("POST", registerPath, 409,
                    QJsonObject{{"detail", "An account with this e-mail or phone already exists"}});
    w.openFromAgentHome(swahili, 600);
    QVERIFY(w.screen);
    w.toDetails("0765 432 100");
    w.fillDetails();
    w.pickType("retail_shop");
    w.pickRegion("dodoma");
    auto* button = w.find<QPushButton>("agentRegisterButton");
    QScrollArea* scroll = nullptr;
    for (QWidget* up = button->parentWidget(); up && !scroll; up = up->parentWidget())
      scroll = qobject_cast<QScrollArea*>(up);
    QVERIFY(scroll);
    if (!press.isEmpty()) {
      QWidget* focused = w.find(press);
      focused->setFocus(Qt::TabFocusReason);
      QTRY_COMPARE(QApplication::focusWidget(), focused);
    }
    // The button at the window's foot, as a person scrolled down to it finds it.
    scroll->verticalScrollBar()->setValue(0);
    scroll->ensureWidgetVisible(button, 0, 0);
    QWindow* keys = w.window->windowHandle();
    if (press.isEmpty())
      QTest::mouseClick(button, Qt::LeftButton);
    else
      QTest::keyClick(keys, Qt::Key_Return);

    QVERIFY(waitUntil([&] { return w.shows("agentMaybeRegisteredBox") && !w.screen->isLoading(); }));
    QCOMPARE(w.server.countOf("POST", registerPath), 1);
    QWidget* box = w.find("agentMaybeRegisteredBox");
    auto* backHome = w.find<QPushButton>("agentBackHomeButton");
    // Whole inside the page's view, and the view inside the window.
    const auto seen = [&] {
      const QRect shown(box->mapTo(w.window.get(), QPoint(0, 0)), box->size());
      const QRect view(scroll->viewport()->mapTo(w.window.get(), QPoint(0, 0)), scroll->viewport()->size());
      return view.contains(shown) && w.window->rect().contains(shown);
    };
    QTRY_VERIFY2(seen() && backHome->hasFocus(),
                 qPrintable(QStringLiteral("box at %1..%2 of a %3 high window; focus on %4")
                                .arg(box->mapTo(w.window.get(), QPoint(0, 0)).y())
                                .arg(box->mapTo(w.window.get(), QPoint(0, box->height())).y())
                                .arg(w.window->height())
                                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "nothing")));
    if (press.isEmpty()) return;
    // Enter again: the way back the person now sees, not a second request.
    QTest::keyClick(keys, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::agent(); }));
    QCOMPARE(w.server.countOf("POST", registerPath), 1);
  }

  void backAndRegisterAnother() {
    RegisterWorld w;
    w.server.onJson("POST", registerPath, 201, registered(QJsonValue::Null, QJsonValue::Null));
    w.openRouted();
    QVERIFY(w.screen);
    w.toDetails();
    auto* back = w.find<QWidget>("agentRegisterEntityBack");
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(w.screen->step(), Step::otp);
    QTest::keyClick(w.codeInput(), Qt::Key_Backspace);  // the code typed before is there
    w.typeCode("0");
    QVERIFY(w.reaches(Step::details));
    w.fillDetails();
    w.pickType("other");
    w.press("agentRegisterButton");
    QCOMPARE(w.field("agentBusinessTypeOtherField")->error(), QString("Required"));
    w.type("agentBusinessTypeOtherField", " Fundi ");
    w.pickRegion("arusha");
    QTest::keyClick(w.edit("agentConfirmPasswordField"), Qt::Key_Return);
    QVERIFY(w.reaches(Step::done));
    QCOMPARE(w.registerBody().value("business_type_other").toString(), QString("Fundi"));
    QCOMPARE(w.find<QLabel>("agentResultContact")->text(), QString("—"));

    // "Register another": an empty contact step on the phone; the next one needs a new code.
    w.press("agentRegisterAnotherButton");
    QCOMPARE(w.screen->step(), Step::channel);
    QCOMPARE(w.screen->channel(), AgentRegisterEntityScreen::Channel::phone);
    QVERIFY(w.screen->destination().isEmpty());
    for (const char* name : {"agentRegisterPhoneField", "agentRegisterEmailField", "agentBusinessNameField",
                             "agentOwnerNameField", "agentOtherContactField", "agentOwnerPasswordField",
                             "agentConfirmPasswordField", "agentBusinessTypeOtherField"})
      QVERIFY2(w.edit(name)->text().isEmpty(), name);
    w.toDetails("0754111222");
    QCOMPARE(w.server.countOf("POST", phoneOtp), 2);

    // Back twice from the code step closes the screen.
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
  }
};

ZORVEK_TEST(AgentRegisterScreenTest);
#include "test_agent_register_screen.moc"
