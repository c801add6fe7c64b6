/*
 * Tests AuthService against a fake HTTP server and an in-memory secure store. They check the exact
 * request bodies it sends, what it writes to the store and the error texts or exceptions it
 * raises. Each slot gets a fresh server, store and service from init. The service and its
 * ApiClient both wrap the same store, so a session stored by one call is seen by later calls and
 * by the test's direct reads. Helpers build canned login answers, and failureText turns a task or
 * server call into the text of the exception it throws.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "platform/secure_store.h"
#include "services/auth_service.h"
#include "services/session_signals.h"
#include "support/await_task.h"
#include "support/fake_server.h"
#include "support/test_registry.h"
#include "support/stored_session.h"
#include "utils/json_reader.h"
#include "utils/otp_exception.h"

namespace {

using namespace std::chrono_literals;

// The code is the first three letters of the name upper-cased, so "Kariakoo" gives "KAR". Every
// branch belongs to tenant t-1, matching the tenant in the login answer.
QJsonObject branchJson(const QString& id, const QString& name) {
  return QJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", name}, {"code", name.left(3).toUpper()}};
}

// A successful login answer with two branches. must_change_password is true so the test can see it
// stored as text. Passing false leaves out active_branch, which lets a test check that a missing
// active branch keeps the stored one.
QJsonObject loginAnswer(bool withActiveBranch = true) {
  QJsonObject answer{
      {"access_token", "acc-1"},
      {"refresh_token", "ref-1"},
      {"token_type", "bearer"},
      {"must_change_password", true},
      {"tenant", QJsonObject{{"id", "t-1"}, {"name", "Duka la Asha"}, {"subdomain", "asha"}}},
      {"user", QJsonObject{{"id", "u-1"}, {"name", "Asha"}, {"email", "asha@duka.tz"}, {"role", "cashier"},
                           {"tenant_id", "t-1"}, {"permissions", QJsonArray{"sales:view"}}}},
      {"branches", QJsonArray{branchJson("b-1", "Main"), branchJson("b-2", "Kariakoo")}},
  };
  if (withActiveBranch) answer.insert("active_branch", branchJson("b-1", "Main"));
  return answer;
}

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

class AuthServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeServer> server;
  // Shared on purpose: the ApiClient and the AuthService each get a SecureStorageService over this
  // one store, and the tests inspect it directly to see what was persisted.
  std::shared_ptr<InMemorySecureStore> store;
  std::unique_ptr<AuthService> service;

  template <class T>
  QString failureText(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const std::exception& e) {
      return textOf(e);
    }
    return QStringLiteral("<no failure>");
  }
  template <class T>
  QString failureText(ServerCall<T>&& call) {
    return failureText(std::move(call).unguarded());
  }

 private slots:
  // Runs before every slot. sessionExpired is process-wide, so it is reset here to keep one test's
  // expired session from leaking into the next. Both ApiClient timeouts are 5 seconds.
  void init() {
    server = std::make_unique<FakeServer>();
    store = std::make_shared<InMemorySecureStore>();
    SessionSignals::instance().sessionExpired.setValue(false);
    service = std::make_unique<AuthService>(
        std::make_shared<ApiClient>(ApiClient::Options{server->baseUrl(), 5s, 5s}, SecureStorageService(store)),
        SecureStorageService(store));
  }
  void cleanup() {
    // The service is destroyed before the server whose base URL its client was built with.
    service.reset();
    server.reset();
  }

  void loginStoresTheWholeSession() {
    server->onJson("POST", "/api/v1/auth/login", 200, loginAnswer());
    const LoginResponse r = awaitTask(service->login("asha", "pw"));
    QCOMPARE(r.user.id, QString("u-1"));
    // The body must match byte for byte, with identifier before password.
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/login").at(0).body, QByteArray(R"({"identifier":"asha","password":"pw"})"));
    const auto& v = store->values();
    // Tokens are read through storedSessionValue, while the other keys are compared as the raw
    // stored strings.
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-1"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref-1"));
    QCOMPARE(v.value("tenant_name"), QString("Duka la Asha"));
    QCOMPARE(v.value("user_role"), QString("cashier"));
    // The JSON boolean true is stored as the text "true".
    QCOMPARE(v.value("must_change_password"), QString("true"));
    // Both branches from the answer are stored and come back from the store.
    QCOMPARE(awaitTask(service->getBranches()).size(), 2);
    QCOMPARE(awaitTask(service->getActiveBranch())->name, QString("Main"));

    // An answer without an active branch keeps the stored one.
    server->onJson("POST", "/api/v1/auth/login", 200, loginAnswer(false));
    awaitTask(service->login("asha", "pw"));
    QCOMPARE(awaitTask(service->getActiveBranch())->id, QString("b-1"));
  }

  void failedSignInStoresNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("text");
    // A 201 counts as a failed sign-in even with a full session body. A 401 uses the server's
    // detail text. A 400 without a body gets the generic message, and a 500 gets the server-error
    // message.
    QTest::newRow("201") << 201 << QJsonValue(loginAnswer()) << "Login failed. Please try again.";
    QTest::newRow("401 with detail") << 401 << QJsonValue(QJsonObject{{"detail", "Invalid credentials"}}) << "Invalid credentials";
    QTest::newRow("400 without body") << 400 << QJsonValue(QJsonValue::Null) << "Login failed. Please try again.";
    QTest::newRow("500") << 500 << QJsonValue(QJsonValue::Null) << "Server error. Please try again shortly.";
  }
  void failedSignInStoresNothing() {
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    QFETCH(QString, text);
    server->onResponse("POST", "/api/v1/auth/login", FakeResponse::json(status, body));
    QCOMPARE(failureText(service->login("asha", "wrong")), text);
    // A failed sign-in writes nothing and does not mark the session expired, not even for a 401.
    QVERIFY(store->values().isEmpty());
    QVERIFY(!SessionSignals::instance().sessionExpired.value());
  }

  void registrationBodyKeepsOrderAndLeavesOutEmptyFields() {
    server->onJson("POST", "/api/v1/auth/register", 201, loginAnswer());
    RegistrationRequest request;
    // The fields are set in a different order from the one expected in the body, so the match
    // below shows the service writes keys in its own fixed order.
    request.businessName = "Duka";
    request.businessType = "retail_shop";
    request.confirmPassword = "pw";
    request.ownerName = "Asha";
    request.password = "pw";
    request.phoneNumber = "+255700000001";
    request.referralSource = "agent";
    request.region = "dar_es_salaam";
    request.verificationToken = "vt";
    awaitTask(service->registerBusiness(request));
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/register").at(0).body,
             QByteArray(R"({"business_name":"Duka","owner_name":"Asha","phone_number":"+255700000001","password":"pw",)"
                        R"("confirm_password":"pw","verification_token":"vt","business_type":"retail_shop",)"
                        R"("region":"dar_es_salaam","referral_source":"agent"})"));
    QVERIFY(store->values().isEmpty());  // the session is its caller's to start

    // The second request fills the optional fields and empties the phone number. Only the key set
    // is checked here, not the byte order.
    request.email = "asha@duka.tz";
    request.businessTypeOther = "Hardware";
    request.referralSourceOther = "Radio";
    request.phoneNumber.clear();
    awaitTask(service->registerBusiness(request));
    // at(1) is the second register request, the one made with the changed fields.
    const auto keys = server->requestsTo("POST", "/api/v1/auth/register").at(1).json().toObject().keys();
    QVERIFY(keys.contains("email") && keys.contains("business_type_other") && keys.contains("referral_source_other"));
    QVERIFY(!keys.contains("phone_number"));
  }

  void otpFailures_data() {
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("retryAfter");  // -1: none
    QTest::addColumn<QString>("message");
    // The message and code are nested in detail. Some rows also put retry_after or code at the top
    // level to show which one is used.
    const QJsonObject detail{{"code", "rate_limited"}, {"retry_after", 30}, {"message", "Too many requests"}};
    // A top-level retry_after of 45 overrides detail's 30. A fractional 12.7 comes out as 12. With
    // no message anywhere, the default "Could not send verification code" is used. A plain string
    // body becomes the message.
    QTest::newRow("top-level wait wins") << QJsonValue(QJsonObject{{"detail", detail}, {"retry_after", 45}})
                                         << "rate_limited" << 45 << "Too many requests";
    QTest::newRow("detail wait") << QJsonValue(QJsonObject{{"detail", detail}}) << "rate_limited" << 30 << "Too many requests";
    QTest::newRow("body code when detail has none")
        << QJsonValue(QJsonObject{{"detail", "Code expired"}, {"code", "code_expired"}}) << "code_expired" << -1 << "Code expired";
    QTest::newRow("fractional wait") << QJsonValue(QJsonObject{{"retry_after", 12.7}}) << QString() << 12
                                     << "Could not send verification code";
    QTest::newRow("text body") << QJsonValue("Provider down") << QString() << -1 << "Provider down";
  }
  void otpFailures() {
    QFETCH(QJsonValue, body);
    QFETCH(QString, code);
    QFETCH(int, retryAfter);
    QFETCH(QString, message);
    // Every row answers with status 429.
    server->onResponse("POST", "/api/v1/auth/register/request-otp", FakeResponse::json(429, body));
    try {
      awaitTask(service->requestRegistrationOtp("+255700000001"));
      QFAIL("no OtpException");
    } catch (const OtpException& e) {
      // A missing code compares as an empty string and a missing wait as -1, matching the
      // sentinels in the data rows.
      QCOMPARE(e.code().value_or(QString()), code);
      QCOMPARE(e.retryAfter().value_or(-1), qint64(retryAfter));
      QCOMPARE(e.message(), message);
    }
  }

  void otpAnswers() {
    // expires_in is sent as the double 300.0 and still reads back as the integer 300.
    server->onJson("POST", "/api/v1/auth/register/request-otp-email", 200, QJsonObject{{"expires_in", 300.0}, {"resend_in", 60}});
    const auto result = awaitTask(service->requestRegistrationEmailOtp("asha@duka.tz"));
    QCOMPARE(result.expiresIn, 300);
    QCOMPARE(result.resendIn, 60);

    server->onJson("POST", "/api/v1/auth/register/verify-otp", 200, QJsonObject{{"verification_token", "vt-9"}});
    QCOMPARE(awaitTask(service->verifyRegistrationOtp("+255700000001", "123456")), QString("vt-9"));
    // The phone number goes before the code in the verify body.
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/register/verify-otp").at(0).body,
             QByteArray(R"({"phone_number":"+255700000001","code":"123456"})"));

    server->onJson("POST", "/api/v1/auth/register/verify-otp-email", 200, QJsonObject{{"verification_token", 5}});
    // A number where the token string is expected raises JsonTypeError, not OtpException. A 400
    // with an empty object does raise OtpException.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(service->verifyRegistrationEmailOtp("a@b.tz", "1")));
    server->onJson("POST", "/api/v1/auth/register/verify-otp-email", 400, QJsonObject{});
    QVERIFY_THROWS_EXCEPTION(OtpException, awaitTask(service->verifyRegistrationEmailOtp("a@b.tz", "1")));
  }

  void passwordAndBusinessBodies() {
    server->onJson("POST", "/api/v1/auth/change-password", 200, QJsonObject{});
    // With no current password, the body holds only the new password and its confirmation.
    awaitTask(service->changePassword(std::nullopt, "new", "new"));
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/change-password").at(0).body,
             QByteArray(R"({"new_password":"new","confirm_password":"new"})"));
    server->onJson("POST", "/api/v1/auth/reset-password", 400, QJsonObject{});
    // A 400 with an empty body gives the fixed text "Failed to reset password". The request body
    // is still checked after the failure.
    QCOMPARE(failureText(service->resetPassword("asha", "1234", "n", "n")), QString("Failed to reset password"));
    QCOMPARE(server->requestsTo("POST", "/api/v1/auth/reset-password").at(0).body,
             QByteArray(R"({"identifier":"asha","otp":"1234","new_password":"n","confirm_password":"n"})"));

    // A stale tenant name is stored so the test can see the answer's name replace it.
    store->setValue("tenant_name", "Old");
    server->onJson("PATCH", "/api/v1/auth/my-business", 200, QJsonObject{{"id", "t-1"}, {"name", "New Name"}});
    const Tenant t = awaitTask(service->updateMyBusiness("New Name", "retail_shop", std::nullopt, std::nullopt, "21:00"));
    QCOMPARE(t.name, QString("New Name"));
    QCOMPARE(server->requestsTo("PATCH", "/api/v1/auth/my-business").at(0).body,
             QByteArray(R"({"name":"New Name","business_type":"retail_shop","business_type_other":null,"daily_report_time":"21:00"})"));
    QCOMPARE(store->values().value("tenant_name"), QString("New Name"));
  }

  void profileUpdateKeepsStoredContactsTheAnswerLacks() {
    // The stored email must survive an update whose answer has no email field.
    store->setValue("user_email", "asha@duka.tz");
    server->onJson("PUT", "/api/v1/auth/me", 200,
                   QJsonObject{{"id", "u-1"}, {"name", "Asha M"}, {"role", "owner"}, {"tenant_id", "t-1"}});
    awaitTask(service->updateProfile("Asha M", std::nullopt, std::nullopt));
    // With the contact arguments set to nullopt, only the name goes into the body.
    QCOMPARE(server->requestsTo("PUT", "/api/v1/auth/me").at(0).body, QByteArray(R"({"name":"Asha M"})"));
    QCOMPARE(store->values().value("user_name"), QString("Asha M"));
    QCOMPARE(store->values().value("user_email"), QString("asha@duka.tz"));

    // A 422 whose detail is a list of objects yields the msg text of its entry.
    server->onJson("PUT", "/api/v1/auth/me", 422, QJsonObject{{"detail", QJsonArray{QJsonObject{{"msg", "Email taken"}}}}});
    QCOMPARE(failureText(service->updateProfile("A", "x@y.tz", std::nullopt)), QString("Email taken"));
  }

  void branchSwitchReplacesOnlyTokensAndBranch() {
    server->onJson("POST", "/api/v1/auth/login", 200, loginAnswer());
    awaitTask(service->login("asha", "pw"));
    const auto before = store->values();
    server->onJson("POST", "/api/v1/auth/switch-branch", 200,
                   QJsonObject{{"access_token", "acc-2"}, {"refresh_token", "ref-2"}, {"branch", branchJson("b-2", "Kariakoo")}});
    // The ticket is taken before the switch. switchBranch only asks the server, and
    // storeBranchSession writes the result only if the ticket's session is still current.
    const SessionTicket asked = service->session();
    const auto result = awaitTask(service->switchBranch("b-2"));
    QCOMPARE(result.branch.name, QString("Kariakoo"));
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-1"));  // asked, not stored
    QVERIFY(awaitTask(service->storeBranchSession(asked, result)));
    // The first store ends the session the ticket names, so storing again with the same ticket is
    // refused and returns false.
    QVERIFY(!awaitTask(service->storeBranchSession(asked, result)));  // that session has ended
    const auto after = store->values();
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-2"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref-2"));
    QCOMPARE(awaitTask(service->getActiveBranch())->id, QString("b-2"));
    // Apart from the tokens and the active branch, the user, tenant, branch-list and permission
    // keys stay exactly as login left them.
    for (const auto& key : {"user_id", "tenant_id", "tenant_name", "branches", "user_permissions"})
      QCOMPARE(after.value(key), before.value(key));

    server->onJson("POST", "/api/v1/auth/switch-branch", 403, QJsonObject{});
    // A 403 maps to the permission text and leaves the stored tokens from the earlier switch in
    // place.
    QCOMPARE(failureText(service->switchBranch("b-1")), QString("You do not have permission to do that."));
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-2"));
  }

  void sessionIsRebuiltFromTheStoreWithoutNetwork() {
    // With no server, every answer below must come from the store alone.
    server.reset();  // nothing answers
    store->setValue("access_token", "acc");
    store->setValue("user_id", "u-1");
    store->setValue("user_name", "Asha");
    store->setValue("user_role", "cashier");
    store->setValue("tenant_id", "t-1");
    // Permissions are stored as JSON array text and are parsed back into a list.
    store->setValue("user_permissions", R"(["sales:view","expenses:view"])");
    // The upper-case "TRUE" does not count as true, as the check on mustChangePassword below
    // shows.
    store->setValue("must_change_password", "TRUE");
    QVERIFY(awaitTask(service->isAuthenticated()));
    const auto user = awaitTask(service->getCurrentUser());
    QVERIFY(user);
    QCOMPARE(user->permissions, (QStringList{"sales:view", "expenses:view"}));
    // isActive comes out true even though no key for it was stored.
    QVERIFY(user->isActive);
    QVERIFY(!user->mustChangePassword);
    QVERIFY(!user->branchId);
    QVERIFY(!user->email);

    // The numeric id 4 in the stored branch becomes the string "4" as branchId.
    store->setValue("active_branch", R"({"id":4,"name":"Main","code":"M"})");
    QCOMPARE(awaitTask(service->getCurrentUser())->branchId, std::optional<QString>("4"));
    const auto tenant = awaitTask(service->getCurrentTenant());
    QCOMPARE(tenant->id, QString("t-1"));
    // tenant_name was never stored, so the rebuilt tenant has an empty name.
    QCOMPARE(tenant->name, QString());

    // An empty tenant_id counts as no tenant, and an empty user_id counts as no user.
    store->setValue("tenant_id", "");
    QVERIFY(!awaitTask(service->getCurrentTenant()));
    store->setValue("user_id", "");
    QVERIFY(!awaitTask(service->getCurrentUser()));

    // logout empties the whole store even with no server to answer.
    awaitTask(service->logout());
    QVERIFY(store->values().isEmpty());
  }
};

ZORVEK_TEST(AuthServiceTest);
#include "test_auth_service.moc"
