/*
 * Qt tests drive the registration wizard's notifier against a fake server and check what it sends
 * and what state it keeps. The first class scripts each answer per test. The second runs against
 * the demo sign-up routes backed by a demo store. Every test builds an AppWorld, reads the
 * notifier from its container, sets contact, business and owner fields, then awaits requestOtp,
 * verifyOtp or submit. It then checks the notifier's state, the request bodies the server recorded
 * and the auth provider's state. Tests that end signed in wait for the first sync pass before the
 * world is destroyed.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "providers/auth_provider.h"
#include "providers/registration_flow_provider.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/demo/demo_store.h"
#include "support/test_registry.h"
#include "support/stored_session.h"
#include "sync/sync_engine.h"

namespace {

// Endpoint paths the flow posts to; tests script answers by path and read back the recorded bodies
// with the same constant.
const QString requestOtpPath = QStringLiteral("/api/v1/auth/register/request-otp");
const QString requestEmailOtpPath = QStringLiteral("/api/v1/auth/register/request-otp-email");
const QString verifyOtpPath = QStringLiteral("/api/v1/auth/register/verify-otp");
const QString registerPath = QStringLiteral("/api/v1/auth/register");

// The sync pass a new session starts has pulled once and ended.
bool passEnded(AppWorld& world) {
  // True once the server has recorded at least one sync pull and the engine is no longer flushing.
  // Both are needed: a pull alone can still be mid-flush when the world is torn down.
  SyncEngine& engine = world.container->read(syncEngineProvider);
  return waitUntil([&] { return world.server.countOf("GET", "/api/v1/sync/pull") >= 1 && !engine.isFlushing(); });
}

// A code-request answer; resend_in is what the flow stores as resendCooldownSeconds (60 here gives
// 60), while expires_in stays fixed at 300.
QJsonObject otpSent(int resendIn) { return QJsonObject{{"expires_in", 300}, {"resend_in", resendIn}}; }

// A sign-in answer for a newly registered owner.
QJsonObject registeredAnswer() {
  // The same branch object serves as both the active branch and the only entry of the branch list,
  // so the signed-in session sees one consistent branch.
  const QJsonObject branch{{"id", "b-new"}, {"tenant_id", "t-new"}, {"name", "Main Branch"}, {"code", "MAI"}};
  return QJsonObject{{"access_token", "access-new"},
                     {"refresh_token", "refresh-new"},
                     {"token_type", "bearer"},
                     {"must_change_password", false},
                     {"tenant", QJsonObject{{"id", "t-new"}, {"name", "Duka la Neema"}, {"subdomain", "neema"}}},
                     {"user", QJsonObject{{"id", "u-new"},
                                          {"name", "Neema Mushi"},
                                          {"role", "owner"},
                                          {"tenant_id", "t-new"},
                                          {"permissions", QJsonArray{}}}},
                     {"active_branch", branch},
                     {"branches", QJsonArray{branch}}};
}

// The fake server scripted per test, a container wired to it, and the flow notifier.
struct Flow {
  AppWorld world;
  // Read from the container on every call, never cached, so after the provider is invalidated
  // flow() and state() reach the fresh notifier with its default state.
  RegistrationFlowNotifier& flow() { return world.container->read(registrationFlowProvider); }
  const RegistrationFlowState& state() { return flow().state(); }
  // Bodies of every POST to the path in the order recorded, so last() is the most recent request
  // and [0] the first.
  QList<QJsonObject> bodiesTo(const QString& path) {
    QList<QJsonObject> bodies;
    for (const auto& r : world.server.requestsTo("POST", path)) bodies << r.json().toObject();
    return bodies;
  }
  // Everything a registration needs, with a verified telephone number.
  void fillAll() {
    // The verify answer is scripted before verifyOtp runs, so the flow gets token tok-1 without
    // any code request. The spaced number "0712 345 678" is stored as +255712345678.
    world.server.onJson("POST", verifyOtpPath, 200, QJsonObject{{"verification_token", "tok-1"}});
    flow().setPhone("0712 345 678");
    // QVERIFY here returns only from fillAll on failure; QTest still records the failure, and the
    // calling test carries on.
    QVERIFY(awaitTask(flow().verifyOtp("123456")));
    flow().setBusiness("Duka la Neema", "retail_shop", std::nullopt, "arusha");
    flow().setOwner("Neema Mushi", "siri-1234", "siri-1234", "friend_family", std::nullopt);
  }
  // Lets the sync pass a sign-in starts end before the world goes.
  void settleSync() { QVERIFY(passEnded(world)); }
};

}  // namespace

class RegistrationFlowTest : public QObject {
  Q_OBJECT
 private slots:
  void contactIsStoredNormalised_data() {
    QTest::addColumn<QString>("phoneBefore");
    QTest::addColumn<QString>("phoneText");
    // An expected phone or email left empty means nothing may be stored, not an empty string.
    QTest::addColumn<QString>("expectedPhone");  // empty: none stored
    QTest::addColumn<QString>("emailText");
    QTest::addColumn<QString>("expectedEmail");
    // Ten digits starting with 0: the 0 is dropped and +255 is prefixed, giving +255712345678.
    QTest::newRow("ten digits from 07") << "" << "0712345678" << "+255712345678" << "" << "";
    // A number starting 022 is not a mobile number; setting it still removes the earlier valid one
    // instead of leaving it in place.
    QTest::newRow("not a mobile number replaces a stored one") << "0712345678" << "0221234567" << "" << "" << "";
    // Whitespace alone counts as empty and clears the stored number.
    QTest::newRow("empty removes a stored number") << "0712345678" << "  " << "" << "" << "";
    QTest::newRow("address in capitals with spaces") << "" << "" << "" << "  Neema@Duka.CO.TZ " << "neema@duka.co.tz";
  }
  void contactIsStoredNormalised() {
    QFETCH(QString, phoneBefore);
    QFETCH(QString, phoneText);
    QFETCH(QString, expectedPhone);
    QFETCH(QString, emailText);
    QFETCH(QString, expectedEmail);
    Flow f;
    // A valid number is stored first in some rows, so those rows prove a later setPhone replaces
    // rather than keeps.
    if (!phoneBefore.isEmpty()) f.flow().setPhone(phoneBefore);
    f.flow().setPhone(phoneText);
    f.flow().setEmail(emailText);
    // Both the value and has_value are compared, because value_or("") alone cannot tell an absent
    // field from a present empty one.
    QCOMPARE(f.state().data.phoneE164.value_or(""), expectedPhone);
    QCOMPARE(f.state().data.phoneE164.has_value(), !expectedPhone.isEmpty());
    QCOMPARE(f.state().data.email.value_or(""), expectedEmail);
    QCOMPARE(f.state().data.email.has_value(), !expectedEmail.isEmpty());
  }

  void codeRequestWithoutContactCallsNothing_data() {
    QTest::addColumn<bool>("email");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("phone") << false << "invalid_phone" << "Enter a valid Tanzanian mobile number";
    QTest::newRow("email") << true << "invalid_email" << "Enter a valid email address";
  }
  void codeRequestWithoutContactCallsNothing() {
    QFETCH(bool, email);
    QFETCH(QString, code);
    QFETCH(QString, message);
    Flow f;
    // "12345" is too short to store, and on the email channel no email is set, so either way the
    // chosen channel has no contact.
    f.flow().setPhone("12345");  // not a mobile number: nothing stored
    if (email) f.flow().setPrimaryChannel(PrimaryChannel::email);
    // The task fails locally with a message specific to the channel.
    QVERIFY(!awaitTask(f.flow().requestOtp()));
    QCOMPARE(f.state().errorCode, std::optional<QString>(code));
    QCOMPARE(f.state().errorMessage, std::optional<QString>(message));
    QVERIFY(!f.state().isLoading);
    // No request at all was recorded, so the contact check runs before anything is sent.
    QVERIFY(f.world.server.requests().empty());
  }

  void channelSwitchClearsOnlyAnotherChannelsError() {
    Flow f;
    // A fresh flow with no contact fails with invalid_phone, which shows the phone channel is the
    // default.
    QVERIFY(!awaitTask(f.flow().requestOtp()));
    // Choosing the channel already chosen leaves the error in place.
    f.flow().setPrimaryChannel(PrimaryChannel::phone);  // the current one
    QCOMPARE(f.state().errorCode, std::optional<QString>("invalid_phone"));
    // Switching to the other channel clears all three error fields at once.
    f.flow().setPrimaryChannel(PrimaryChannel::email);
    QCOMPARE(f.state().primaryChannel, PrimaryChannel::email);
    QVERIFY(!f.state().errorMessage && !f.state().errorCode && !f.state().errorRetryAfter);
  }

  // The last successful request's wait counts, 0 included.
  void resendWaitComesFromTheLastAnswer() {
    Flow f;
    f.flow().setPhone("0712345678");
    f.world.server.onJson("POST", requestOtpPath, 200, otpSent(60));
    QVERIFY(awaitTask(f.flow().requestOtp()));
    QCOMPARE(f.state().resendCooldownSeconds, 60);
    // A second answer of 0 overwrites the earlier 60, so the cooldown is neither kept nor the
    // larger of the two.
    f.world.server.onJson("POST", requestOtpPath, 200, otpSent(0));
    QVERIFY(awaitTask(f.flow().requestOtp()));
    QCOMPARE(f.state().resendCooldownSeconds, 0);
    QVERIFY(!f.state().isLoading);
    // The code-request body carries only the E.164 number.
    QCOMPARE(f.bodiesTo(requestOtpPath).last(), (QJsonObject{{"phone_number", "+255712345678"}}));
  }

  // A refused code request fills the three error fields; a failure of another kind (here an
  // answer without its fields) leaves no code and no wait behind.
  void failuresFillTheErrorFields() {
    Flow f;
    f.flow().setPhone("0712345678");
    // A refusal whose detail is an object: its code, retry_after and message go into errorCode,
    // errorRetryAfter and errorMessage.
    f.world.server.onJson(
        "POST", requestOtpPath, 429,
        QJsonObject{{"detail", QJsonObject{{"code", "rate_limited"}, {"retry_after", 45}, {"message", "Slow down"}}}});
    QVERIFY(!awaitTask(f.flow().requestOtp()));
    QCOMPARE(f.state().errorCode, std::optional<QString>("rate_limited"));
    QCOMPARE(f.state().errorRetryAfter, std::optional<qint64>(45));
    QCOMPARE(f.state().errorMessage, std::optional<QString>("Slow down"));
    QVERIFY(!f.state().isLoading);

    // A 200 answer without expires_in or resend_in is still a failure. It clears the rate_limited
    // code and the 45-second wait left by the refusal above and sets a non-empty message of its
    // own.
    f.world.server.onJson("POST", requestOtpPath, 200, QJsonObject{{"message", "sent"}});
    QVERIFY(!awaitTask(f.flow().requestOtp()));
    QVERIFY(f.state().errorMessage && !f.state().errorMessage->isEmpty());
    QVERIFY(!f.state().errorCode);
    QVERIFY(!f.state().errorRetryAfter);
    QVERIFY(!f.state().isLoading);
  }

  void wrongCodeKeepsTheToken() {
    Flow f;
    f.world.server.onJson("POST", verifyOtpPath, 200, QJsonObject{{"verification_token", "tok-1"}});
    f.flow().setPhone("0712345678");
    QVERIFY(awaitTask(f.flow().verifyOtp("123456")));
    // A 400 with code invalid_code on a second attempt must not erase the token from the first
    // successful verification.
    f.world.server.onJson("POST", verifyOtpPath, 400,
                          QJsonObject{{"detail", QJsonObject{{"code", "invalid_code"}, {"message", "Wrong code"}}}});
    QVERIFY(!awaitTask(f.flow().verifyOtp("000000")));
    QCOMPARE(f.state().data.verificationToken, std::optional<QString>("tok-1"));
    QCOMPARE(f.state().errorCode, std::optional<QString>("invalid_code"));
    // The failed attempt still sent the stored E.164 number with the new code.
    QCOMPARE(f.bodiesTo(verifyOtpPath).last(),
             (QJsonObject{{"phone_number", "+255712345678"}, {"code", "000000"}}));
  }

  // What changed while the request ran stays: the answer lands on the state current then.
  void changesDuringARequestStay() {
    Flow f;
    f.flow().setPhone("0712345678");
    f.world.server.onJson("POST", requestOtpPath, 200, otpSent(60));
    // The task is held unawaited, so the state can be changed while the request is pending.
    auto requesting = f.flow().requestOtp();
    // isLoading is set as soon as the call starts, before any answer arrives.
    QVERIFY(f.state().isLoading);
    f.flow().setPrimaryChannel(PrimaryChannel::email);
    f.flow().setEmail("neema@duka.co.tz");
    // The answer merges into the state current when it lands: the channel and email set meanwhile
    // stay, and the 60-second cooldown is added on top.
    QVERIFY(awaitTask(std::move(requesting)));
    QCOMPARE(f.state().primaryChannel, PrimaryChannel::email);
    QCOMPARE(f.state().data.email, std::optional<QString>("neema@duka.co.tz"));
    QCOMPARE(f.state().data.phoneE164, std::optional<QString>("+255712345678"));
    QCOMPARE(f.state().resendCooldownSeconds, 60);
    QVERIFY(!f.state().isLoading);
  }

  // setBusiness and setOwner replace their fields: a later call without a description removes it.
  void descriptionsAreReplacedNotKept() {
    Flow f;
    f.fillAll();
    // A type of "other" with a description fills businessTypeOther; the owner call likewise fills
    // referralSourceOther.
    f.flow().setBusiness("Duka la Neema", "other", QStringLiteral("Fundi cherehani"), "arusha");
    f.flow().setOwner("Neema Mushi", "siri-1234", "siri-1234", "other", QStringLiteral("Redio"));
    QCOMPARE(f.state().data.businessTypeOther, std::optional<QString>("Fundi cherehani"));
    // Passing std::nullopt removes the earlier description instead of leaving the old text in
    // place.
    f.flow().setBusiness("Duka la Neema", "retail_shop", std::nullopt, "arusha");
    f.flow().setOwner("Neema Mushi", "siri-1234", "siri-1234", "friend_family", std::nullopt);
    QVERIFY(!f.state().data.businessTypeOther);
    QVERIFY(!f.state().data.referralSourceOther);

    f.world.server.onJson("POST", registerPath, 200, registeredAnswer());
    QVERIFY(awaitTask(f.flow().submit()));
    const QJsonObject sent = f.bodiesTo(registerPath).last();
    QCOMPARE(sent.value("business_type").toString(), QString("retail_shop"));
    QCOMPARE(sent.value("referral_source").toString(), QString("friend_family"));
    // Cleared descriptions are left out of the body entirely, not sent as empty or null.
    QVERIFY(!sent.contains("business_type_other"));
    QVERIFY(!sent.contains("referral_source_other"));
    // The successful submit signs in and starts a sync pass, which must end before the world goes.
    f.settleSync();
  }

  void submitNeedsEveryStep_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("message");
    // A missing token and a missing owner step share one message; a missing contact has its own.
    QTest::newRow("no verified code") << "token" << "Please complete all steps before submitting";
    QTest::newRow("no owner step") << "owner" << "Please complete all steps before submitting";
    QTest::newRow("no contact") << "contact" << "Provide a phone number or email address";
  }
  void submitNeedsEveryStep() {
    QFETCH(QString, missing);
    QFETCH(QString, message);
    Flow f;
    // Every step but verifyOtp is filled, so no token is ever stored.
    if (missing == "token") {
      f.flow().setPhone("0712345678");
      f.flow().setBusiness("Duka", "retail_shop", std::nullopt, "arusha");
      f.flow().setOwner("Neema", "siri-1234", "siri-1234", "friend_family", std::nullopt);
    } else {
      f.fillAll();
      if (missing == "owner") {
        // A fresh flow has everything but the owner step.
        f.world.container->invalidate(registrationFlowProvider);
        f.world.server.onJson("POST", verifyOtpPath, 200, QJsonObject{{"verification_token", "tok-1"}});
        f.flow().setPhone("0712345678");
        QVERIFY(awaitTask(f.flow().verifyOtp("123456")));
        f.flow().setBusiness("Duka", "retail_shop", std::nullopt, "arusha");
      } else {
        // The token from fillAll stays, but clearing the phone leaves no contact on either
        // channel.
        f.flow().setPhone("");
      }
    }
    QVERIFY(!awaitTask(f.flow().submit()));
    QCOMPARE(f.state().errorMessage, std::optional<QString>(message));
    // Each missing step is caught before anything is posted to the register path.
    QVERIFY(f.bodiesTo(registerPath).isEmpty());
  }

  // A refused registration loses nothing: the second try sends the same data and token.
  void refusedRegistrationKeepsEverything() {
    Flow f;
    f.fillAll();
    f.flow().goTo(FlowStep::owner);
    const RegistrationData before = f.state().data;
    // Here detail is a plain string, and it becomes errorMessage as it stands, with no errorCode.
    f.world.server.onJson("POST", registerPath, 400, QJsonObject{{"detail", "Region not served yet"}});
    QVERIFY(!awaitTask(f.flow().submit()));
    QCOMPARE(f.state().errorMessage, std::optional<QString>("Region not served yet"));
    QVERIFY(!f.state().errorCode);
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().step, FlowStep::owner);
    // The whole data block, password and token included, is unchanged after the refusal, unlike
    // after a success.
    QVERIFY(f.state().data == before);
    QVERIFY(!awaitTask(f.flow().submit()));
    const auto bodies = f.bodiesTo(registerPath);
    QCOMPARE(bodies.size(), 2);
    // The retry sends a body identical to the first, token tok-1 included.
    QCOMPARE(bodies[1], bodies[0]);
    QCOMPARE(bodies[1].value("verification_token").toString(), QString("tok-1"));
    QVERIFY(!f.world.container->read(authProvider).state().isAuthenticated);
  }

  // A contact that already has an account (409) means an earlier sign-up may have created the
  // business, with or without a lost answer of this wizard's own. After a lost answer, the same
  // registration refused for its verification means so too; another refusal, or that refusal
  // without a lost answer, is shown in the server's words.
  void refusalAfterALostAnswer_data() {
    QTest::addColumn<bool>("answerLost");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("maybeRegistered");
    const QJsonObject spent{{"detail", "Verification is missing or expired."}};
    // Rows trace the rule: after a lost answer, a 400 about spent verification, a
    // verification_expired code, or a 422 naming verification_token all become maybeRegistered. A
    // 409 does so with or without a lost answer.
    QTest::newRow("spent verification") << true << 400 << spent << true;
    QTest::newRow("a code naming the verification")
        << true << 400
        << QJsonObject{{"detail", QJsonObject{{"code", "verification_expired"}, {"message", "Verify again"}}}} << true;
    QTest::newRow("verification token missing")
        << true << 422
        << QJsonObject{{"detail", QJsonArray{QJsonObject{{"loc", QJsonArray{"body", "verification_token"}},
                                                         {"msg", "Field required"}}}}}
        << true;
    QTest::newRow("contact taken") << true << 409 << QJsonObject{{"detail", "This phone number is already registered"}}
                                   << true;
    // Refusals unrelated to verification, and a spent verification with no lost answer, keep the
    // server's own wording.
    QTest::newRow("another refusal") << true << 400 << QJsonObject{{"detail", "Passwords do not match"}} << false;
    QTest::newRow("rate limited") << true << 429 << QJsonObject{{"detail", "Too many verification attempts"}} << false;
    QTest::newRow("spent verification, no answer lost") << false << 400 << spent << false;
    QTest::newRow("contact taken, no answer lost")
        << false << 409 << QJsonObject{{"detail", "An account with this phone number or email already exists"}} << true;
  }
  void refusalAfterALostAnswer() {
    QFETCH(bool, answerLost);
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(bool, maybeRegistered);
    Flow f;
    f.fillAll();
    f.flow().goTo(FlowStep::owner);
    if (answerLost) {
      f.world.server.onJson("POST", registerPath, 200, registeredAnswer());
      // The server processes the request but the client never receives its answer, so this submit
      // fails with a message and no code.
      f.world.server.setLoseAnswersTo("POST", registerPath, true);
      QVERIFY(!awaitTask(f.flow().submit()));
      QVERIFY(f.state().errorMessage && !f.state().errorCode);
      f.world.server.setLoseAnswersTo("POST", registerPath, false);
    }
    // The row's answer is scripted only after the lost one, so it answers the second submit.
    f.world.server.onJson("POST", registerPath, status, body);
    QVERIFY(!awaitTask(f.flow().submit()));
    // Code and text are checked separately: each must equal the maybeRegistered value exactly in
    // the rows that expect it.
    QCOMPARE(f.state().errorCode == RegistrationFlowNotifier::maybeRegisteredCode(), maybeRegistered);
    QCOMPARE(f.state().errorMessage == RegistrationFlowNotifier::maybeRegisteredText(), maybeRegistered);
    QVERIFY(f.state().errorMessage && !f.state().errorMessage->isEmpty());
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().step, FlowStep::owner);
    // In every row signInIdentifier gives the verified E.164 number, whichever message is shown.
    QCOMPARE(f.flow().signInIdentifier(), std::optional<QString>("+255712345678"));
    QVERIFY(!f.world.container->read(authProvider).state().isAuthenticated);
  }

  // The wizard closed while a call ran: its answer reaches nobody and the next flow starts afresh.
  void answerAfterInvalidateChangesNothing_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("code request") << "requestOtp";
    QTest::newRow("registration") << "submit";
  }
  void answerAfterInvalidateChangesNothing() {
    QFETCH(QString, call);
    Flow f;
    f.fillAll();
    f.world.server.onJson("POST", requestOtpPath, 200, otpSent(60));
    f.world.server.onJson("POST", registerPath, 200, registeredAnswer());
    // Both paths have a success answer scripted, so any failure of the task comes only from the
    // invalidate below.
    auto running = call == "submit" ? f.flow().submit() : f.flow().requestOtp();
    QVERIFY(f.state().isLoading);
    // The notifier is dropped while its call is still pending.
    f.world.container->invalidate(registrationFlowProvider);
    QVERIFY(!awaitTask(std::move(running)));
    // state() now reads the fresh notifier, which must still hold the default state after the late
    // answer lands.
    QVERIFY(f.state() == RegistrationFlowState{});
    QVERIFY(!f.world.container->read(authProvider).state().isAuthenticated);
    // The register answer's tokens were never written to the store, because no session started
    // from it.
    QVERIFY(f.world.store->values().isEmpty());  // no tokens of a session nobody started
  }

  void successfulRegistrationSignsTheOwnerIn() {
    Flow f;
    f.fillAll();
    f.world.server.onJson("POST", registerPath, 200, registeredAnswer());
    QVERIFY(awaitTask(f.flow().submit()));
    QVERIFY(!f.state().isLoading && !f.state().errorMessage);
    const AuthState& auth = f.world.container->read(authProvider).state();
    QVERIFY(auth.isAuthenticated);
    QCOMPARE(auth.user->id, QString("u-new"));
    QCOMPARE(auth.tenant->name, QString("Duka la Neema"));
    QCOMPARE(storedSessionValue(f.world.store, "access_token"), QString("access-new"));
    // Both password fields are cleared after a successful registration; a refused one keeps them
    // (see refusedRegistrationKeepsEverything).
    QVERIFY(!f.state().data.password && !f.state().data.confirmPassword);  // kept no longer than needed
    const QJsonObject sent = f.bodiesTo(registerPath).last();
    QCOMPARE(sent.value("phone_number").toString(), QString("+255712345678"));
    // No email was set, so the body has no email key at all.
    QVERIFY(!sent.contains("email"));
    QCOMPARE(sent.value("region").toString(), QString("arusha"));
    f.settleSync();
  }
};

// The demo server's sign-up routes, driven through the flow as the wizard drives them.
class RegistrationDemoTest : public QObject {
  Q_OBJECT
 private slots:
  void signUpThenSignInAsTheNewOwner() {
    // demoRoutes makes the fake server answer from the demo store instead of per-test scripts.
    AppWorld w({.demoRoutes = true});
    auto& flow = w.container->read(registrationFlowProvider);
    flow.setPhone("0754 111 222");
    QVERIFY(awaitTask(flow.requestOtp()));
    // The demo route sets a 60-second resend wait.
    QCOMPARE(flow.state().resendCooldownSeconds, 60);
    QVERIFY(!awaitTask(flow.requestOtp()));  // within the wait
    QCOMPARE(flow.state().errorCode, std::optional<QString>("rate_limited"));
    // An immediate second request is rate limited, and the wait it reports lies between 1 and 60
    // seconds.
    QVERIFY(flow.state().errorRetryAfter && *flow.state().errorRetryAfter > 0 && *flow.state().errorRetryAfter <= 60);

    QVERIFY(!awaitTask(flow.verifyOtp("000000")));
    QCOMPARE(flow.state().errorCode, std::optional<QString>("invalid_code"));
    // A wrong code leaves no token behind.
    QVERIFY(!flow.state().data.verificationToken);
    QVERIFY(awaitTask(flow.verifyOtp(DemoStore::registrationCode)));
    QVERIFY(flow.state().data.verificationToken);

    flow.setBusiness("Duka la Neema", "other", QStringLiteral("Fundi cherehani"), "pemba_north");
    flow.setOwner("Neema Mushi", "siri", "siri", "facebook", std::nullopt);
    // "siri" has four characters; the refusal sets a message and the second setOwner replaces the
    // password.
    QVERIFY(!awaitTask(flow.submit()));  // a password under 6 characters
    QVERIFY(flow.state().errorMessage);
    flow.setOwner("Neema Mushi", "siri-1234", "siri-1234", "facebook", std::nullopt);
    QVERIFY(awaitTask(flow.submit()));

    AuthNotifier& auth = w.container->read(authProvider);
    QVERIFY(auth.state().isAuthenticated);
    QCOMPARE(auth.state().user->name, QString("Neema Mushi"));
    QVERIFY(auth.state().isOwner());
    QCOMPARE(auth.state().tenant->name, QString("Duka la Neema"));
    // The region passed to setBusiness ends up on the signed-in tenant.
    QCOMPARE(auth.state().tenant->region, std::optional<QString>("pemba_north"));
    const QString tenantId = auth.state().tenant->id;
    // The new session's first sync pass ends before the flow is dropped and the owner signs out.
    QVERIFY(passEnded(w));
    w.container->invalidate(registrationFlowProvider);

    awaitTask(auth.logout());
    QVERIFY(!auth.state().isAuthenticated);
    // Signing in with the E.164 number and the new password reaches the same tenant, so the
    // account the sign-up created works on its own.
    QVERIFY(awaitTask(auth.login("+255754111222", "siri-1234")));
    QCOMPARE(auth.state().user->name, QString("Neema Mushi"));
    QCOMPARE(auth.state().tenant->id, tenantId);
    SyncEngine& engine = w.container->read(syncEngineProvider);
    // The sync started by this login must finish before the world is destroyed.
    QVERIFY(waitUntil([&engine] { return !engine.isFlushing(); }));
  }

  // A sign-up whose answer is lost (the server stored it) is pressed again. The same sign-up goes
  // with the same key: a server that de-duplicates replays the first answer and the owner ends
  // signed in, with one business on the server. A server that ignores the key, or a sign-up
  // changed in between (a new key), meets the spent verification: the business may already exist.
  void lostAnswerThenPressedAgain_data() {
    QTest::addColumn<bool>("dedup");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("signedIn");
    // dedup says whether the fake server replays the first answer for a repeated idempotency key;
    // changed alters the owner between the two presses.
    QTest::newRow("same sign-up, server replays") << true << false << true;
    QTest::newRow("same sign-up, server ignores the key") << false << false << false;
    QTest::newRow("changed sign-up, new key") << true << true << false;
  }
  void lostAnswerThenPressedAgain() {
    QFETCH(bool, dedup);
    QFETCH(bool, changed);
    QFETCH(bool, signedIn);
    const QString phone = QStringLiteral("+255754111222");
    AppWorld w({.demoRoutes = true});
    w.server.setIdempotencyDedup(dedup);
    // Counts users in the demo data whose phone is the new owner's; 1 after every row shows the
    // sign-up never stored a second owner.
    auto ownersWithPhone = [&w, phone] {
      return w.demo.with([&](QJsonObject& d) {
        int n = 0;
        for (const QJsonValue& u : d.value("users").toArray()) n += u.toObject().value("phone_number") == phone;
        return n;
      });
    };
    // Counts entries in registered_businesses, so the rows can check that exactly one business was
    // added.
    auto businesses = [&w] { return w.demo.with([](QJsonObject& d) { return d.value("registered_businesses").toObject().size(); }); };
    const qsizetype businessesBefore = businesses();
    auto& flow = w.container->read(registrationFlowProvider);
    flow.setPhone("0754 111 222");
    QVERIFY(awaitTask(flow.requestOtp()));
    QVERIFY(awaitTask(flow.verifyOtp(DemoStore::registrationCode)));
    flow.setBusiness("Duka la Neema", "retail_shop", std::nullopt, "arusha");
    flow.setOwner("Neema Mushi", "siri-1234", "siri-1234", "facebook", std::nullopt);

    w.server.setLoseAnswersTo("POST", registerPath, true);
    QVERIFY(!awaitTask(flow.submit()));
    QVERIFY(flow.state().errorMessage && !flow.state().errorCode);
    // The demo store kept the owner although the client saw a failure.
    QCOMPARE(ownersWithPhone(), 1);  // stored, though the answer never came
    w.server.setLoseAnswersTo("POST", registerPath, false);
    // Changing the owner's name changes the sign-up, so the next submit carries a new key.
    if (changed) flow.setOwner("Neema A. Mushi", "siri-1234", "siri-1234", "facebook", std::nullopt);

    QCOMPARE(awaitTask(flow.submit()), signedIn);
    QCOMPARE(ownersWithPhone(), 1);
    // In all three rows the second press adds no business: it is either a replay or refused as
    // spent.
    QCOMPARE(businesses(), businessesBefore + 1);
    const auto sent = w.server.requestsTo("POST", registerPath);
    const QString firstKey = sent.front().header("X-Idempotency-Key");
    QVERIFY(!firstKey.isEmpty());
    // The key is present and stays the same exactly when the sign-up did not change.
    QCOMPARE(sent.back().header("X-Idempotency-Key") == firstKey, !changed);
    AuthNotifier& auth = w.container->read(authProvider);
    if (signedIn) {
      QVERIFY(auth.state().isAuthenticated);
      QCOMPARE(auth.state().tenant->name, QString("Duka la Neema"));
      QVERIFY(!storedSessionValue(w.store, "access_token").isEmpty());
      QVERIFY(passEnded(w));  // the session started: its first sync pass pulled
    } else {
      // Without a replay the second press meets the spent verification and gets the
      // maybeRegistered code, with the phone offered for sign-in and no access token stored.
      QCOMPARE(flow.state().errorCode, std::optional<QString>(RegistrationFlowNotifier::maybeRegisteredCode()));
      QCOMPARE(flow.signInIdentifier(), std::optional<QString>(phone));
      QVERIFY(!auth.state().isAuthenticated);
      QVERIFY(storedSessionValue(w.store, "access_token").isEmpty());
    }
  }

  // A verified contact that already has an account is refused: the business may be registered
  // already, and the owner is offered sign-in with that contact.
  void registeredContactIsRefused() {
    AppWorld w({.demoRoutes = true});
    auto& flow = w.container->read(registrationFlowProvider);
    flow.setPrimaryChannel(PrimaryChannel::email);
    // The demo store already has an account with this email.
    flow.setEmail(DemoStore::ownerEmail);
    QVERIFY(awaitTask(flow.requestOtp()));
    // Three wrong codes exhaust the attempts and set max_attempts.
    for (int attempt = 1; attempt <= 3; ++attempt) QVERIFY(!awaitTask(flow.verifyOtp("000000")));
    QCOMPARE(flow.state().errorCode, std::optional<QString>("max_attempts"));
    // After that, even the right code is refused as code_expired, because the code was removed.
    QVERIFY(!awaitTask(flow.verifyOtp(DemoStore::registrationCode)));  // the code is gone
    QCOMPARE(flow.state().errorCode, std::optional<QString>("code_expired"));
    // A new code request makes a fresh code that verifies.
    QVERIFY(awaitTask(flow.requestOtp()));
    QVERIFY(awaitTask(flow.verifyOtp(DemoStore::registrationCode)));
    flow.setBusiness("Duka la Pili", "wholesale", std::nullopt, "arusha");
    flow.setOwner("Asha Mwinyi", "siri-1234", "siri-1234", "existing_customer", std::nullopt);
    QVERIFY(!awaitTask(flow.submit()));
    // The 409 for a taken contact gives the maybeRegistered code and text, and sign-in is offered
    // with the email.
    QCOMPARE(flow.state().errorCode, std::optional<QString>(RegistrationFlowNotifier::maybeRegisteredCode()));
    QCOMPARE(flow.state().errorMessage, std::optional<QString>(RegistrationFlowNotifier::maybeRegisteredText()));
    QCOMPARE(flow.signInIdentifier(), std::optional<QString>(DemoStore::ownerEmail));
    QVERIFY(!w.container->read(authProvider).state().isAuthenticated);
  }
};

ZORVEK_TEST(RegistrationFlowTest);
ZORVEK_TEST(RegistrationDemoTest);
#include "test_registration_flow.moc"
