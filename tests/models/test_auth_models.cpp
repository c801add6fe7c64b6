/*
 * Checks the JSON readers and writers of the login, user, tenant, branch and update-policy models.
 * The auth readers are strict: a wrong type or a missing required key throws JsonTypeError, while
 * absent optional keys get defaults. The data-driven test drives these throws through Reader
 * closures carried as a QTest column. Writers emit keys in a fixed order, and a branch read from
 * its own output writes the same JSON again. The update-policy reader is lenient and turns unknown
 * or malformed values into defaults instead of throwing.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

#include "models/app_update.h"
#include "models/auth_models.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// JSON written with single quotes, to keep the test data readable.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object(); }

// A user holding every required field; tests remove or overwrite single keys from it.
QJsonObject userJson() {
  return QJsonObject{{"id", "u-1"}, {"name", "Asha"}, {"email", "asha@duka.tz"}, {"phone_number", "+255700000001"},
                     {"role", "cashier"}, {"tenant_id", "t-1"}, {"permissions", QJsonArray{"sales:view"}}};
}

// The smallest login answer the reader accepts. The tenant id is a number here, and the reader
// turns it into text.
QJsonObject loginJson() {
  return QJsonObject{{"access_token", "a"}, {"token_type", "bearer"},
                     {"tenant", obj("{'id':7,'name':'Duka'}")}, {"user", userJson()}};
}

using Reader = std::function<void()>;

}  // namespace

// Lets std::function closures travel in a QTest data column.
Q_DECLARE_METATYPE(Reader)

class AuthModelsTest : public QObject {
  Q_OBJECT
 private slots:
  void loginResponseDefaults() {
    const auto r = LoginResponse::fromJson(loginJson());
    // With the optional keys absent, there is no refresh token, no active branch, an empty branch
    // list and no forced password change.
    QCOMPARE(r.refreshToken, QString());
    QVERIFY(!r.activeBranch);
    QVERIFY(r.branches.isEmpty());
    QVERIFY(!r.mustChangePassword);
    // The numeric tenant id 7 reads as the text "7".
    QCOMPARE(r.tenant.id, QString("7"));
    QCOMPARE(r.tenant.subdomain, QString());

    QJsonObject withNullBranch = loginJson();
    // An explicit null active branch reads the same as an absent one.
    withNullBranch.insert("active_branch", QJsonValue::Null);
    withNullBranch.insert("branches", QJsonArray{obj("{'id':1,'tenant_id':'t-1','name':'Main','code':'M'}")});
    const auto r2 = LoginResponse::fromJson(withNullBranch);
    QVERIFY(!r2.activeBranch);
    QCOMPARE(r2.branches.size(), 1);
  }

  void userReadsAndRules() {
    QJsonObject json = userJson();
    json.insert("branch_id", 3);
    const User u = User::fromJson(json);
    // The numeric branch_id 3 comes back as the text "3".
    QCOMPARE(u.branchId, std::optional<QString>("3"));
    QVERIFY(u.isActive);
    QVERIFY(u.hasPermission("sales:view"));
    // Permission checks are case-sensitive.
    QVERIFY(!u.hasPermission("Sales:view"));
    QVERIFY(!u.isOwner());

    json.remove("permissions");
    json.insert("role", "super_admin");
    const User admin = User::fromJson(json);
    QVERIFY(admin.permissions.isEmpty());
    // super_admin passes any permission even with an empty list.
    QVERIFY(admin.hasPermission("anything:at_all"));
    json.insert("role", "Owner");
    // Role matching is case-sensitive, so "Owner" is not an owner.
    QVERIFY(!User::fromJson(json).isOwner());
    json.insert("role", "agent");
    QVERIFY(User::fromJson(json).isAgent());

    json.insert("must_change_password", true);
    // copyWith with no arguments clears mustChangePassword and keeps the other fields.
    const User changed = User::fromJson(json).copyWith();
    QVERIFY(!changed.mustChangePassword);
    QCOMPARE(changed.id, QString("u-1"));
    QCOMPARE(changed.email, std::optional<QString>("asha@duka.tz"));
  }

  void branchRoundTripAndDefaults() {
    const Branch b = Branch::fromJson(obj("{'id':12,'tenant_id':'t-1','name':'Kariakoo','code':'KRK'}"));
    QCOMPARE(b.id, QString("12"));
    // An absent timezone and status get defaults, and the default status makes isActive true.
    QCOMPARE(b.timezone, QString("Africa/Dar_es_Salaam"));
    QCOMPARE(b.status, QString("active"));
    QVERIFY(b.isActive());
    // Every key is written in this fixed order, optional ones included.
    QCOMPARE(b.toJson().keys(), (QStringList{"id", "tenant_id", "name", "code", "location", "timezone", "status", "is_primary"}));
    const Branch back = Branch::fromJson(b.toJson());
    // Reading the written JSON and writing it again gives the same bytes.
    QCOMPARE(back.toJson().toJson(), b.toJson().toJson());
    QVERIFY(!Branch::fromJson(obj("{'name':'X','code':'X','status':'closed'}")).isActive());
    // A branch without an id gets the text "null" as its id.
    QCOMPARE(Branch::fromJson(obj("{'name':'X','code':'X'}")).id, QString("null"));
  }

  void writersKeepKeyOrder() {
    const User u = User::fromJson(userJson());
    QCOMPARE(u.toJson().keys(), (QStringList{"id", "name", "email", "phone_number", "role", "is_active",
                                             "must_change_password", "tenant_id", "branch_id", "permissions"}));
    // An absent branch id is written as JSON null, not left out.
    QCOMPARE(u.toJson().value("branch_id"), QJsonValue(QJsonValue::Null));
    const Tenant t = Tenant::fromJson(obj("{'id':'t-1','name':'Duka'}"));
    QCOMPARE(t.toJson().keys(), (QStringList{"id", "name", "subdomain", "business_type", "business_type_other", "region",
                                             "daily_report_time"}));
  }

  void strictReadersRefuseWrongTypes_data() {
    QTest::addColumn<Reader>("read");
    // Removes the key when the value is undefined and overwrites it otherwise, then reads the user
    // inside the closure.
    auto user = [](const char* key, const QJsonValue& v) {
      return Reader([=] {
        QJsonObject json = userJson();
        if (v.isUndefined()) json.remove(key); else json.insert(key, v);
        User::fromJson(json);
      });
    };
    QTest::newRow("user without name") << user("name", QJsonValue::Undefined);
    QTest::newRow("user id number") << user("id", 5);
    // One non-text element fails the whole permission list.
    QTest::newRow("user permission number") << user("permissions", QJsonArray{"a", 5});
    QTest::newRow("user permissions text") << user("permissions", "sales:view");
    // Text is refused for a boolean, even "true".
    QTest::newRow("user is_active text") << user("is_active", "true");
    QTest::newRow("user email number") << user("email", 1);
    QTest::newRow("tenant name null") << Reader([] { Tenant::fromJson(obj("{'id':'t','name':null}")); });
    QTest::newRow("branch without code") << Reader([] { Branch::fromJson(obj("{'name':'X'}")); });
    QTest::newRow("branch is_primary text") << Reader([] { Branch::fromJson(obj("{'name':'X','code':'X','is_primary':'yes'}")); });
    QTest::newRow("login without token type") << Reader([] {
      QJsonObject json = loginJson();
      json.remove("token_type");
      LoginResponse::fromJson(json);
    });
    QTest::newRow("login active branch text") << Reader([] {
      QJsonObject json = loginJson();
      json.insert("active_branch", "main");
      LoginResponse::fromJson(json);
    });
    QTest::newRow("login branch element text") << Reader([] {
      QJsonObject json = loginJson();
      json.insert("branches", QJsonArray{"main"});
      LoginResponse::fromJson(json);
    });
    QTest::newRow("login user missing") << Reader([] {
      QJsonObject json = loginJson();
      json.remove("user");
      LoginResponse::fromJson(json);
    });
  }
  void strictReadersRefuseWrongTypes() {
    QFETCH(Reader, read);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, read());
  }

  // Status matches only in lower case and anything else reads as current. installed_build takes an
  // integer or integer text, and a fraction or a boolean gives 0.
  void releasePolicyReadsLeniently_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("installedBuild");
    QTest::newRow("required") << QByteArray("{'status':'required','installed_build':37}") << int(AppUpdateStatus::required) << qint64(37);
    QTest::newRow("capitals are current") << QByteArray("{'status':'REQUIRED'}") << int(AppUpdateStatus::current) << qint64(0);
    QTest::newRow("missing status") << QByteArray("{}") << int(AppUpdateStatus::current) << qint64(0);
    QTest::newRow("optional, build as text") << QByteArray("{'status':'optional','installed_build':'37'}") << int(AppUpdateStatus::optional) << qint64(37);
    QTest::newRow("build with a fraction") << QByteArray("{'installed_build':37.5}") << int(AppUpdateStatus::current) << qint64(0);
    QTest::newRow("build boolean") << QByteArray("{'installed_build':true}") << int(AppUpdateStatus::current) << qint64(0);
  }
  void releasePolicyReadsLeniently() {
    QFETCH(QByteArray, json);
    QFETCH(int, status);
    QFETCH(qint64, installedBuild);
    const auto p = AppUpdatePolicy::fromJson(obj(json.constData()));
    QCOMPARE(int(p.status), status);
    QCOMPARE(p.installedBuild, installedBuild);
    // Absent text fields get a fixed default platform, title and message.
    QCOMPARE(p.platform, QString("android"));
    QCOMPARE(p.title, QString("A Zorvek update is available"));
    QCOMPARE(p.message, QString("Update Zorvek to continue using the latest version."));
  }

  void releasePolicyTextFields() {
    // A numeric latest_version_name becomes text, unlike in the strict auth readers.
    const auto p = AppUpdatePolicy::fromJson(obj("{'platform':'windows','latest_version_name':2,'store_url':'https://x','title':'T'}"));
    QCOMPARE(p.platform, QString("windows"));
    QCOMPARE(p.latestVersionName, QString("2"));
    QCOMPARE(p.storeUrl, QString("https://x"));
    QCOMPARE(p.title, QString("T"));
  }
};

ZORVEK_TEST(AuthModelsTest);
#include "test_auth_models.moc"
