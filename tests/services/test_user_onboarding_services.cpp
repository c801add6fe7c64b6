/*
 * Tests the user and onboarding services through a hand-built ApiClient over a FakeServer; init
 * makes both for each test and cleanup drops the client before the server. Each test sets a route,
 * calls a service method, and checks the parsed record, the sent body, or the failure text. A
 * later route for the same method and path answers the following calls, so one test takes a route
 * through several answers in turn. failureText gives a marker for a JsonTypeError and the what()
 * text of any other std::exception.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "services/onboarding_service.h"
#include "services/user_service.h"
#include "support/await_task.h"
#include "support/fake_server.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// A session store of its own for a client built by hand.
SecureStorageService memoryStorage() { return SecureStorageService(std::make_shared<InMemorySecureStore>()); }


using namespace std::chrono_literals;

QJsonObject staffJson() {
  // permissions mixes a string with the number 5, which staffRecord expects to read as "5".
  return QJsonObject{{"id", "s-1"}, {"name", "Juma"}, {"role", "cashier"}, {"staff_id", "JUMA01"},
                     {"temporary_password", "tmp-1"}, {"permissions", QJsonArray{"sales:view", 5}}};
}

QJsonObject checklistItem(const QString& key) {
  return QJsonObject{{"key", key}, {"completed", true}, {"count", 3}, {"required", true}};
}

}  // namespace

class UserOnboardingServicesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeServer> server;
  std::shared_ptr<ApiClient> client;

  // JsonTypeError has its own clause ahead of std::exception; an exception of neither kind passes
  // through and fails the test.
  template <class T>
  QString failureText(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const JsonTypeError&) {
      return QStringLiteral("<type error>");
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
  }
  template <class T>
  QString failureText(ServerCall<T>&& call) {
    return failureText(std::move(call).unguarded());
  }

 private slots:
  void init() {
    server = std::make_unique<FakeServer>();
    // Both timeouts are 5 seconds, and the in-memory store keeps each test's session apart.
    client = std::make_shared<ApiClient>(ApiClient::Options{server->baseUrl(), 5s, 5s}, memoryStorage());
  }
  void cleanup() {
    client.reset();
    server.reset();
  }

  void staffRecord() {
    const StaffUser s = StaffUser::fromJson(staffJson());
    // The record reads as active though staffJson has no is_active field.
    QVERIFY(s.isActive);
    QCOMPARE(s.permissions, (QStringList{"sales:view", "5"}));
    // A "cashier" role is labelled "Staff"; so is "super_admin" below, while "owner" and "agent"
    // get labels of their own.
    QCOMPARE(s.roleLabel(), QString("Staff"));
    QCOMPARE(s.temporaryPassword, std::optional<QString>("tmp-1"));
    QJsonObject owner = staffJson();
    owner.insert("role", "owner");
    owner.remove("permissions");
    QCOMPARE(StaffUser::fromJson(owner).roleLabel(), QString("Owner"));
    // With the permissions field removed, the list is empty rather than a failure.
    QVERIFY(StaffUser::fromJson(owner).permissions.isEmpty());
    owner.insert("role", "super_admin");
    QCOMPARE(StaffUser::fromJson(owner).roleLabel(), QString("Staff"));
    owner.insert("role", "agent");
    QCOMPARE(StaffUser::fromJson(owner).roleLabel(), QString("Agent"));
  }

  void staffCalls() {
    server->onJson("GET", "/api/v1/users", 200, QJsonArray{staffJson()});
    UserService users(client);
    QCOMPARE(awaitTask(users.listStaff()).at(0).name, QString("Juma"));

    // An object with items instead of a bare array is a type error, so listStaff reads only an
    // array.
    server->onJson("GET", "/api/v1/users", 200, QJsonObject{{"items", QJsonArray{}}});
    QCOMPARE(failureText(users.listStaff()), QString("<type error>"));
    server->onJson("GET", "/api/v1/users", 500, QJsonObject{});
    QCOMPARE(failureText(users.listStaff()), QString("Server error. Please try again shortly."));

    server->onJson("POST", "/api/v1/users", 201, staffJson());
    // The empty QString and std::nullopt are left out of the body; only name, permissions and
    // branch_id are sent.
    const StaffUser created = awaitTask(users.createStaff("Juma", {"sales:view"}, QString(), std::nullopt, QString("b-1")));
    QCOMPARE(created.staffId, std::optional<QString>("JUMA01"));
    QCOMPARE(server->requestsTo("POST", "/api/v1/users").at(0).body,
             QByteArray(R"({"name":"Juma","permissions":["sales:view"],"branch_id":"b-1"})"));

    server->onJson("PUT", "/api/v1/users/s-1", 200, staffJson());
    awaitTask(users.reactivateStaff("s-1"));
    QCOMPARE(server->requestsTo("PUT", "/api/v1/users/s-1").at(0).body, QByteArray(R"({"is_active":true})"));
    server->onJson("PUT", "/api/v1/users/s-1", 404, QJsonObject{});
    // A 404 gives the general not-found text, while a 400 gives the call's own text.
    QCOMPARE(failureText(users.reactivateStaff("s-1")), QString("The requested item was not found."));
    server->onJson("PUT", "/api/v1/users/s-1", 400, QJsonObject{});
    QCOMPARE(failureText(users.reactivateStaff("s-1")), QString("Failed to update staff"));

    server->onJson("DELETE", "/api/v1/users/s-1", 400, QJsonObject{});
    QCOMPARE(failureText(users.deactivateStaff("s-1")), QString("Failed to revoke access"));
    // A 204 with a null body counts as success for deactivation.
    server->onJson("DELETE", "/api/v1/users/s-1", 204, QJsonValue::Null);
    awaitTask(users.deactivateStaff("s-1"));
  }

  void onboardingStatus() {
    // required_total is sent as 4.0 and read as 4; business_type may be null.
    QJsonObject status{{"items", QJsonArray{checklistItem("add_product"), checklistItem("first_sale")}},
                       {"required_total", 4.0}, {"required_done", 2}, {"ai_enabled", true}, {"business_type", QJsonValue::Null}};
    server->onJson("GET", "/api/v1/onboarding/status", 200, status);
    OnboardingService onboarding(client);
    const auto read = awaitTask(onboarding.getStatus());
    QCOMPARE(read.items.size(), 2);
    QCOMPARE(read.requiredTotal, 4);
    QVERIFY(read.aiEnabled);

    QJsonObject withoutCount = checklistItem("x");
    // Without count, the checklist item cannot be read, so getStatus fails with a type error.
    withoutCount.remove("count");
    status.insert("items", QJsonArray{withoutCount});
    server->onJson("GET", "/api/v1/onboarding/status", 200, status);
    QCOMPARE(failureText(onboarding.getStatus()), QString("<type error>"));

    // A 503 with an empty body still gives the general server-error text.
    server->onResponse("GET", "/api/v1/onboarding/status", FakeResponse::empty(503));
    QCOMPARE(failureText(onboarding.getStatus()), QString("Server error. Please try again shortly."));
    int closedPort = 0;
    {
      FakeServer gone;
      closedPort = gone.port();
    }
    // This client points at a port whose server was destroyed above, so the call gets no answer.
    OnboardingService offline(std::make_shared<ApiClient>(ApiClient::Options{QString("http://127.0.0.1:%1").arg(closedPort), 5s, 5s}, memoryStorage()));
    QCOMPARE(failureText(offline.getStatus()), QString("Unable to connect. Check your internet connection."));
  }

  void suggestions() {
    server->onJson("POST", "/api/v1/onboarding/ai/suggest", 200,
                   QJsonObject{{"suggestions", QJsonArray{QJsonObject{{"name_en", "Sugar"}, {"name_sw", "Sukari"}, {"price_hint", 1500}},
                                                          QJsonObject{{"name_en", "Salt"}, {"name_sw", "Chumvi"}}}},
                               {"ai_enabled", true}});
    OnboardingService onboarding(client);
    const auto result = awaitTask(onboarding.suggest("products", QJsonObject{{"category_name", "Groceries"}}));
    QCOMPARE(result.suggestions.size(), 2);
    // price_hint 1500 becomes 1500.0; the second suggestion has none and reads as empty.
    QCOMPARE(result.suggestions[0].priceHint, std::optional<double>(1500.0));
    QVERIFY(!result.suggestions[1].priceHint);
    QVERIFY(!result.errorCode);
    QCOMPARE(server->requestsTo("POST", "/api/v1/onboarding/ai/suggest").at(0).body,
             QByteArray(R"({"type":"products","context":{"category_name":"Groceries"}})"));

    server->onJson("POST", "/api/v1/onboarding/ai/suggest", 200,
                   QJsonObject{{"suggestions", QJsonArray{}}, {"ai_enabled", true}, {"cached", "no"}});
    QCOMPARE(failureText(onboarding.suggest("products", {})), QString("<type error>"));
  }
};

ZORVEK_TEST(UserOnboardingServicesTest);
#include "test_user_onboarding_services.moc"
