/*
 * Drives the agent password-reset screen through its identifier, reset and done steps with
 * simulated typing, clicks and keys, against a fake server that answers both the code request and
 * the reset with 200. ResetWorld builds on ScreenWorld. It registers those answers in its
 * constructor and opens the screen at width 800, in English or Swahili. It also offers name-based
 * helpers to type, press and wait for a step, and open must run before any helper that reads
 * screen. Each test builds its own world, so recorded requests and toasts start empty.
 */
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "router/routes.h"
#include "screens/agent/agent_register_entity_screen.h"
#include "screens/agent/agent_reset_password_screen.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/form_field.h"

namespace {

// Posted to by the two steps; requestsTo and countOf look requests up by method plus this path.
const QString forgotPath = "/api/v1/agents/entities/forgot-password";
const QString resetPath = "/api/v1/agents/entities/reset-password";

// Where the shown step's headline sits in the window and how its text is aligned in it.
struct HeadlinePlace {
  // The -1 defaults mark "no visible headline", so a test can tell a missing headline from one at
  // x 0 by checking left >= 0.
  int left = -1, width = -1, pixelSize = -1;
  Qt::Alignment alignment;
  bool wraps = false;
  // The defaulted equality compares all five fields, so QCOMPARE fails on any difference in place,
  // width, size, alignment or wrapping.
  bool operator==(const HeadlinePlace&) const = default;
};

// Several steps may hold a label with this name, so hidden ones are skipped and the first visible
// one wins. Its left edge is mapped into window coordinates. Only the horizontal alignment bits
// are kept, so a vertical flag cannot break a comparison. With no visible label, the all-default
// value comes back.
HeadlinePlace shownHeadline(QWidget* window) {
  for (auto* label : window->findChildren<QLabel*>("agentStepHeadline"))
    if (label->isVisible())
      return {label->mapTo(window, QPoint()).x(), label->width(), label->font().pixelSize(),
              label->alignment() & Qt::AlignHorizontal_Mask, label->wordWrap()};
  return {};
}

// Found by argument lookup, this lets QCOMPARE print both HeadlinePlace values when they differ;
// the buffer comes from QTest::toString and is handed back to the framework.
char* toString(const HeadlinePlace& p) {
  return QTest::toString(QStringLiteral("x %1, w %2, px %3, align %4, wraps %5")
                             .arg(p.left).arg(p.width).arg(p.pixelSize).arg(int(p.alignment)).arg(p.wraps));
}

struct ResetWorld : ScreenWorld {
  AgentResetPasswordScreen* screen = nullptr;

  // These are defaults: a test that needs a failure registers another answer for the same path
  // afterwards, as failedResetKeepsEverything does, and that later answer is what the screen gets.
  ResetWorld() {
    server.onJson("POST", forgotPath, 200, QJsonObject{{"message", "sent"}});
    server.onJson("POST", resetPath, 200, QJsonObject{{"message", "reset"}});
  }
  AgentResetPasswordScreen* open(bool swahili = false) {
    // Calling open again builds a fresh screen and points screen at it, which
    // refusedInputSendsNothing uses for its Swahili pass.
    screen = show(new AgentResetPasswordScreen(*container), 800, swahili);
    return screen;
  }
  QLineEdit* edit(const QString& name) { return find<QLineEdit>(name); }
  // The FormField that shows the error is the line edit's direct parent; qobject_cast gives null
  // if the parent is any other widget type.
  FormField* field(const QString& name) { return qobject_cast<FormField*>(edit(name)->parentWidget()); }
  void type(const QString& name, const QString& text) {
    // Clearing first makes typing replace earlier text instead of appending. keyClicks then sends
    // one key event per character, so the field's own input handling sees it.
    edit(name)->clear();
    QTest::keyClicks(edit(name), text);
  }
  void press(const QString& button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  bool reaches(AgentResetPasswordScreen::Step step) {
    // waitUntil keeps checking while events run and gives false if the step never comes, which
    // callers turn into a failure with QVERIFY.
    return waitUntil([&] { return screen->step() == step; });
  }
  // Sends a code for the phone number typed and waits for the second step.
  void toStep2(const QString& phone = "0712 345 678") {
    type("agentResetPhoneField", phone);
    press("agentSendResetCodeButton");
    // A QVERIFY failure here returns from this helper only; QTest has recorded the failure, but
    // the calling test keeps running.
    QVERIFY(reaches(AgentResetPasswordScreen::Step::reset));
  }
};

}  // namespace

class AgentResetScreenTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives whether to switch to e-mail mode, the text typed and the identifier expected in
  // the request. For example, phone "0712 345 678" loses its spaces and its leading 0 becomes
  // +255, giving "+255712345678". The e-mail is trimmed and lower-cased.
  void sendsTheNormalisedIdentifier_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("phone in groups") << false << "0712 345 678" << "+255712345678";
    QTest::newRow("e-mail with capitals and spaces") << true << "  Neema@Duka.TZ " << "neema@duka.tz";
  }
  void sendsTheNormalisedIdentifier() {
    QFETCH(bool, email);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    ResetWorld w;
    w.open();
    // The screen opens in phone mode, so only e-mail rows click the mode switch.
    if (email) QTest::mouseClick(w.find<QWidget>("agentResetModeEmail"), Qt::LeftButton);
    w.type(email ? "agentResetEmailField" : "agentResetPhoneField", typed);
    // Return in the field submits, just as the send button does.
    QTest::keyClick(w.edit(email ? "agentResetEmailField" : "agentResetPhoneField"), Qt::Key_Return);
    QVERIFY(w.reaches(AgentResetPasswordScreen::Step::reset));
    QCOMPARE(w.server.requestsTo("POST", forgotPath).at(0).json().toObject().value("identifier").toString(), sent);
    // The "sent to" label ends with the normalised identifier, not with the text as typed.
    QVERIFY(w.find<QLabel>("agentResetSentTo")->text().endsWith(sent));
    // The second step opens on the code.
    QCOMPARE(QApplication::focusWidget(), w.edit("agentResetCodeField"));
  }

  // The first half checks step one in both modes: "0812 345 678" is refused as a mobile number,
  // and an e-mail of spaces only is refused as well.
  void refusedInputSendsNothing() {
    ResetWorld w;
    w.open();
    w.type("agentResetPhoneField", "0812 345 678");
    w.press("agentSendResetCodeButton");
    QCOMPARE(w.field("agentResetPhoneField")->error(), QString("Enter a valid Tanzanian mobile number"));
    QTest::mouseClick(w.find<QWidget>("agentResetModeEmail"), Qt::LeftButton);
    w.type("agentResetEmailField", "   ");
    w.press("agentSendResetCodeButton");
    QCOMPARE(w.field("agentResetEmailField")->error(), QString("Enter a valid email"));
    // Zero requests proves that neither refused attempt reached the server.
    QCOMPARE(w.server.countOf("POST", forgotPath), 0);

    // The second step's checks, English in Swahili too.
    w.open(/*swahili=*/true);
    w.toStep2();
    // " 123 " is refused as a code, and "12345" is five characters, one short of the six required.
    w.type("agentResetCodeField", " 123 ");
    w.type("agentResetNewPasswordField", "12345");
    w.type("agentResetConfirmPasswordField", "12345");
    w.press("agentResetPasswordButton");
    QCOMPARE(w.field("agentResetCodeField")->error(), QString("Enter the code"));
    QCOMPARE(w.field("agentResetNewPasswordField")->error(), QString("At least 6 characters"));
    w.type("agentResetNewPasswordField", "secret1");
    // The trailing space on the confirmation alone makes the two differ, so the passwords are
    // compared as typed, untrimmed.
    w.type("agentResetConfirmPasswordField", "secret1 ");
    w.press("agentResetPasswordButton");
    QCOMPARE(w.field("agentResetConfirmPasswordField")->error(), QString("Passwords do not match"));
    QCOMPARE(w.server.countOf("POST", resetPath), 0);
  }

  // The code's spaces are trimmed, but the passwords go out with theirs. The body is compared byte
  // for byte, so key order and JSON layout count too. The identifier is the one normalised in step
  // one.
  void resetSendsTheTrimmedCodeAndPasswordsAsTyped() {
    ResetWorld w;
    w.open();
    w.toStep2();
    w.type("agentResetCodeField", " 1234 ");
    w.type("agentResetNewPasswordField", " pass 1");
    w.type("agentResetConfirmPasswordField", " pass 1");
    QTest::keyClick(w.edit("agentResetConfirmPasswordField"), Qt::Key_Return);
    QVERIFY(w.reaches(AgentResetPasswordScreen::Step::done));
    QCOMPARE(w.server.requestsTo("POST", resetPath).at(0).body,
             QByteArray(R"({"identifier":"+255712345678","otp":"1234","new_password":" pass 1",)"
                        R"("confirm_password":" pass 1"})"));
    // Done for good: the code and the passwords no longer stand in the hidden fields.
    for (const char* name : {"agentResetCodeField", "agentResetNewPasswordField", "agentResetConfirmPasswordField"})
      QVERIFY2(w.edit(name)->text().isEmpty(), name);

    // "Reset another" empties all five fields and starts over on the phone.
    QTest::mouseClick(w.find<QWidget>("agentResetModeEmail"), Qt::LeftButton);
    w.press("agentResetAnotherButton");
    QCOMPARE(w.screen->step(), AgentResetPasswordScreen::Step::identifier);
    QCOMPARE(w.screen->mode(), AgentResetPasswordScreen::IdentifierMode::phone);
    QVERIFY(w.screen->identifier().isEmpty());
    for (const char* name : {"agentResetPhoneField", "agentResetEmailField", "agentResetCodeField",
                             "agentResetNewPasswordField", "agentResetConfirmPasswordField"})
      QVERIFY2(w.edit(name)->text().isEmpty(), name);
    QVERIFY(w.shows("agentResetPhoneField"));
  }

  // A 400 carrying a detail shows up as one toast, "error: " plus the detail. The screen stays on
  // the reset step with the typed values and an enabled button, so the user can retry.
  void failedResetKeepsEverything() {
    ResetWorld w;
    w.server.onResponse("POST", resetPath, FakeResponse::json(400, QJsonObject{{"detail", "Invalid or expired reset code"}}));
    w.open();
    w.toStep2();
    w.type("agentResetCodeField", "9999");
    w.type("agentResetNewPasswordField", "secret1");
    w.type("agentResetConfirmPasswordField", "secret1");
    w.press("agentResetPasswordButton");
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QString("error: Invalid or expired reset code"));
    QCOMPARE(w.screen->step(), AgentResetPasswordScreen::Step::reset);
    QCOMPARE(w.edit("agentResetCodeField")->text(), QString("9999"));
    QCOMPARE(w.edit("agentResetConfirmPasswordField")->text(), QString("secret1"));
    QVERIFY(w.find<QPushButton>("agentResetPasswordButton")->isEnabled());
  }

  // Opening the screen through the router lets Back and Esc be checked against navigation. The
  // unspaced number shows that "0712345678" normalises to the same identifier as the grouped form.
  void backStepsThenCloses() {
    ResetWorld w;
    w.showRouter({{Routes::agentResetPassword(),
                   [&w](const RouteState&) -> QWidget* { return new AgentResetPasswordScreen(*w.container); }}},
                 800);
    w.screen = w.push<AgentResetPasswordScreen>(Routes::agentResetPassword());
    QVERIFY(w.screen);
    w.toStep2("0712345678");
    // On step two the arrow returns to step one, which keeps the typed phone and its normalised
    // identifier.
    QTest::mouseClick(w.find<QWidget>("agentResetPasswordBack"), Qt::LeftButton);
    QCOMPARE(w.screen->step(), AgentResetPasswordScreen::Step::identifier);
    QCOMPARE(w.edit("agentResetPhoneField")->text(), QString("0712345678"));
    QCOMPARE(w.screen->identifier(), QString("+255712345678"));
    // Sending again asks for a new code.
    w.press("agentSendResetCodeButton");
    QVERIFY(w.reaches(AgentResetPasswordScreen::Step::reset));
    // Two requests: one from toStep2, one from the press above.
    QCOMPARE(w.server.countOf("POST", forgotPath), 2);
    // Esc steps back inside the screen first, as the arrow does; the arrow then closes it.
    QTest::keyClick(w.router().navigator(), Qt::Key_Escape);
    QCOMPARE(w.screen->step(), AgentResetPasswordScreen::Step::identifier);
    QCOMPARE(w.router().location(), Routes::agentResetPassword());
    QTest::mouseClick(w.find<QWidget>("agentResetPasswordBack"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
  }

  // Every form step of both agent flows puts its headline in one place and one style: the reset's
  // two steps and the registration's first step alike, at the start of the line.
  void headlinesAlignAlikeAcrossTheFlows() {
    // The identifier step's headline must exist, start the line and wrap. The reset step and the
    // registration screen, shown at the same width of 800, must then match it in every field.
    ResetWorld w;
    w.open();
    const HeadlinePlace identifier = shownHeadline(w.window.get());
    QVERIFY(identifier.left >= 0);
    QCOMPARE(identifier.alignment, Qt::Alignment(Qt::AlignLeft));
    QVERIFY(identifier.wraps);
    w.toStep2();
    QCOMPARE(shownHeadline(w.window.get()), identifier);
    w.show(new AgentRegisterEntityScreen(*w.container), 800);
    QCOMPARE(shownHeadline(w.window.get()), identifier);
  }
};

ZORVEK_TEST(AgentResetScreenTest);
#include "test_agent_reset_screen.moc"
