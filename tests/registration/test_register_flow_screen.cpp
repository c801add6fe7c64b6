#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <chrono>

#include "app/app_routes.h"
#include "l10n/app_localizations.h"
#include "platform/crash_reporter.h"
#include "providers/auth_provider.h"
#include "providers/locale_provider.h"
#include "providers/registration_flow_provider.h"
#include "router/routes.h"
#include "screens/registration/business_step.h"
#include "screens/registration/contact_step.h"
#include "screens/registration/otp_step.h"
#include "screens/registration/owner_step.h"
#include "screens/registration/register_flow_screen.h"
#include "screens/registration/registration_inputs.h"
#include "support/await_task.h"
#include "support/crash_endpoint.h"
#include "support/log_capture.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/registration/option_dropdown.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/step_progress_indicator.h"

using namespace std::chrono_literals;

namespace {

const QString requestOtpPath = QStringLiteral("/api/v1/auth/register/request-otp");
const QString registerPath = QStringLiteral("/api/v1/auth/register");
const QString demoCode = QString::fromLatin1(DemoStore::registrationCode);

// The wizard pushed over a blank home, on the demo server.
struct Wizard {
  ScreenWorld w{AppWorld::Options{.demoRoutes = true}};
  RegisterFlowScreen* screen = nullptr;

  explicit Wizard(bool swahili = false) {
    ProviderContainer* c = w.container.get();
    w.showRouter({{QStringLiteral("/register"), [c](const RouteState&) -> QWidget* { return new RegisterFlowScreen(*c); }},
                  {QStringLiteral("/login"), [](const RouteState&) -> QWidget* { return new QWidget; }}},
                 1300, swahili);
    screen = w.push<RegisterFlowScreen>(QStringLiteral("/register"));
  }
  RegistrationFlowNotifier& flow() { return w.container->read(registrationFlowProvider); }
  const RegistrationFlowState& state() { return flow().state(); }
  template <class T = QWidget>
  T* find(const QString& name) {
    return w.find<T>(name);
  }
  QLineEdit* edit(const QString& name) {
    auto* field = find<FormField>(name);
    return field ? field->lineEdit() : find<QLineEdit>(name);
  }
  // The error under the form field whose input is named `name`.
  QString errorOf(const QString& name) {
    for (QWidget* w = find(name); w; w = w->parentWidget())
      if (auto* field = qobject_cast<FormField*>(w)) return field->error();
    return QStringLiteral("<no field %1>").arg(name);
  }
  void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  // A code sent to a new number and checked, the business described: the owner step is next.
  void verifiedWithBusiness() {
    flow().setPhone(QStringLiteral("0787 654 321"));
    QVERIFY(awaitTask(flow().requestOtp()));
    QVERIFY(awaitTask(flow().verifyOtp(demoCode)));
    flow().setBusiness(QStringLiteral("Duka la Neema"), QStringLiteral("retail_shop"), std::nullopt,
                       QStringLiteral("arusha"));
  }
  // Fills the owner step so that only the terms are missing.
  void fillOwner(const QString& password) {
    QTest::keyClicks(edit("ownerNameField"), "Neema Mushi");
    QTest::keyClicks(edit("ownerPasswordField"), password);
    QTest::keyClicks(edit("ownerConfirmField"), password);
    screen->findChild<OwnerStep*>()->pickReferral(QStringLiteral("friend_family"));
  }
};

// The wizard on the app's own sign-up and sign-in routes in a window `width` × `height`, at the
// owner step filled in with the terms accepted: one press creates the account.
RegisterFlowScreen* readyToCreate(ScreenWorld& w, int width, bool swahili, int height = 900) {
  std::vector<RouteDefinition> routes;
  for (RouteDefinition& route : AppRoutes::routeTable(*w.container))
    if (route.path == Routes::registerBusiness() || route.path == Routes::login()) routes.push_back(std::move(route));
  w.showRouter(std::move(routes), width, swahili);
  w.window->resize(width, height);
  auto* screen = w.push<RegisterFlowScreen>(Routes::registerBusiness());
  if (!screen) return nullptr;
  RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);
  flow.setPhone(QStringLiteral("0787 654 321"));
  if (!awaitTask(flow.requestOtp()) || !awaitTask(flow.verifyOtp(demoCode))) return nullptr;
  flow.setBusiness(QStringLiteral("Duka la Neema"), QStringLiteral("retail_shop"), std::nullopt,
                   QStringLiteral("arusha"));
  screen->goTo(FlowStep::owner);
  QTest::keyClicks(w.find<QLineEdit>("ownerNameField"), "Neema Mushi");
  QTest::keyClicks(w.find<QLineEdit>("ownerPasswordField"), "siri-1234");
  QTest::keyClicks(w.find<QLineEdit>("ownerConfirmField"), "siri-1234");
  screen->findChild<OwnerStep*>()->pickReferral(QStringLiteral("friend_family"));
  w.find<QCheckBox>("termsCheck")->setChecked(true);
  return screen;
}

// Why `widget` is not shown whole inside `top` (empty when it is): squeezed below the height it
// asks for at its width, or cut off by one of its parents.
QString squeezedOrCut(const QWidget* widget, const QWidget* top) {
  const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
  if (widget->height() < wanted)
    return QStringLiteral("%1 is %2 high, asks for %3").arg(widget->objectName()).arg(widget->height()).arg(wanted);
  for (const QWidget* w = widget; w != top && w->parentWidget(); w = w->parentWidget())
    if (!w->parentWidget()->rect().contains(w->geometry()))
      return QStringLiteral("%1 is cut off by %2").arg(widget->objectName(), w->parentWidget()->objectName());
  return {};
}

// The owner of a business registered earlier with `phone`, as the demo server keeps one.
void takeNumber(QJsonObject& demoData, const QString& phone) {
  QJsonArray users = demoData.value("users").toArray();
  users.append(QJsonObject{{"id", "owner-earlier"},
                           {"name", "Neema Mushi"},
                           {"phone_number", phone},
                           {"role", "owner"},
                           {"password", "siri-1234"},
                           {"tenant_id", "tenant-earlier"},
                           {"is_active", true}});
  demoData["users"] = users;
}

RegistrationFlowState withError(const QString& code, qint64 retryAfter) {
  RegistrationFlowState s;
  s.errorMessage = QStringLiteral("Server says no");
  if (!code.isEmpty()) s.errorCode = code;
  if (retryAfter >= 0) s.errorRetryAfter = retryAfter;
  return s;
}

}  // namespace

class RegisterFlowScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // The texts of the known error codes in both languages; any other code shows the message.
  void localizedErrors_data() {
    QTest::addColumn<bool>("codeStep");  // the code step, else the contact step
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("retryAfter");  // -1: none
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("swahili");
    for (bool codeStep : {false, true}) {
      const char* tag = codeStep ? "code step: " : "contact step: ";
      auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(QString(tag) + name)) << codeStep; };
      row("invalid_phone") << "invalid_phone" << qint64(-1) << "Enter a valid Tanzanian mobile number."
                           << "Ingiza namba ya simu sahihi ya Tanzania.";
      row("invalid_email") << "invalid_email" << qint64(-1) << "Enter a valid email address"
                           << "Ingiza barua pepe sahihi";
      row("rate_limited 45") << "rate_limited" << qint64(45) << "Please wait 45s before trying again."
                             << "Subiri sekunde 45 kabla ya kujaribu tena.";
      row("rate_limited without a wait") << "rate_limited" << qint64(-1) << "Please wait 0s before trying again."
                                         << "Subiri sekunde 0 kabla ya kujaribu tena.";
      row("provider_unavailable") << "provider_unavailable" << qint64(-1)
                                  << "We couldn't send the code. Try email instead, or try again in a moment."
                                  << "Hatuwezi kutuma msimbo sasa. Jaribu barua pepe, au jaribu tena baada ya muda.";
      row("another code") << "weird" << qint64(-1) << "Server says no" << "Server says no";
      row("no code") << "" << qint64(-1) << "Server says no" << "Server says no";
    }
    // Known to the code step only.
    QTest::newRow("code step: invalid_code") << true << "invalid_code" << qint64(-1)
                                             << "That code is wrong. Try again." << "Msimbo huo si sahihi. Jaribu tena.";
    QTest::newRow("code step: code_expired") << true << "code_expired" << qint64(-1)
                                             << "Code expired. Request a new one." << "Msimbo umeisha muda. Omba mpya.";
    QTest::newRow("code step: max_attempts") << true << "max_attempts" << qint64(-1)
                                             << "Too many wrong attempts. Request a new code."
                                             << "Umejaribu mara nyingi. Omba msimbo mpya.";
    QTest::newRow("contact step: invalid_code") << false << "invalid_code" << qint64(-1) << "Server says no"
                                                << "Server says no";
  }
  void localizedErrors() {
    QFETCH(bool, codeStep);
    QFETCH(QString, code);
    QFETCH(qint64, retryAfter);
    QFETCH(QString, english);
    QFETCH(QString, swahili);
    const RegistrationFlowState s = withError(code, retryAfter);
    auto text = [&](const QLocale& locale) {
      const AppLocalizations& l = AppLocalizations::forLocale(locale);
      return codeStep ? OtpStep::localizedError(s, l) : ContactStep::localizedError(s, l);
    };
    QCOMPARE(text(LocaleNotifier::english()), english);
    QCOMPARE(text(LocaleNotifier::swahili()), swahili);
  }

  // What the contact fields keep of an edit: the phone digits only, at most ten; the e-mail
  // address without whitespace; the cursor after the same kept characters.
  void inputFilters_data() {
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");  // the text after the edit
    QTest::addColumn<int>("cursor");     // after the edit
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptCursor");
    QTest::newRow("phone: digit typed") << true << "071" << "0712" << 4 << "0712" << 4;
    QTest::newRow("phone: letter typed mid-text") << true << "0712" << "07a12" << 3 << "0712" << 2;
    // Numbers as people paste them: with the country code they become the digits after "+255".
    QTest::newRow("phone: paste with spaces and +") << true << "" << "+255 712 345 678" << 16 << "712345678" << 9;
    QTest::newRow("phone: paste of 255 and nine digits") << true << "" << "255712345678" << 12 << "712345678" << 9;
    QTest::newRow("phone: paste with separators") << true << "" << "0712-345-678" << 12 << "0712345678" << 10;
    QTest::newRow("phone: paste with spaces") << true << "" << "0712 345 678" << 12 << "0712345678" << 10;
    QTest::newRow("phone: 255 typed on") << true << "2557123456" << "25571234567" << 11 << "25571234567" << 11;
    QTest::newRow("phone: another country's number kept as digits") << true << "" << "+254 712 345 678" << 16
                                                                    << "254712345678" << 12;
    QTest::newRow("phone: eleventh digit refused") << true << "0712345678" << "07123456789" << 11 << "0712345678"
                                                   << 10;
    QTest::newRow("phone: eleventh digit mid-text refused") << true << "0712345678" << "07129345678" << 5
                                                            << "0712345678" << 4;
    QTest::newRow("email: space typed") << false << "asha" << "asha " << 5 << "asha" << 4;
    QTest::newRow("email: pasted with spaces") << false << "" << " asha @duka.co.tz\t" << 18 << "asha@duka.co.tz"
                                               << 15;
    QTest::newRow("email: space mid-text keeps cursor") << false << "asha@duka" << "as ha@duka" << 3
                                                        << "asha@duka" << 2;
  }
  void inputFilters() {
    QFETCH(bool, phone);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QFETCH(int, keptCursor);
    const auto f = phone ? RegistrationInputs::filteredPhone(typed, cursor, before)
                         : RegistrationInputs::filtered(typed, cursor, before, RegistrationInputs::isNotSpace, -1);
    QCOMPARE(f.text, kept);
    QCOMPARE(f.cursor, keptCursor);
  }

  // Typed into the real fields: the filters act on typing and pasting alike.
  void contactFieldsFilterTyping() {
    Wizard z;
    QLineEdit* phone = z.edit("contactPhoneField");
    QTRY_VERIFY(phone->hasFocus());
    QTest::keyClicks(phone, "07a12 345");
    QCOMPARE(phone->text(), QString("0712345"));
    phone->setCursorPosition(3);
    QTest::keyClicks(phone, "x9");
    QCOMPARE(phone->text(), QString("07192345"));
    QCOMPARE(phone->cursorPosition(), 4);
    QTest::keyClicks(phone, "9999");
    QCOMPARE(phone->text(), QString("0719992345"));  // ten digits: the keys past them refused
    QCOMPARE(phone->cursorPosition(), 6);
    phone->clear();
    QTest::keyClicks(phone, "+255 712 345 678");  // typed with its country code
    QCOMPARE(phone->text(), QString("712345678"));
    phone->selectAll();
    phone->insert(QStringLiteral("+255 787 654 321"));  // as a paste inserts it
    QCOMPARE(phone->text(), QString("787654321"));
    z.click("contactSecondaryToggle");
    QLineEdit* email = z.edit("contactEmailField");
    QTest::keyClicks(email, "as ha@du ka.co.tz ");
    QCOMPARE(email->text(), QString("asha@duka.co.tz"));
  }

  // The phone channel with the e-mail field open but blank sends only the number, then the
  // header reads step 2 with the first segment full, the second at 60 % and the rest empty.
  // Esc on the code step goes back to the contact step (the number still there); Esc there
  // leaves the wizard and drops its flow.
  void contactToCodeAndBack() {
    Wizard z;
    QVERIFY(z.screen);
    QCOMPARE(z.find<QLabel>("registerStepLabel")->text(), QString("Step 1 of 4"));
    QVERIFY(z.w.shows("registerFooter"));
    QTest::keyClicks(z.edit("contactPhoneField"), "0787654321");
    z.click("contactSecondaryToggle");
    z.click("contactSendButton");
    QTRY_COMPARE(z.state().step, FlowStep::otp);
    QCOMPARE(z.state().data.phoneE164, std::optional<QString>("+255787654321"));
    QVERIFY(!z.state().data.email);
    const QJsonObject sent = z.w.server.requestsTo("POST", requestOtpPath).back().json().toObject();
    QCOMPARE(sent.keys(), QStringList{"phone_number"});
    QCOMPARE(z.find<QLabel>("registerStepLabel")->text(), QString("Step 2 of 4"));
    QCOMPARE(z.find<StepProgressIndicator>("stepProgress")->fractions(), (QVector<double>{1.0, 0.6, 0.0, 0.0}));
    QVERIFY(!z.w.shows("registerFooter"));
    QCOMPARE(z.find<QLabel>("otpContact")->text(), QString("+255787654321"));
    QTRY_VERIFY(z.find<OtpInput>("otpInput")->field()->hasFocus());

    QTest::keyClick(z.find<OtpInput>("otpInput")->field(), Qt::Key_Escape);
    QTRY_COMPARE(z.state().step, FlowStep::contact);
    QCOMPARE(z.w.router().location(), QString("/register"));
    QCOMPARE(z.edit("contactPhoneField")->text(), QString("787654321"));
    QTRY_VERIFY(z.edit("contactPhoneField")->hasFocus());

    QTest::keyClick(z.edit("contactPhoneField"), Qt::Key_Escape);
    QTRY_COMPARE(z.w.router().location(), QString("/home"));
    QTRY_VERIFY(!z.w.container->isCreated(registrationFlowProvider));
  }

  // An e-mail typed on its channel, then left behind by a switch to the phone, was never checked
  // and is not sent, at the code request nor at sign-up.
  void aHiddenEmailIsNotSent() {
    Wizard z;
    z.click("channelEmail");
    QTest::keyClicks(z.edit("contactEmailField"), "not an address");
    z.click("channelPhone");
    QTest::keyClicks(z.edit("contactPhoneField"), "0787654321");
    z.click("contactSendButton");
    QTRY_COMPARE(z.state().step, FlowStep::otp);
    QVERIFY(!z.state().data.email);
    QCOMPARE(z.w.server.requestsTo("POST", requestOtpPath).back().json().toObject().keys(),
             QStringList{"phone_number"});
  }

  // A refused request shows the banner (with the server's wait); a channel switch removes it.
  void channelSwitchRemovesTheBanner() {
    Wizard z;
    z.w.server.onResponse("POST", requestOtpPath,
                          FakeResponse::json(429, QJsonObject{{"detail", QJsonObject{{"code", "rate_limited"},
                                                                                     {"message", "Slow down"},
                                                                                     {"retry_after", 45}}}}));
    QTest::keyClicks(z.edit("contactPhoneField"), "0787654321");
    QTest::keyClick(z.edit("contactPhoneField"), Qt::Key_Return);
    QTRY_VERIFY(z.w.shows("contactErrorBanner"));
    QCOMPARE(z.find<QLabel>("contactErrorText")->text(), QString("Please wait 45s before trying again."));
    QCOMPARE(z.state().step, FlowStep::contact);
    z.click("channelEmail");
    QVERIFY(!z.w.shows("contactErrorBanner"));
    // The e-mail channel with a blank address sends nothing.
    z.w.server.clearRequests();
    z.click("contactSendButton");
    QCOMPARE(z.errorOf("contactEmailField"), QString("Enter a valid email address"));
    QCOMPARE(z.w.server.countOf("POST", "/api/v1/auth/register/request-otp-email"), 0);
  }

  // A wrong code empties the input, marks the cells and gives the focus back; a keystroke clears
  // both. After the countdown a double click on resend sends one request.
  void codeStep() {
    Wizard z;
    QTest::keyClicks(z.edit("contactPhoneField"), "0787654321");
    z.click("contactSendButton");
    QTRY_COMPARE(z.state().step, FlowStep::otp);
    auto* input = z.find<OtpInput>("otpInput");
    QTest::keyClicks(input->field(), "00000");
    QCoreApplication::processEvents();
    QCOMPARE(z.w.server.countOf("POST", "/api/v1/auth/register/verify-otp"), 0);
    QTest::keyClicks(input->field(), "0");
    QTRY_VERIFY(z.w.shows("otpErrorRow"));
    QCOMPARE(z.find<QLabel>("otpErrorText")->text(), QString("That code is wrong. Try again."));
    QCOMPARE(input->text(), QString());
    QVERIFY(input->hasError());
    QTRY_VERIFY(input->field()->hasFocus());
    QTest::keyClicks(input->field(), "1");
    QVERIFY(!input->hasError());
    QVERIFY(!z.w.shows("otpErrorRow"));

    z.w.server.clearRequests();
    z.w.server.onJson("POST", requestOtpPath, 200, QJsonObject{{"expires_in", 300}, {"resend_in", 60}});
    for (int second = 0; second < 60; ++second) z.w.clock->advance(1s);
    QPushButton* resend = z.find<QPushButton>("otpResendButton");
    QCOMPARE(resend->text(), QString("Resend code"));
    QTest::mouseClick(resend, Qt::LeftButton);
    QTest::mouseClick(resend, Qt::LeftButton);
    QTRY_VERIFY(!z.state().isLoading && resend->isVisible() && resend->text() != QString("Resend code"));
    QCOMPARE(z.w.server.countOf("POST", requestOtpPath), 1);
    QCOMPARE(input->text(), QString());  // a sent code empties the input

    // The right code moves on to the business step.
    QTest::keyClicks(input->field(), demoCode);
    QTRY_COMPARE(z.state().step, FlowStep::business);
    QCOMPARE(z.find<QLabel>("registerStepLabel")->text(), QString("Step 3 of 4"));
  }

  // The business step: the name is trimmed and needs two letters; the pickers' rules come as
  // toasts in order; a description left from "other" is not sent with another type.
  void businessStep() {
    Wizard z(/*swahili=*/true);
    z.screen->goTo(FlowStep::business);
    auto* step = z.screen->findChild<BusinessStep*>();
    QLineEdit* name = z.edit("businessNameField");
    QTest::keyClicks(name, " a ");
    z.click("businessContinueButton");
    QCOMPARE(z.errorOf("businessNameField"), QString("Ingiza jina la biashara yako"));
    QVERIFY(z.w.toasts.shown.isEmpty());
    name->clear();
    QTest::keyClicks(name, " ab ");
    QVERIFY(z.errorOf("businessNameField").isEmpty());  // checked again as typed
    z.click("businessContinueButton");
    QCOMPARE(z.w.toasts.shown, QStringList{"error: Tafadhali chagua aina ya biashara"});

    step->pickType(QStringLiteral("other"));
    QVERIFY(z.w.shows("businessTypeOtherField"));
    z.click("businessContinueButton");
    QCOMPARE(z.w.toasts.last(), QString("error: Tafadhali eleza aina ya biashara"));
    QTest::keyClicks(z.edit("businessTypeOtherField"), "Duka la vitenge");
    step->pickType(QStringLiteral("retail_shop"));
    QVERIFY(!z.w.shows("businessTypeOtherField"));
    z.click("businessContinueButton");
    QCOMPARE(z.w.toasts.last(), QString("error: Tafadhali chagua mkoa"));
    step->pickRegion(QStringLiteral("arusha"));
    z.click("businessContinueButton");
    QTRY_COMPARE(z.state().step, FlowStep::owner);
    QCOMPARE(z.state().data.businessName, std::optional<QString>("ab"));
    QCOMPARE(z.state().data.businessType, std::optional<QString>("retail_shop"));
    QVERIFY(!z.state().data.businessTypeOther);
    QCOMPARE(z.state().data.region, std::optional<QString>("arusha"));
  }

  // The business step's sections stand as far apart as the owner step's fields, whether the type
  // opens its description or not, and each heading stands over its input as the owner's question
  // stands over its picker.
  void businessStepGapsMatchTheOwnerStep_data() {
    QTest::addColumn<QString>("type");
    QTest::newRow("a type") << "retail_shop";
    QTest::newRow("other, described") << "other";
  }
  void businessStepGapsMatchTheOwnerStep() {
    QFETCH(QString, type);
    Wizard z;
    z.verifiedWithBusiness();
    z.flow().setBusiness(QStringLiteral("Duka la Neema"), type,
                         type == "other" ? std::optional<QString>("Vitenge") : std::nullopt, QStringLiteral("arusha"));
    // Where `name` stands in the wizard, once laid out.
    auto box = [&z](const QString& name) {
      QWidget* widget = z.find(name);
      return widget && widget->isVisible() && widget->height() > 0
                 ? QRect(widget->mapTo(z.screen, QPoint()), widget->size())
                 : QRect();
    };
    z.screen->goTo(FlowStep::owner);
    QTRY_VERIFY_WITH_TIMEOUT(box("ownerPasswordField").isValid() && box("referralQuestion").isValid(), 30000);
    const int fieldGap = box("ownerPasswordField").top() - box("ownerNameField").bottom();
    const int headingGap = box("referralSourceDropdown").top() - box("referralQuestion").bottom();

    z.screen->goTo(FlowStep::business);
    const QString typeEnd = type == "other" ? "businessTypeOtherField" : "businessTypeDropdown";
    QTRY_VERIFY_WITH_TIMEOUT(box(typeEnd).isValid() && box("regionHeading").isValid(), 30000);
    QCOMPARE(box("businessTypeHeading").top() - box("businessNameField").bottom(), fieldGap);
    QCOMPARE(box("regionHeading").top() - box(typeEnd).bottom(), fieldGap);
    QCOMPARE(box("businessNameField").top() - box("businessNameHeading").bottom(), headingGap);
    QCOMPARE(box("businessTypeDropdown").top() - box("businessTypeHeading").bottom(), headingGap);
    QCOMPARE(box("regionDropdown").top() - box("regionHeading").bottom(), headingGap);
  }

  // The owner step: password rules (six spaces pass), the confirmation checked live after the
  // first press, the terms toast without a request, a refused registration that keeps the fields
  // and lets the button work again, Esc ignored while the registration runs, and home at the end.
  void ownerStep() {
    Wizard z;
    z.verifiedWithBusiness();
    z.screen->goTo(FlowStep::owner);
    QTest::keyClicks(z.edit("ownerPasswordField"), "12345");
    z.click("createAccountButton");
    QCOMPARE(z.errorOf("ownerPasswordField"), QString("Password must be at least 6 characters"));
    QCOMPARE(z.errorOf("ownerConfirmField"), QString("Please confirm your password"));
    z.edit("ownerPasswordField")->clear();
    z.fillOwner(QStringLiteral("      "));
    QVERIFY(z.errorOf("ownerPasswordField").isEmpty());
    QTest::keyClicks(z.edit("ownerPasswordField"), "x");
    QCOMPARE(z.errorOf("ownerConfirmField"), QString("Passwords do not match"));
    QTest::keyClick(z.edit("ownerPasswordField"), Qt::Key_Backspace);
    QVERIFY(z.errorOf("ownerConfirmField").isEmpty());

    z.click("createAccountButton");
    QCOMPARE(z.w.toasts.last(), QString("error: Please accept the terms to continue"));
    QCOMPARE(z.w.server.countOf("POST", registerPath), 0);

    z.find<QCheckBox>("termsCheck")->setChecked(true);
    z.w.server.onJson("POST", registerPath, 400, QJsonObject{{"detail", "Region not served yet"}});
    z.click("createAccountButton");
    QTRY_VERIFY(z.w.shows("ownerErrorBox"));
    QCOMPARE(z.find<QLabel>("ownerErrorText")->text(), QString("Region not served yet"));
    QVERIFY(!z.w.shows("ownerSignInButton"));
    QCOMPARE(z.edit("ownerNameField")->text(), QString("Neema Mushi"));
    QCOMPARE(z.edit("ownerPasswordField")->text(), QString("      "));
    auto* create = z.find<BusyButton>("createAccountButton");
    QVERIFY(create->isEnabled() && !create->isBusy());

    // Hanging: neither the back keys nor the arrow leave, and the sign-up still ends at home.
    FakeResponse hanging = FakeResponse::json(400, QJsonObject{{"detail", "Region not served yet"}});
    hanging.hang = true;
    z.w.server.onResponse("POST", registerPath, hanging);
    z.click("createAccountButton");
    QTRY_COMPARE(z.w.server.countOf("POST", registerPath), 2);  // the server holds it
    QVERIFY(z.state().isLoading);
    QTest::keyClick(z.edit("ownerNameField"), Qt::Key_Escape);
    QTest::keyClick(z.edit("ownerNameField"), Qt::Key_Left, Qt::AltModifier);
    z.click("registerBack");
    QCoreApplication::processEvents();
    QCOMPARE(z.state().step, FlowStep::owner);
    QCOMPARE(z.w.router().location(), QString("/register"));
    z.w.server.clearRoutes();
    installDemoRoutes(z.w.server, z.w.demo);
    z.w.server.releaseHangs();
    QTRY_VERIFY(!z.state().isLoading);
    QCOMPARE(z.find<QLabel>("ownerErrorText")->text(), QString("Region not served yet"));

    // The demo server takes it now.
    z.click("createAccountButton");
    QTRY_COMPARE(z.w.router().location(), QString("/home"));
    QVERIFY(z.w.container->read(authProvider).state().isAuthenticated);
  }

  // The referral question is marked required as other required captions are; sent without an
  // answer, its field is outlined in the error colour beside the toast, until one is picked.
  void referralMarkedRequired_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("toast");
    QTest::newRow("English") << false << "How did you hear about Zorvek? *"
                             << "error: Please tell us how you heard about us";
    QTest::newRow("Swahili") << true << "Ulisikiaje kuhusu Zorvek? *" << "error: Tafadhali tuambie ulivyotusikia";
  }
  void referralMarkedRequired() {
    QFETCH(bool, swahili);
    Wizard z(swahili);
    z.verifiedWithBusiness();
    z.screen->goTo(FlowStep::owner);
    QTEST(z.find<QLabel>("referralQuestion")->text(), "question");
    QTest::keyClicks(z.edit("ownerNameField"), "Neema Mushi");
    QTest::keyClicks(z.edit("ownerPasswordField"), "siri-1234");
    QTest::keyClicks(z.edit("ownerConfirmField"), "siri-1234");
    auto* picker = z.find<OptionDropdown>("referralSourceDropdown");
    QVERIFY(picker);
    // The colour of the box's left edge, half way down.
    const auto edge = [picker] { return picker->grab().toImage().pixelColor(0, picker->height() / 2); };
    const QColor error = colors(picker).error;
    QVERIFY(edge() != error);
    z.click("createAccountButton");
    QTEST(z.w.toasts.last(), "toast");
    QCOMPARE(z.w.server.countOf("POST", registerPath), 0);
    QVERIFY(picker->hasError());
    QCOMPARE(edge(), error);
    z.screen->findChild<OwnerStep*>()->pickReferral(QStringLiteral("friend_family"));
    QVERIFY(!picker->hasError());
    QVERIFY(edge() != error);
    // Focused, it shows the fields' ring, nothing like the error's red.
    QVERIFY(QTest::qWaitForWindowActive(picker->window()));
    picker->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return picker->hasFocus(); }));
    const QColor focused = edge();
    QVERIFY2(std::abs(focused.red() - error.red()) + std::abs(focused.green() - error.green()) +
                     std::abs(focused.blue() - error.blue()) > 90,
             qPrintable(focused.name()));
  }

  // A sign-up that may have gone through already. Pressed again on the owner step after its answer
  // was lost: a server that replays the first answer takes it home signed in; one that refuses the
  // spent verification gets the step to say the business may already exist. So does a second
  // sign-up of a number whose first one went through while its window was closed: the server
  // refuses the number as taken (409). The step's button opens sign-in (the app's own route) with
  // the number filled in: in the form beside the picture on a wide window, in the sheet on a
  // narrow one.
  void signUpThatMayHaveGoneThrough_data() {
    QTest::addColumn<bool>("registeredBefore");  // the number has an account before the first press
    QTest::addColumn<bool>("dedup");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    const QString english =
        QStringLiteral("Your business may already be registered. Sign in with this number or e-mail.");
    const QString swahili =
        QStringLiteral("Biashara yako huenda tayari imesajiliwa. Ingia kwa namba au barua pepe hii.");
    QTest::newRow("lost answer, server replays the first answer") << false << true << false << 1300 << "";
    QTest::newRow("lost answer, spent verification, wide") << false << false << false << 1300 << english;
    QTest::newRow("lost answer, spent verification, narrow, Swahili") << false << false << true << 600 << swahili;
    QTest::newRow("number taken, wide") << true << false << false << 1300 << english;
    QTest::newRow("number taken, narrow, Swahili") << true << false << true << 600 << swahili;
  }
  void signUpThatMayHaveGoneThrough() {
    QFETCH(bool, registeredBefore);
    QFETCH(bool, dedup);
    QFETCH(bool, swahili);
    QFETCH(int, width);
    QFETCH(QString, text);
    ScreenWorld w(AppWorld::Options{.demoRoutes = true});
    w.server.setIdempotencyDedup(dedup);
    if (registeredBefore) w.demo.with([](QJsonObject& d) { takeNumber(d, QStringLiteral("+255787654321")); });
    QVERIFY(readyToCreate(w, width, swahili));
    RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);

    if (!registeredBefore) {
      w.server.setLoseAnswersTo("POST", registerPath, true);
      QTest::mouseClick(w.find<QPushButton>("createAccountButton"), Qt::LeftButton);
      QTRY_VERIFY(w.shows("ownerErrorBox") && !flow.state().isLoading);
      QVERIFY(!w.shows("ownerSignInButton"));
      w.server.setLoseAnswersTo("POST", registerPath, false);
    }
    QTest::mouseClick(w.find<QPushButton>("createAccountButton"), Qt::LeftButton);

    if (dedup) {
      QTRY_COMPARE(w.router().location(), Routes::home());
      QVERIFY(w.container->read(authProvider).state().isAuthenticated);
      return;
    }
    QTRY_VERIFY(w.shows("ownerSignInButton"));
    QCOMPARE(w.find<QLabel>("ownerErrorText")->text(), text);
    QCOMPARE(w.find<QPushButton>("ownerSignInButton")->text(), QString(swahili ? "Ingia" : "Sign in"));
    QVERIFY(!w.container->read(authProvider).state().isAuthenticated);
    QTest::mouseClick(w.find<QPushButton>("ownerSignInButton"), Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), Routes::login());
    QTRY_VERIFY(!w.container->isCreated(registrationFlowProvider));
    const char* formName = width >= 1024 ? "loginFormEmbedded" : "loginFormSheet";
    QTRY_VERIFY(w.shows(formName));
    QWidget* form = w.find<QWidget>(formName);
    QCOMPARE(form->findChild<QLineEdit*>("identifierField")->text(), QString("+255787654321"));
    QTRY_VERIFY(form->findChild<QLineEdit*>("passwordField")->hasFocus());
  }

  // The owner step grows with its error, the lost answer's and then, after a press again, the
  // "may already be registered" text with its button: nothing is squeezed or cut off, the page
  // scrolls to each part on a low window, and the keyboard reaches the sign-in button.
  void ownerStepErrorsTakeTheirRoom_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("swahili");
    QTest::newRow("800x600") << 800 << 600 << false;
    QTest::newRow("800x600 Swahili") << 800 << 600 << true;
    QTest::newRow("1300x800") << 1300 << 800 << false;
    QTest::newRow("1300x800 Swahili") << 1300 << 800 << true;
  }
  void ownerStepErrorsTakeTheirRoom() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, swahili);
    ScreenWorld w(AppWorld::Options{.demoRoutes = true});
    RegisterFlowScreen* screen = readyToCreate(w, width, swahili, height);
    QVERIFY(screen);
    RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);
    QScrollArea* scroll = screen->scrollArea();
    auto checkWhole = [&](const QStringList& names) {
      QCoreApplication::processEvents();
      for (const QString& name : names) {
        QWidget* widget = w.find(name);
        QVERIFY2(widget && widget->isVisibleTo(w.window.get()), qPrintable(name));
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
          if (auto* field = qobject_cast<FormField*>(up)) widget = field;
        // A size hint climbs the parents one posted layout request at a time.
        QTRY_VERIFY2(squeezedOrCut(widget, scroll->widget()).isEmpty(),
                     qPrintable(squeezedOrCut(widget, scroll->widget())));
        scroll->ensureWidgetVisible(widget, 0, 0);
        const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(name + " cannot be scrolled into view"));
      }
    };
    const QStringList form{"ownerNameField", "ownerPasswordField", "ownerConfirmField", "termsSentence",
                           "createAccountButton"};

    w.server.setLoseAnswersTo("POST", registerPath, true);
    QTest::mouseClick(w.find<QPushButton>("createAccountButton"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("ownerErrorBox") && !flow.state().isLoading);
    checkWhole(form + QStringList{"ownerErrorText"});
    if (QTest::currentTestFailed()) return;

    w.server.setLoseAnswersTo("POST", registerPath, false);
    QTest::mouseClick(w.find<QPushButton>("createAccountButton"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("ownerSignInButton") && !flow.state().isLoading);
    checkWhole(form + QStringList{"ownerErrorText", "ownerSignInButton"});
    if (QTest::currentTestFailed()) return;

    // Shift+Tab from the main button reaches the sign-in button, scrolled into view.
    auto* create = w.find<QPushButton>("createAccountButton");
    create->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(create, Qt::Key_Backtab);
    auto* signIn = w.find<QPushButton>("ownerSignInButton");
    QTRY_VERIFY(signIn->hasFocus());
    const QRect shown(signIn->mapTo(scroll->viewport(), QPoint(0, 0)), signIn->size());
    QVERIFY(scroll->viewport()->rect().contains(shown));
  }

  // The answer to "Create account" opens above the button, which it pushes down: on a low window
  // the page brings it into the window whole, and the keyboard onto its sign-in button, so Enter
  // pressed again signs in rather than asking again unseen. Pressed as a person does: Enter with
  // the keyboard on the button (sent to the window, which hands it to the focused widget), or
  // the mouse.
  void ownerAnswerOpensInView_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<bool>("enter");
    QTest::newRow("800x600, Enter") << 800 << 600 << false << true;
    QTest::newRow("800x600 Swahili, Enter") << 800 << 600 << true << true;
    QTest::newRow("800x600, mouse") << 800 << 600 << false << false;
    QTest::newRow("1300x800, Enter") << 1300 << 800 << false << true;
  }
  void ownerAnswerOpensInView() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, swahili);
    QFETCH(bool, enter);
    // Drawn as the app draws it (without its style sheet the page fits 800x600 unscrolled), and
    // with the app's keys: Enter presses the focused button (a push button outside a dialog
    // ignores it), and a click does not put the keyboard on a button.
    applyAppTheme(AppTheme::lightTheme());
    ScreenWorld w(AppWorld::Options{.demoRoutes = true});
    w.demo.with([](QJsonObject& d) { takeNumber(d, QStringLiteral("+255787654321")); });
    RegisterFlowScreen* screen = readyToCreate(w, width, swahili, height);
    QVERIFY(screen);
    RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);
    QScrollArea* scroll = screen->scrollArea();
    auto* create = w.find<QPushButton>("createAccountButton");
    // The step on screen: its first field has taken the keyboard, as it does once shown.
    QTRY_VERIFY(w.find<QLineEdit>("ownerNameField")->hasFocus());
    if (enter) {
      create->setFocus(Qt::TabFocusReason);
      QTRY_COMPARE(QApplication::focusWidget(), create);
    }
    // The button at the window's foot, as a person scrolled down to it finds it.
    scroll->verticalScrollBar()->setValue(0);
    scroll->ensureWidgetVisible(create, 0, 0);
    QWindow* keys = w.window->windowHandle();
    if (enter)
      QTest::keyClick(keys, Qt::Key_Return);
    else
      QTest::mouseClick(create, Qt::LeftButton);

    QTRY_VERIFY(w.shows("ownerSignInButton") && !flow.state().isLoading);
    QCOMPARE(w.server.countOf("POST", registerPath), 1);
    auto* box = w.find("ownerErrorBox");
    auto* signIn = w.find<QPushButton>("ownerSignInButton");
    // Whole inside the page's view, and the view inside the window.
    const auto seen = [&] {
      const QRect shown(box->mapTo(w.window.get(), QPoint(0, 0)), box->size());
      const QRect view(scroll->viewport()->mapTo(w.window.get(), QPoint(0, 0)), scroll->viewport()->size());
      return view.contains(shown) && w.window->rect().contains(shown);
    };
    QTRY_VERIFY2(seen() && signIn->hasFocus(),
                 qPrintable(QStringLiteral("box at %1..%2 of a %3 high window; focus on %4")
                                .arg(box->mapTo(w.window.get(), QPoint(0, 0)).y())
                                .arg(box->mapTo(w.window.get(), QPoint(0, box->height())).y())
                                .arg(w.window->height())
                                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "nothing")));
    if (!enter) return;
    // Enter again: the sign-in the person now sees, not a second request.
    QTest::keyClick(keys, Qt::Key_Return);
    QTRY_COMPARE(w.router().location(), Routes::login());
    QCOMPARE(w.server.countOf("POST", registerPath), 1);
  }

  // The whole sign-up through the screens, keyboard only where a person could: it ends at home
  // signed in as the new owner, and neither the code nor the password reaches a log line or a
  // crash report (one is sent at the end, with everything gathered along the way).
  void wholeSignUpKeepsSecretsOut() {
    const QString password = QStringLiteral("Siri-7731-neema");
    Wizard z;
    CrashEndpoint crashes(z.w.server);
    LogCapture capture;
    QTest::keyClicks(z.edit("contactPhoneField"), "0787654321");
    QTest::keyClick(z.edit("contactPhoneField"), Qt::Key_Return);
    QTRY_COMPARE(z.state().step, FlowStep::otp);
    QTest::keyClicks(z.find<OtpInput>("otpInput")->field(), demoCode);
    QTRY_COMPARE(z.state().step, FlowStep::business);
    QTest::keyClicks(z.edit("businessNameField"), "Duka la Neema");
    auto* business = z.screen->findChild<BusinessStep*>();
    business->pickType(QStringLiteral("retail_shop"));
    business->pickRegion(QStringLiteral("arusha"));
    z.click("businessContinueButton");
    QTRY_COMPARE(z.state().step, FlowStep::owner);
    z.fillOwner(password);
    z.find<QCheckBox>("termsCheck")->setChecked(true);
    z.click("createAccountButton");
    QTRY_COMPARE(z.w.router().location(), QString("/home"));
    QVERIFY(z.w.container->read(authProvider).state().isAuthenticated);
    QVERIFY(!z.w.container->isCreated(registrationFlowProvider));

    CrashReporter::instance().captureException(std::make_exception_ptr(std::runtime_error("after sign-up")),
                                               QStringLiteral("sign-up test"));
    QTRY_COMPARE(crashes.events().size(), 1);
    const QString logged = capture.all().join('\n');
    const QString reported = QString::fromUtf8(crashes.allBodies());
    for (const QString& secret : {demoCode, password}) {
      QVERIFY2(!logged.contains(secret), qPrintable("a log line holds a secret"));
      QVERIFY2(!reported.contains(secret), qPrintable("a crash report holds a secret"));
    }
  }
};

ZORVEK_TEST(RegisterFlowScreenTest);
#include "test_register_flow_screen.moc"
