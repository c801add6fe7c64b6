/*
 * Tests SecureStorageService over an InMemorySecureStore the test also reads and writes directly.
 * The tokens and active branch live inside one "session" item, read here with storedSessionValue,
 * while tenant, user, branches and flags are plain keys. Writes that touch the session take a
 * SessionTicket from session(); a branch switch or endSession makes older tickets stale, and a
 * refreshed access token is stored only while its ticket is current and the stored refresh token
 * still matches. Readers parse stored text strictly: bad JSON in some keys gives empty results, in
 * others a JsonTypeError.
 */
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "platform/secure_store.h"
#include "platform/secure_storage_service.h"
#include "support/await_task.h"
#include "support/stored_session.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// The subdomain "asha" is what saveAuthData stores as tenant_subdomain.
QJsonObject tenant() { return {{"id", "t-1"}, {"name", "Duka la Asha"}, {"subdomain", "asha"}}; }
// withEmail false builds a user without e-mail, whose session removes the stored user_email.
QJsonObject user(bool withEmail = true) {
  QJsonObject u{{"id", "u-1"}, {"name", "Asha"}, {"phone_number", "+255700000001"}, {"role", "owner"},
                {"permissions", QJsonArray{"sales:view", "inventory:view"}}};
  if (withEmail) u.insert("email", "asha@duka.tz");
  return u;
}
// The id is any JSON value so branches can have text or number ids; the ordered object keeps key
// order, so the stored active branch compares as exact text.
OrderedJsonObject branch(const QJsonValue& id) {
  return OrderedJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", "Main"}, {"code", "M"}};
}

}  // namespace

class SecureStorageServiceTest : public QObject {
  Q_OBJECT
  std::shared_ptr<InMemorySecureStore> store;
  std::unique_ptr<SecureStorageService> service;

  // Saves a whole session under the current ticket, with two branches whose ids are one text and
  // one number.
  void saveSession(std::optional<OrderedJsonObject> active, bool withEmail = true, bool mustChange = false) {
    QVERIFY(awaitTask(service->saveAuthData(service->session(), "acc", "ref", "bearer", mustChange, tenant(),
                                            user(withEmail), active, {branch("b-1"), branch(2)})));
  }

 private slots:
  // A fresh store and service per test, so no value carries over from the last one.
  void init() {
    store = std::make_shared<InMemorySecureStore>();
    service = std::make_unique<SecureStorageService>(store);
  }

  void savesAWholeSession() {
    saveSession(branch(12), true, true);
    const auto& v = store->values();
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref"));
    QCOMPARE(v.value("token_type"), QString("bearer"));
    QCOMPARE(v.value("tenant_subdomain"), QString("asha"));
    QCOMPARE(v.value("user_phone"), QString("+255700000001"));
    // Permissions are stored as compact JSON array text.
    QCOMPARE(v.value("user_permissions"), QString(R"(["sales:view","inventory:view"])"));
    QCOMPARE(storedSessionValue(store, "active_branch"),
             QString(R"({"id":12,"tenant_id":"t-1","name":"Main","code":"M"})"));
    QCOMPARE(v.value("must_change_password"), QString("true"));
    // The numeric id 12 reads back as the text "12".
    QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("12"));
    QCOMPARE(awaitTask(service->getBranches()).size(), 2);
    QCOMPARE(awaitTask(service->getUserPermissions()), (QStringList{"sales:view", "inventory:view"}));
    QVERIFY(awaitTask(service->isAuthenticated()));
    QVERIFY(awaitTask(service->getMustChangePassword()));
  }

  void sessionWithoutBranchOrEmailKeepsAndRemovesTheRightKeys() {
    saveSession(branch("b-1"));
    // The e-mail passed as nullopt leaves the stored user_email as it was.
    QVERIFY(awaitTask(service->saveUserProfile(service->session(), "Asha M", std::nullopt, std::nullopt)));
    QCOMPARE(store->values().value("user_email"), QString("asha@duka.tz"));  // profile without e-mail keeps it
    QCOMPARE(store->values().value("user_name"), QString("Asha M"));

    // A session saved with no active branch keeps the branch already stored.
    saveSession(std::nullopt, /*withEmail=*/false);
    QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("b-1"));  // kept
    QVERIFY(!store->values().contains("user_email"));  // a session without e-mail removes it

    // Missing permissions and an empty branch list are both stored as "[]".
    QJsonObject noPermissions = user();
    noPermissions.remove("permissions");
    QVERIFY(awaitTask(
        service->saveAuthData(service->session(), "a", "r", "bearer", false, tenant(), noPermissions, std::nullopt, {})));
    QCOMPARE(store->values().value("user_permissions"), QString("[]"));
    QCOMPARE(store->values().value("branches"), QString("[]"));
    QVERIFY(awaitTask(service->getUserPermissions()).isEmpty());
  }

  void nonTextUserValueIsATypeError() {
    QJsonObject badUser = user();
    // A number where text is expected throws JsonTypeError before anything is written: the store
    // stays empty.
    badUser.insert("id", 5);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(service->saveAuthData(service->session(), "a", "r", "bearer",
                                                                            false, tenant(), badUser, std::nullopt,
                                                                            {})));
    QVERIFY(store->values().isEmpty());
  }

  void flagsAndTokensReadStrictly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("flag");
    // Only the exact lowercase "true" reads as true; "TRUE", "1" and empty read as false, while
    // any non-empty access token counts as authenticated.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("capitals") << "TRUE" << false;
    QTest::newRow("digit one") << "1" << false;
    QTest::newRow("empty") << "" << false;
  }
  void flagsAndTokensReadStrictly() {
    QFETCH(QString, stored);
    QFETCH(bool, flag);
    store->setValue("must_change_password", stored);
    store->setValue("setup_checklist_dismissed", stored);
    store->setValue("access_token", stored);
    QCOMPARE(awaitTask(service->getMustChangePassword()), flag);
    QCOMPARE(awaitTask(service->getSetupChecklistDismissed()), flag);
    QCOMPARE(awaitTask(service->isAuthenticated()), !stored.isEmpty());
  }

  void unreadableStoredValues() {
    // Unparsable text or a non-array gives no permissions; a non-text item such as 5 comes back as
    // "5".
    store->setValue("user_permissions", "{not json");
    QVERIFY(awaitTask(service->getUserPermissions()).isEmpty());
    store->setValue("user_permissions", R"({"a":1})");
    QVERIFY(awaitTask(service->getUserPermissions()).isEmpty());
    store->setValue("user_permissions", R"(["a",5])");
    QCOMPARE(awaitTask(service->getUserPermissions()), (QStringList{"a", "5"}));

    // An active branch that is not an object, or not JSON, throws JsonTypeError, as does a branch
    // list with a non-object item; an object without an id gives no id.
    store->setValue("active_branch", "[1]");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(service->getActiveBranch()));
    store->setValue("active_branch", "{oops");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(service->getActiveBranchId()));
    store->setValue("branches", R"([{"id":1}, 2])");
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(service->getBranches()));
    store->setValue("active_branch", R"({"name":"no id"})");
    QVERIFY(!awaitTask(service->getActiveBranchId()));
  }

  void branchSessionReplacesOnlyTokensAndBranch() {
    saveSession(branch("b-1"));
    const auto before = store->values();
    // Taken before the switch: saveBranchSession accepts it, then it is no longer current.
    const SessionTicket beforeSwitch = service->session();
    QVERIFY(awaitTask(service->saveBranchSession(beforeSwitch, "acc-2", branch("b-2"), "ref-2")));
    QVERIFY(!beforeSwitch.isCurrent());  // a switch begins a new session
    auto after = store->values();
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-2"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref-2"));
    QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("b-2"));
    // Keys outside the tokens and the branch keep their earlier values.
    for (const auto& key : {"user_id", "tenant_id", "branches", "user_permissions"}) QCOMPARE(after.value(key), before.value(key));
  }

  // A refreshed access token is stored only beside the refresh token it was asked with, in the
  // session that asked: never beside another session's refresh token and branch.
  void refreshStoredOnlyBesideItsRefreshToken_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("stored");
    QTest::newRow("nothing changed") << "" << true;
    QTest::newRow("refresh token replaced in the store") << "replaced" << false;
    QTest::newRow("refresh token gone from the store") << "gone" << false;
    QTest::newRow("another session begun") << "ended" << false;
  }
  void refreshStoredOnlyBesideItsRefreshToken() {
    QFETCH(QString, meanwhile);
    QFETCH(bool, stored);
    saveSession(branch("b-1"));
    // Taken after the save; the "replaced" and "gone" cases leave it current, so only the
    // refresh-token check can refuse.
    const SessionTicket asked = service->session();
    // Written behind the service's back (another writer of the same store): the session's
    // generation does not change, only the refresh token does.
    const QJsonObject other{{"access_token", "acc-other"}, {"refresh_token", "ref-other"},
                            {"active_branch", R"({"id":"b-9"})"}};
    const QJsonObject noRefresh{{"access_token", "acc-other"}, {"active_branch", R"({"id":"b-9"})"}};
    if (meanwhile == "replaced") store->setValue("session", QString::fromUtf8(compactJson(other)));
    if (meanwhile == "gone") store->setValue("session", QString::fromUtf8(compactJson(noRefresh)));
    // Ending the session makes the ticket stale while the stored tokens stay as saved.
    if (meanwhile == "ended") service->endSession();
    // Read after the meanwhile step, so a refusal must leave the access token exactly as that step
    // left it.
    const QString before = storedSessionValue(store, "access_token");

    QCOMPARE(awaitTask(service->saveRefreshedAccessToken(asked, "ref", "acc-refreshed")), stored);
    QCOMPARE(storedSessionValue(store, "access_token"), stored ? QString("acc-refreshed") : before);
    if (stored) {
      // Storing replaces only the access token: the refresh token and branch stay.
      QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref"));
      QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("b-1"));
    }
  }

  // A till whose session was kept before the one item existed keeps it: the separate items are
  // read while the one item is absent, and the first change moves the whole session into it.
  void sessionOfSeparateItemsIsKept() {
    // Only separate items, no session item, as a till saved before the one item existed.
    store->setValue("access_token", "acc-old");
    store->setValue("refresh_token", "ref-old");
    store->setValue("active_branch", R"({"id":"b-1","name":"Main"})");
    QVERIFY(awaitTask(service->isAuthenticated()));
    QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("b-1"));

    QVERIFY(awaitTask(service->saveRefreshedAccessToken(service->session(), "ref-old", "acc-new")));
    QCOMPARE(storedSessionValue(store, "access_token"), QString("acc-new"));
    QCOMPARE(storedSessionValue(store, "refresh_token"), QString("ref-old"));
    QCOMPARE(awaitTask(service->getActiveBranchId()), std::optional<QString>("b-1"));
    // The first change moves the whole session into the one item and removes the separate keys.
    for (const char* key : {"access_token", "refresh_token", "active_branch"}) QVERIFY(!store->values().contains(key));
  }

  void deleteAllEmptiesEverything() {
    saveSession(branch("b-1"));
    awaitTask(service->saveSetupChecklistDismissed(true));
    // Also removes the checklist flag saved just before.
    awaitTask(service->deleteAll());
    QVERIFY(store->values().isEmpty());
    QVERIFY(!awaitTask(service->getAccessToken()));
    QVERIFY(!awaitTask(service->isAuthenticated()));
    QVERIFY(!awaitTask(service->getSetupChecklistDismissed()));
    QVERIFY(awaitTask(service->getBranches()).isEmpty());
    QVERIFY(awaitTask(service->getUserPermissions()).isEmpty());

    // Fourteen keys, refresh_token not among them; each has no value except must_change_password,
    // which reads "false" even with nothing stored.
    const auto all = awaitTask(service->getAllAuthData());
    QCOMPARE(all.size(), 14);
    QVERIFY(!all.contains("refresh_token"));
    for (auto it = all.begin(); it != all.end(); ++it) {
      if (it.key() == "must_change_password") QCOMPARE(*it, std::optional<QString>("false"));
      else QVERIFY2(!it->has_value(), qPrintable(it.key()));
    }
  }
};

ZORVEK_TEST(SecureStorageServiceTest);
#include "test_secure_storage_service.moc"
