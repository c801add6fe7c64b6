/*
 * Tests AgentService's calls against a FakeServer. It checks how code requests and verifications
 * turn error bodies into OtpException codes, waits and messages, and how success answers are read.
 * It also checks which texts a registration body leaves out, and whether a failure tells a lost
 * answer from a refusal. AgentServiceTest builds a fresh server, in-memory secure store and
 * service before every test function and drops them after. AgentDemoRoadTest runs the service and
 * AuthService over one shared client against demo routes, so each login changes who the later
 * calls act as.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "platform/secure_store.h"
#include "services/agent_service.h"
#include "services/auth_service.h"
#include "services/service_error.h"
#include "support/await_task.h"
#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"
#include "support/fake_server.h"
#include "support/test_registry.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"
#include "utils/otp_exception.h"

namespace {

using namespace std::chrono_literals;

const QString otpPath = "/api/v1/agents/entities/register/request-otp";
const QString registerPath = "/api/v1/agents/entities/register";

// A complete registration answer; the strict-reading test removes or retypes single keys of it.
QJsonObject registerAnswer() {
  return QJsonObject{{"tenant_id", "t-9"},         {"tenant_name", "Duka la Neema"}, {"subdomain", "neema"},
                     {"owner_id", "u-9"},          {"owner_name", "Neema"},          {"owner_email", "neema@duka.tz"},
                     {"owner_phone_number", "+255712345678"}};
}

// C++20 designated initialisers must follow the members' declaration order, so a new field has to
// be placed in order here. Every optional text is set, so the "everything given" body contains
// them all.
AgentService::RegisterEntityRequest fullRequest() {
  return AgentService::RegisterEntityRequest{.businessName = "Duka",
                                             .businessType = "other",
                                             .businessTypeOther = "Fundi",
                                             .confirmPassword = "secret1",
                                             .email = "neema@duka.tz",
                                             .ownerName = "Neema",
                                             .password = "secret1",
                                             .phoneNumber = "+255712345678",
                                             .region = "arusha",
                                             .verificationToken = "vt-1"};
}

// Awaits the task and returns the what() text of the std::exception it throws, or the "<no
// failure>" sentinel when it succeeds. Callers compare against that sentinel too. Exceptions not
// derived from std::exception pass through.
template <class T>
QString failureText(QCoro::Task<T> task) {
  try {
    awaitTask(std::move(task));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<no failure>");
}
// A ServerCall is first turned into its task through unguarded(), so its failure reaches the catch
// above as an exception.
template <class T>
QString failureText(ServerCall<T>&& call) {
  return failureText(std::move(call).unguarded());
}

}  // namespace

class AgentServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeServer> server;
  // Handed to each ApiClient through SecureStorageService, so whatever the client stores lands in
  // this test's own store.
  std::shared_ptr<InMemorySecureStore> store;
  std::unique_ptr<AgentService> service;

  std::shared_ptr<ApiClient> clientOf(const QString& baseUrl) {
    return std::make_shared<ApiClient>(ApiClient::Options{baseUrl, 5s, 5s}, SecureStorageService(store));
  }

 private slots:
  // QTest runs init and cleanup around every test function, so no registered answers or recorded
  // requests carry over between tests.
  void init() {
    server = std::make_unique<FakeServer>();
    store = std::make_shared<InMemorySecureStore>();
    service = std::make_unique<AgentService>(clientOf(server->baseUrl()));
  }
  void cleanup() {
    // Teardown runs in the reverse of init's order: the service goes before the server it was
    // pointed at.
    service.reset();
    server.reset();
  }

  // Rows hold the status and body, then the expected code ("" for none), wait and message. A
  // top-level numeric retry_after of 20 beats the detail's 10. A text "20" is ignored, so the
  // detail's 10 stands. 12.9 is truncated to 12. A plain-text detail becomes the message.
  // Otherwise the message falls back to "Failed to send verification code", even when a top-level
  // code is read.
  void codeFailuresCarryTheServersReasonAndWait_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("retryAfter");  // -1: none
    QTest::addColumn<QString>("message");
    const QJsonObject limited{{"code", "rate_limited"}, {"retry_after", 30}, {"message", "Wait"}};
    QTest::newRow("detail object") << 429 << QJsonObject{{"detail", limited}} << "rate_limited" << 30 << "Wait";
    QTest::newRow("top-level code") << 400 << QJsonObject{{"code", "invalid_code"}} << "invalid_code" << -1
                                    << "Failed to send verification code";
    QTest::newRow("top-level wait over the detail's")
        << 429 << QJsonObject{{"detail", QJsonObject{{"retry_after", 10}}}, {"retry_after", 20}} << "" << 20
        << "Failed to send verification code";
    QTest::newRow("text wait leaves the detail's")
        << 429 << QJsonObject{{"detail", QJsonObject{{"retry_after", 10}}}, {"retry_after", "20"}} << "" << 10
        << "Failed to send verification code";
    QTest::newRow("decimal wait truncated")
        << 429 << QJsonObject{{"detail", QJsonObject{{"code", "rate_limited"}, {"retry_after", 12.9}}}}
        << "rate_limited" << 12 << "Failed to send verification code";
    QTest::newRow("detail text") << 400 << QJsonObject{{"detail", "Number is blocked"}} << "" << -1
                                 << "Number is blocked";
  }
  void codeFailuresCarryTheServersReasonAndWait() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(QString, code);
    QFETCH(int, retryAfter);
    QFETCH(QString, message);
    server->onResponse("POST", otpPath, FakeResponse::json(status, body));
    try {
      awaitTask(service->requestRegisterPhoneOtp("+255712345678"));
      QFAIL("the request did not fail");
    } catch (const OtpException& e) {
      // A missing code maps to an empty string and a missing wait to -1, so they compare with the
      // row's markers.
      QCOMPARE(e.code().value_or(QString()), code);
      QCOMPARE(e.retryAfter() ? int(*e.retryAfter()) : -1, retryAfter);
      QCOMPARE(e.message(), message);
    }
  }

  // The server does answer 200, but the answer is dropped. The resulting OtpException has neither
  // code nor wait, and it carries the connection message.
  void codeFailureWithoutAnAnswerHasNoReason() {
    server->onJson("POST", "/api/v1/agents/entities/register/verify-otp-email", 200, QJsonObject{});
    server->setLoseAnswersTo("POST", "/api/v1/agents/entities/register/verify-otp-email", true);
    try {
      awaitTask(service->verifyRegisterEmailOtp("123456", "neema@duka.tz"));
      QFAIL("the verification did not fail");
    } catch (const OtpException& e) {
      QVERIFY(!e.code());
      QVERIFY(!e.retryAfter());
      QCOMPARE(e.message(), QString("Unable to connect. Check your internet connection."));
    }
  }

  // expires_in 299.7 is read as 299, truncated, and the request body holds the e-mail alone.
  void codeAnswersAreRead() {
    server->onJson("POST", "/api/v1/agents/entities/register/request-otp-email", 200,
                   QJsonObject{{"expires_in", 299.7}, {"resend_in", 0}});
    const AgentOtpRequestResult sent = awaitTask(service->requestRegisterEmailOtp("neema@duka.tz"));
    QCOMPARE(sent.expiresIn, qint64(299));
    QCOMPARE(sent.resendIn, qint64(0));
    QCOMPARE(server->requestsTo("POST", "/api/v1/agents/entities/register/request-otp-email").at(0).body,
             QByteArray(R"({"email":"neema@duka.tz"})"));

    const QString verifyPath = "/api/v1/agents/entities/register/verify-otp";
    server->onJson("POST", verifyPath, 200, QJsonObject{{"expires_in", 600}, {"verification_token", "vt-1"}});
    const AgentOtpVerifyResult verified = awaitTask(service->verifyRegisterPhoneOtp("135790", "+255712345678"));
    QCOMPARE(verified.verificationToken, QString("vt-1"));
    // The verification body puts phone_number before code.
    QCOMPARE(server->requestsTo("POST", verifyPath).at(0).body,
             QByteArray(R"({"phone_number":"+255712345678","code":"135790"})"));

    // A verification answer without its token is no success.
    server->onJson("POST", verifyPath, 200, QJsonObject{{"expires_in", 600}});
    bool failed = false;
    try {
      awaitTask(service->verifyRegisterPhoneOtp("135790", "+255712345678"));
    } catch (const JsonTypeError&) {
      failed = true;
    }
    QVERIFY(failed);
  }

  // Whichever texts are empty, referral_source "sales_rep" is always added. In the second row
  // phone_number, email and business_type_other vanish entirely rather than being sent empty.
  void registrationBodiesLeaveOutEmptyTexts_data() {
    QTest::addColumn<bool>("empties");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("everything given")
        << false
        << QByteArray(R"({"business_name":"Duka","owner_name":"Neema","phone_number":"+255712345678",)"
                      R"("email":"neema@duka.tz","password":"secret1","confirm_password":"secret1",)"
                      R"("verification_token":"vt-1","business_type":"other","business_type_other":"Fundi",)"
                      R"("region":"arusha","referral_source":"sales_rep"})");
    QTest::newRow("optional texts empty")
        << true
        << QByteArray(R"({"business_name":"Duka","owner_name":"Neema","password":"secret1",)"
                      R"("confirm_password":"secret1","verification_token":"vt-1","business_type":"other",)"
                      R"("region":"arusha","referral_source":"sales_rep"})");
  }
  void registrationBodiesLeaveOutEmptyTexts() {
    QFETCH(bool, empties);
    QFETCH(QByteArray, body);
    server->onJson("POST", registerPath, 201, registerAnswer());
    AgentService::RegisterEntityRequest request = fullRequest();
    if (empties) {
      // Null QStrings are empty, so these three keys are left out of the body.
      request.phoneNumber = QString();
      request.email = QString();
      request.businessTypeOther = QString();
    }
    const AgentEntityRegisterResult result = awaitTask(service->registerEntity(request));
    QCOMPARE(result.tenantName, QString("Duka la Neema"));
    // The phone comes from the answer, not the request, so it is set even in the row that sent
    // none.
    QCOMPARE(result.ownerPhoneNumber, std::optional<QString>("+255712345678"));
    QCOMPARE(server->requestsTo("POST", registerPath).at(0).body, body);
  }

  // A missing tenant_id or a numeric owner_id makes registerEntity throw JsonTypeError. A null
  // owner_email or a missing owner_phone_number, read directly through fromJson, just leaves the
  // optional empty.
  void registrationAnswersAreReadStrictly() {
    QJsonObject noTenant = registerAnswer();
    noTenant.remove("tenant_id");
    QJsonObject numericOwner = registerAnswer();
    numericOwner["owner_id"] = 9;
    for (const QJsonObject& answer : {noTenant, numericOwner}) {
      server->onJson("POST", registerPath, 201, answer);
      bool failed = false;
      try {
        awaitTask(service->registerEntity(fullRequest()));
      } catch (const JsonTypeError&) {
        failed = true;
      }
      QVERIFY(failed);
    }
    QJsonObject nullEmail = registerAnswer();
    nullEmail["owner_email"] = QJsonValue::Null;
    nullEmail.remove("owner_phone_number");
    const AgentEntityRegisterResult result = AgentEntityRegisterResult::fromJson(nullEmail);
    QVERIFY(!result.ownerEmail);
    QVERIFY(!result.ownerPhoneNumber);
  }

  // A failure tells whether the server answered: a call whose answer was lost may have been
  // carried out there (a registration stored), one the server refused was not.
  void failuresTellWhetherTheServerAnswered_data() {
    // Six rows: each of the three calls, once with its answer lost and once refused.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("lost");
    for (const char* call : {"register", "forgot-password", "reset-password"})
      for (bool lost : {true, false})
        QTest::newRow(qPrintable(QString("%1, %2").arg(call, lost ? "answer lost" : "refused")))
            << QString("/api/v1/agents/entities/%1").arg(call) << lost;
  }
  void failuresTellWhetherTheServerAnswered() {
    QFETCH(QString, path);
    QFETCH(bool, lost);
    // Lost rows answer 200 but drop the answer, so success is never seen. Refused rows answer 400
    // with detail "No".
    server->onResponse("POST", path, FakeResponse::json(lost ? 200 : 400, QJsonObject{{"detail", "No"}}));
    server->setLoseAnswersTo("POST", path, lost);
    std::exception_ptr failure;
    try {
      if (path == registerPath)
        awaitTask(service->registerEntity(fullRequest()));
      else if (path.endsWith("forgot-password"))
        awaitTask(service->forgotEntityPassword("neema@duka.tz"));
      else
        awaitTask(service->resetEntityPassword("neema@duka.tz", "246810", "secret1", "secret1"));
    } catch (...) {
      failure = std::current_exception();
    }
    QVERIFY(failure);
    // failedWithoutAnswer must be true only when the answer was lost. ApiError::message must give
    // "No" only when the server's answer came back.
    QCOMPARE(failedWithoutAnswer(failure), lost);
    QCOMPARE(ApiError::message(failure) == QString("No"), !lost);  // the server's words when it answered
  }

  // Each call has its own fallback: a 500 with an empty body gives the generic server-error text.
  // An empty 400 on reset gives "Failed to reset password". A detail, as in the 404, replaces the
  // fallback.
  void plainCallsFailWithTheirFallbacks() {
    server->onResponse("POST", registerPath, FakeResponse::json(500, QJsonObject{}));
    QCOMPARE(failureText(service->registerEntity(fullRequest())), QString("Server error. Please try again shortly."));
    server->onResponse("POST", "/api/v1/agents/entities/reset-password", FakeResponse::json(400, QJsonObject{}));
    QCOMPARE(failureText(service->resetEntityPassword("+255712345678", "1234", "secret1", "secret1")),
             QString("Failed to reset password"));
    server->onResponse("POST", "/api/v1/agents/entities/forgot-password",
                       FakeResponse::json(404, QJsonObject{{"detail", "Owner not found"}}));
    QCOMPARE(failureText(service->forgotEntityPassword("neema@duka.tz")), QString("Owner not found"));
  }
};

// The service against the demo server: an agent registers a business for a new owner, who then
// signs in, and resets that owner's password.
class AgentDemoRoadTest : public QObject {
  Q_OBJECT
 private slots:
  void agentRegistersAndResetsAnOwner() {
    demo::PinnedDemoTime time(QDateTime::currentDateTime());
    DemoStore demoStore;
    FakeServer server;
    // The fake server now answers with the demo routes, backed by demoStore.
    installDemoRoutes(server, demoStore);
    auto store = std::make_shared<InMemorySecureStore>();
    auto client = std::make_shared<ApiClient>(ApiClient::Options{server.baseUrl(), 5s, 5s}, SecureStorageService(store));
    // AuthService and AgentService share one client, so the session from each login is the one the
    // agent calls use.
    AuthService auth(client, SecureStorageService(store));
    AgentService agent(client);

    // Nobody but an agent is let in.
    awaitTask(auth.login(DemoStore::ownerEmail, DemoStore::ownerPassword));
    // Signed in as the owner, the agent call is refused; the agent's login below then lets the
    // same calls through.
    QCOMPARE(failureText(agent.forgotEntityPassword("+255712345678")),
             QString("Only agents may do this"));

    awaitTask(auth.login(DemoStore::agentEmail, DemoStore::agentPassword));
    const QString phone = "+255765432100";
    // The first code reports a resend wait of 60. A second request inside that wait fails as
    // rate_limited with a positive wait.
    QCOMPARE(awaitTask(agent.requestRegisterPhoneOtp(phone)).resendIn, qint64(60));
    try {
      awaitTask(agent.requestRegisterPhoneOtp(phone));
      QFAIL("a second code within the wait was sent");
    } catch (const OtpException& e) {
      QCOMPARE(e.code(), std::optional<QString>("rate_limited"));
      QVERIFY(e.retryAfter().value_or(0) > 0);
    }
    const QString token = awaitTask(agent.verifyRegisterPhoneOtp(DemoStore::registrationCode, phone)).verificationToken;
    // Optional texts are given as std::nullopt here, and the answer's owner e-mail is then empty.
    AgentService::RegisterEntityRequest request{.businessName = "Duka la Zawadi",
                                                .businessType = "retail_shop",
                                                .businessTypeOther = std::nullopt,
                                                .confirmPassword = "first1",
                                                .email = std::nullopt,
                                                .ownerName = "Zawadi",
                                                .password = "first1",
                                                .phoneNumber = phone,
                                                .region = "dodoma",
                                                .verificationToken = token};
    const AgentEntityRegisterResult made = awaitTask(agent.registerEntity(request));
    QCOMPARE(made.ownerName, QString("Zawadi"));
    QCOMPARE(made.ownerPhoneNumber, std::optional<QString>(phone));
    QVERIFY(!made.ownerEmail);

    // Unknown or known, the owner's reset code request answers alike.
    awaitTask(agent.forgotEntityPassword("+255799999999"));
    awaitTask(agent.forgotEntityPassword(phone));
    // A wrong code fails with the server's reason and changes nothing; the demo's reset code then
    // succeeds.
    QCOMPARE(failureText(agent.resetEntityPassword(phone, "000000", "second2", "second2")),
             QString("Invalid or expired reset code"));
    awaitTask(agent.resetEntityPassword(phone, DemoStore::resetCode, "second2", "second2"));

    // After the reset, the old password no longer signs in. The new one signs in as owner of the
    // newly registered business.
    QVERIFY(failureText(auth.login(phone, "first1")) != "<no failure>");
    const LoginResponse owner = awaitTask(auth.login(phone, "second2"));
    QCOMPARE(owner.user.role, QString("owner"));
    QCOMPARE(owner.tenant.name, QString("Duka la Zawadi"));
  }
};

ZORVEK_TEST(AgentServiceTest);
ZORVEK_TEST(AgentDemoRoadTest);
#include "test_agent_service.moc"
