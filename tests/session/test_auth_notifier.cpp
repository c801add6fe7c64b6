/*
 * Tests the sign-in notifier through its whole session life: signing in, failed sign-ins,
 * restoring from the store at the next start, signing out, switching branch and deciding who owns
 * the local tables. Each test builds a SessionFixture, which gives it a fresh database file, a
 * fake server, an in-memory secure store and one provider container. Most tests sign in with
 * f.login, which also waits for the background sync pass that the sign-in starts. They then drive
 * AuthNotifier and check its state, the store, the crash reporter's scope, the table rows and the
 * requests the fake server recorded. ZORVEK_TEST registers each test class.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "sync/sync_engine.h"
#include "session_fixture.h"
#include "support/log_capture.h"
#include "support/test_registry.h"
#include "support/stored_session.h"

using session_test::Account;
using session_test::await;

namespace {
// The Account defaults make this an owner with tokens access-1 and refresh-1, which later checks
// compare against.
const Account owner{"t-1", "u-1"};
}

class AuthSignInTest : public QObject {
  Q_OBJECT

 private slots:
  // loginAnswer names the tenant "Duka " + tenantId, so the crash scope should carry "Duka t-1" as
  // tenant_name.
  void signInOpensSessionStoresItAndSetsCrashScope() {
    SessionFixture f;
    QVERIFY(f.login(owner));

    const AuthState& s = f.state();
    QVERIFY(s.isAuthenticated);
    QVERIFY(!s.isLoading);
    QVERIFY(!s.errorMessage);
    QCOMPARE(s.user->id, QString("u-1"));
    QCOMPARE(s.tenant->id, QString("t-1"));
    QCOMPARE(s.activeBranch->id, QString("b-1"));
    QCOMPARE(s.branches.size(), 2);
    QVERIFY(s.hasPermission("inventory:view"));  // owners hold every key
    QCOMPARE(s.homeRoute(), QString("/home"));
    // The stored access token is the one the fake server answered, not a value the notifier makes
    // up.
    QCOMPARE(storedSessionValue(f.store, "access_token"), QString("access-1"));

    // CrashReporter is a process-wide singleton, and the fixture resets its scope in both its
    // constructor and destructor, so what it holds here came from this sign-in.
    const auto& scope = CrashReporter::instance();
    QCOMPARE(scope.user()->id, QString("u-1"));
    QCOMPARE(scope.user()->data.value("tenant_name").toString(), QString("Duka t-1"));
    QCOMPARE(scope.tags().value("tenant_id"), QString("t-1"));
    QCOMPARE(scope.tags().value("user_role"), QString("owner"));
  }

  // Only status 200 counts as success: a 201 carrying a valid answer still fails with the generic
  // text.
  void failedSignInKeepsSignedOut_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("2xx other than 200") << 201 << session_test::loginAnswer(owner) << "Login failed. Please try again.";
    QTest::newRow("refused with detail") << 401 << QJsonObject{{"detail", "Invalid credentials"}}
                                         << "Invalid credentials";
    // The text for this row is never compared (see the status check below); the row only requires
    // that some text is given.
    QTest::newRow("server error without text") << 500 << QJsonObject{} << "Login failed. Please try again.";
  }
  void failedSignInKeepsSignedOut() {
    QFETCH(int, status);
    QFETCH(QJsonObject, body);
    QFETCH(QString, error);
    SessionFixture f;
    // Every sign-in in this test gets the row's status and body from the fake server.
    f.server.onJson("POST", "/api/v1/auth/login", status, body);

    // The failure reaches the caller with its user text; the session keeps none.
    const QString failure = session_test::failureText(f.auth().signIn("asha", "pw"));
    QVERIFY(!failure.isEmpty());
    // A 500 is only checked for a non-empty failure text.
    if (status != 500) QCOMPARE(failure, error);
    QVERIFY(!f.state().isAuthenticated);
    QVERIFY(!f.state().isLoading);
    QVERIFY(!f.state().errorMessage);
    // The store being empty shows that a failed sign-in writes no part of the session.
    QVERIFY(f.store->values().isEmpty());
    QVERIFY(!CrashReporter::instance().user());
    // The fixtures' form answers false.
    QVERIFY(!await(f.auth().login("asha", "pw")));

    // Any change without an error text clears one.
    QVERIFY(!f.state().copyWith({.errorMessage = error}).copyWith({.isLoading = false}).errorMessage);
  }

  // A sign-in, and a registration's commit, fill the local tables at once: one forced pass,
  // not awaited by the caller, reaches the server; a refused sign-in starts none.
  void signInStartsOneForcedPass_data() {
    // "login" goes through AuthNotifier::login; "commitLogin" fetches the answer from the auth
    // service and then hands it to the notifier to commit.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("signsIn");
    QTest::newRow("sign-in") << "login" << true;
    QTest::newRow("refused sign-in") << "login" << false;
    QTest::newRow("registration") << "commitLogin" << true;
  }
  void signInStartsOneForcedPass() {
    QFETCH(QString, how);
    QFETCH(bool, signsIn);
    SessionFixture f;
    // The log capture counts sync-engine lines, so it can show how many passes started and whether
    // they were forced.
    LogCapture log(QStringLiteral("ZorvekSync"));
    // The pull is given an answer so that the background pass can finish and the engine goes idle.
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    SyncEngine& engine = f.container->read(syncEngineProvider);

    // The service's login only fetches the answer. The notifier's commitLogin is what opens the
    // session, and it alone should start the pass.
    if (how == "commitLogin") {
      f.serve(owner);
      const LoginResponse stored =
          await(f.container->read(authServiceProvider).login("u-1@example.co.tz", "siri-1234"));
      await(f.auth().commitLogin(stored));
    } else if (signsIn) {
      f.serve(owner);
      QVERIFY(await(f.auth().login("u-1@example.co.tz", "siri-1234")));
      QVERIFY(engine.isFlushing());  // started, and the sign-in did not wait for it
    } else {
      // A 401 with a detail is refused, so no session opens and no pass may start.
      f.server.onJson("POST", "/api/v1/auth/login", 401, QJsonObject{{"detail", "Invalid credentials"}});
      QVERIFY(!await(f.auth().login("asha", "siri-1234")));
      QVERIFY(!engine.isFlushing());
      QCOMPARE(log.count("flush start"), 0);
      QCOMPARE(f.server.countOf("GET", "/api/v1/sync/pull"), 0);
      return;
    }
    // Waits until exactly one pull has reached the server and the engine is idle, whichever path
    // started the pass.
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/sync/pull") == 1 && !engine.isFlushing(); }));
    QVERIFY(f.state().isAuthenticated);
    QCOMPARE(log.count("flush start force=true"), 1);
    QCOMPARE(log.count("flush start"), 1);
  }

  // The third Account field makes this user a cashier, so the permission checks differ from those
  // for the owner above.
  void restoreReadsTheStoreWithoutNetwork() {
    SessionFixture f;
    f.login(Account{"t-1", "u-7", "cashier"});
    f.openContainer();  // the next start
    // The crash scope is cleared before the restore, so the user check further down proves that
    // checkAuthStatus sets it again.
    CrashReporter::instance().resetScope();
    const int requestsBefore = static_cast<int>(f.server.requests().size());

    await(f.auth().checkAuthStatus());
    const AuthState& s = f.state();
    QVERIFY(s.isAuthenticated);
    QVERIFY(!s.isLoading);
    QCOMPARE(s.user->id, QString("u-7"));
    // The branch comes from active_branch in the stored sign-in answer, b-1.
    QCOMPARE(s.user->branchId, std::optional<QString>("b-1"));
    QVERIFY(s.hasPermission("sales:view"));
    // The sign-in answer grants a cashier only sales:view; unlike the owner, this user lacks other
    // keys.
    QVERIFY(!s.hasPermission("inventory:view"));
    QCOMPARE(s.tenant->name, QString("Duka t-1"));
    QCOMPARE(s.activeBranch->name, QString("Kariakoo"));
    QCOMPARE(s.branches.size(), 2);
    QCOMPARE(CrashReporter::instance().user()->id, QString("u-7"));
    // No new request: restoring the session reads only the store.
    QCOMPARE(static_cast<int>(f.server.requests().size()), requestsBefore);
  }

  // There are three cases: nothing stored, an empty string stored, and a token with no user fields
  // stored.
  void restoreWithoutUsableSession_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("authenticated");
    QTest::newRow("no token") << QString() << false;
    QTest::newRow("empty token") << QString("") << false;
    QTest::newRow("token without user") << QString("access-1") << true;
  }
  void restoreWithoutUsableSession() {
    QFETCH(QString, token);
    QFETCH(bool, authenticated);
    SessionFixture f;
    // A null QString means the key is never written, which differs from storing an empty string.
    if (!token.isNull()) f.store->setValue("access_token", token);
    // A stale crash user is planted first, so the last check shows that every restore clears it.
    CrashReporter::instance().setUser(CrashReporter::User{"old", std::nullopt, "Old", {}});

    await(f.auth().checkAuthStatus());
    QCOMPARE(f.state().isAuthenticated, authenticated);
    QVERIFY(!f.state().errorMessage);
    QVERIFY(!f.state().user);
    QVERIFY(!f.state().hasPermission("sales:view"));
    // The home route is "/home" even when there is no user.
    QCOMPARE(f.state().homeRoute(), QString("/home"));
    QVERIFY(!CrashReporter::instance().user());
  }

  void smallUpdatesStoreThenChangeState() {
    SessionFixture f;
    f.login(owner);
    f.server.onJson("POST", "/api/v1/auth/login", 200, {});  // unused afterwards

    // Writing the store directly and then refreshing shows that refreshUserProfile reads its
    // values from the store.
    f.store->setValue("user_name", "Asha Mpya");
    await(f.auth().refreshUserProfile());
    QCOMPARE(f.state().user->name, QString("Asha Mpya"));

    Tenant tenant = *f.state().tenant;
    tenant.name = "Duka Jipya";
    // applyTenant updates both the state and the stored tenant_name, as the two checks below show.
    await(f.auth().applyTenant(f.auth().session(), tenant));
    QCOMPARE(f.state().tenant->name, QString("Duka Jipya"));
    QCOMPARE(f.store->values().value("tenant_name"), QString("Duka Jipya"));

    // The store keeps the flag as the text "true"; clearing it below writes the text "false".
    f.store->setValue("must_change_password", "true");
    await(f.auth().refreshUserProfile());
    QVERIFY(f.state().user->mustChangePassword);
    await(f.auth().setMustChangePasswordFalse(f.auth().session()));
    // Both the state's own flag and the user's flag must drop.
    QVERIFY(!f.state().mustChangePassword);
    QVERIFY(!f.state().user->mustChangePassword);
    QCOMPARE(f.store->values().value("must_change_password"), QString("false"));
  }
};
ZORVEK_TEST(AuthSignInTest);

class AuthSignOutTest : public QObject {
  Q_OBJECT

 private slots:
  // Signing out must leave only the theme setting in QSettings, an empty store and empty tables,
  // and must make no call to the server.
  void signOutLeavesOnlyThemeModeAndNothingElse() {
    SessionFixture f;
    f.login(owner);
    // A queued write and a pull cursor give the wipe rows to remove.
    f.queueRow(0);
    f.exec("INSERT INTO sync_meta (entity, last_pulled_at) VALUES ('global', 1765700000)");
    {
      QSettings settings;
      settings.setValue("app_theme_mode", "dark");
      settings.setValue("app_language_code", "sw");
      settings.setValue("dismissed_update_build", 41);
    }
    f.store->setValue("setup_checklist_dismissed", "true");

    await(f.auth().logout());

    // The language code and the dismissed update build are removed; only app_theme_mode remains.
    QCOMPARE(QSettings().allKeys(), QStringList{"app_theme_mode"});
    QCOMPARE(QSettings().value("app_theme_mode").toString(), QString("dark"));
    QVERIFY(f.store->values().isEmpty());
    // totalRows() includes the owner mark, so 0 means that row was removed as well.
    QCOMPARE(f.totalRows(), 0);
    QVERIFY(!CrashReporter::instance().user());
    const AuthState& s = f.state();
    QVERIFY(!s.isAuthenticated && !s.isLoading && !s.errorMessage && !s.user && !s.tenant && !s.activeBranch);
    QVERIFY(s.branches.isEmpty());
    QVERIFY(f.server.requestsTo("POST", "/api/v1/auth/logout").empty());
  }

  // A wipe that fails still ends the session, and the next sign-in, even by the same account,
  // starts from empty tables.
  void failedWipeStillEndsSession() {
    // The sign-out must fail towards its caller but still clear the state, the store and the crash
    // user.
    SessionFixture f;
    f.login(owner);
    f.queueRow(0);
    // The trigger aborts any delete from sync_queue, so the wipe fails partway.
    f.exec("CREATE TRIGGER refuse_wipe BEFORE DELETE ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    // The sign-out fails towards its caller, after it has ended the session.
    const QString failure = session_test::failureText(f.auth().logout());
    // The trigger is dropped at once, so the wipe during the next sign-in can succeed.
    f.exec("DROP TRIGGER refuse_wipe");
    QVERIFY2(failure.startsWith("Logout failed: "), qPrintable(failure));
    QVERIFY(!f.state().errorMessage);
    QVERIFY(!f.state().isAuthenticated);
    QVERIFY(!f.state().isLoading);
    QVERIFY(!f.state().user);
    QVERIFY(f.store->values().isEmpty());
    QVERIFY(!CrashReporter::instance().user());
    // The queued row survived the failed wipe.
    QCOMPARE(f.queueRows(), 1);

    f.serve(owner);
    QCOMPARE(session_test::failureText(f.auth().signIn("u-1@example.co.tz", "siri-1234")), QString());
    f.settleSync();
    // Unlike the same-account case in LocalDataOwnershipTest, where the queued row is kept, here
    // every row except the owner mark is gone.
    QCOMPARE(f.totalRows(false), 0);
  }
};
ZORVEK_TEST(AuthSignOutTest);

class AuthBranchSwitchTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows show that a cashier is refused outright, and that the branch already active succeeds
  // even with a failed write queued. For other branches, a pending (0), failed (3) or conflict (5)
  // write blocks the switch, even for super_admin.
  void refusedSwitchChangesNothing_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<int>("queuedStatus");  // -1: nothing queued
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("staff") << "cashier"
                           << "b-2" << -1 << false << AuthNotifier::refusedBranchSwitchText();
    QTest::newRow("already active") << "owner"
                                    << "b-1" << 3 << true << QString();
    QTest::newRow("failed write") << "owner"
                                  << "b-2" << 3 << false << AuthNotifier::unresolvedChangesText();
    QTest::newRow("conflict") << "owner"
                              << "b-2" << 5 << false << AuthNotifier::unresolvedChangesText();
    QTest::newRow("pending write") << "super_admin"
                                   << "b-2" << 0 << false << AuthNotifier::unresolvedChangesText();
  }
  void refusedSwitchChangesNothing() {
    QFETCH(QString, role);
    QFETCH(QString, branch);
    QFETCH(int, queuedStatus);
    QFETCH(bool, result);
    QFETCH(QString, error);
    SessionFixture f;
    f.login(Account{"t-1", "u-1", role});
    if (queuedStatus >= 0) f.queueRow(queuedStatus);
    // The rows and store contents are taken before the switch, to show that a refused switch
    // touches neither.
    const qint64 rows = f.totalRows();
    const QMap<QString, QString> stored = f.store->values();

    const QString failure = session_test::failureText(f.auth().switchBranch(branch));
    QCOMPARE(failure, error);
    QCOMPARE(failure.isEmpty(), result);
    QVERIFY(!f.state().errorMessage);
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().activeBranch->id, QString("b-1"));
    QCOMPARE(f.totalRows(), rows);
    QCOMPARE(f.store->values(), stored);
    // No row sends a switch request: each refusal happens before the server is called.
    QVERIFY(f.server.requestsTo("POST", "/api/v1/auth/switch-branch").empty());
  }

  void switchWipesSetsBranchAndAwaitsForcedPull() {
    SessionFixture f;
    f.login(owner);
    // The recorded requests are cleared, so the count of pulls below holds only the switch's pass.
    f.server.clearRequests();  // the sign-in's own pass
    f.queueRow(4);             // completed writes do not hold a switch back
    // This global cursor must go with the wipe, which is why the pull below asks for everything
    // since 2000-01-01.
    f.exec("INSERT INTO sync_meta (entity, last_pulled_at) VALUES ('global', 1765700000)");
    f.server.onJson("POST", "/api/v1/auth/switch-branch", 200,
                    QJsonObject{{"access_token", "access-b2"},
                                {"refresh_token", "refresh-b2"},
                                {"branch", session_test::branchJson("b-2", "Mwenge")}});
    // The forced sync pass runs after the wipe with the new branch's token (its pull asks for
    // everything: the cursor went with the wipe), and the switch answers only after it has ended.
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});

    await(f.auth().switchBranch("b-2"));
    const auto pulls = f.server.requestsTo("GET", "/api/v1/sync/pull");
    QCOMPARE(pulls.size(), size_t(1));
    // The pull is sent with the new branch's token, so the token was stored before the pass ran.
    QCOMPARE(pulls[0].header("Authorization"), QString("Bearer access-b2"));
    QCOMPARE(pulls[0].queryValue("since"), QString("2000-01-01T00:00:00Z"));
    QVERIFY(!f.container->read(syncEngineProvider).isFlushing());

    const auto switched = f.server.requestsTo("POST", "/api/v1/auth/switch-branch");
    QCOMPARE(switched.size(), size_t(1));
    // The switch request carries only the target branch_id.
    QCOMPARE(switched[0].json().toObject(), (QJsonObject{{"branch_id", "b-2"}}));
    const AuthState& s = f.state();
    QVERIFY(!s.isLoading && !s.errorMessage);
    QCOMPARE(s.activeBranch->id, QString("b-2"));
    QCOMPARE(s.user->id, QString("u-1"));
    QCOMPARE(s.tenant->id, QString("t-1"));
    QCOMPARE(s.branches.size(), 2);
    QCOMPARE(storedSessionValue(f.store, "access_token"), QString("access-b2"));
    // The user's identity in the store survives the switch; only the tokens and the branch change.
    QCOMPARE(f.store->values().value("user_id"), QString("u-1"));

    // The tables still belong to this account: a restart keeps them.
    f.queueRow(4);
    await(f.auth().checkAuthStatus());
    QCOMPARE(f.queueRows(), 1);
  }

  void failedSwitchReportsServerText() {
    SessionFixture f;
    f.login(owner);
    // A completed write does not block the switch, so the request reaches the server and fails
    // there with a 403.
    f.queueRow(4);
    f.server.onJson("POST", "/api/v1/auth/switch-branch", 403, QJsonObject{{"detail", "Branch is closed"}});

    QCOMPARE(session_test::failureText(f.auth().switchBranch("b-2")), QString("Branch is closed"));
    QVERIFY(!f.state().errorMessage);
    QVERIFY(!f.state().isLoading);
    QCOMPARE(f.state().activeBranch->id, QString("b-1"));
    // The queued row and the active branch remain: a switch the server refused changes nothing
    // locally.
    QCOMPARE(f.queueRows(), 1);
  }
};
ZORVEK_TEST(AuthBranchSwitchTest);

// The local tables belong to the business that wrote them.
class LocalDataOwnershipTest : public QObject {
  Q_OBJECT

 private slots:
  // A shared till: the owner's session ends with a write in the queue and the next person signs
  // in. Within the business the write reaches the server once, under the new session; another
  // business with nothing left unsent finds the tables wiped.
  void signInAfterForcedSignOut_data() {
    // Within the same business a pending write (0) is kept and sent. For another business, the
    // only queued write is already completed (4), so the tables are wiped without asking.
    QTest::addColumn<QString>("tenant");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("queuedStatus");
    QTest::addColumn<bool>("keepsData");
    QTest::newRow("same account") << "t-1"
                                  << "u-1" << 0 << true;
    QTest::newRow("staff of the same business") << "t-1"
                                                << "u-2" << 0 << true;
    QTest::newRow("other business, everything sent") << "t-2"
                                                     << "u-9" << 4 << false;
  }
  void signInAfterForcedSignOut() {
    QFETCH(QString, tenant);
    QFETCH(QString, user);
    QFETCH(int, queuedStatus);
    QFETCH(bool, keepsData);
    SessionFixture f;
    // The write endpoint answers 201 so that a kept write can complete during the second sign-in's
    // pass.
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    f.server.onJson("POST", "/api/v1/sales/customers", 201, QJsonObject{});
    QVERIFY(f.login(owner));
    f.queueRow(queuedStatus);
    f.store->clear();  // what the HTTP client does when the session expires

    // The next person has their own tokens, so the header of the write that was sent shows which
    // session carried it.
    QVERIFY(f.login(Account{tenant, user, "cashier", "access-next", "refresh-next"}));
    QCOMPARE(f.queueRows(), keepsData ? 1 : 0);
    const auto sent = f.server.requestsTo("POST", "/api/v1/sales/customers");
    QCOMPARE(sent.size(), size_t(keepsData ? 1 : 0));
    if (!keepsData) return;
    QCOMPARE(sent[0].header("Authorization"), QString("Bearer access-next"));
    // After it is sent the kept row stays in the queue with status 4.
    QCOMPARE(f.scalar("SELECT status FROM sync_queue"), 4);
  }

  // Another business signs in while the device holds writes of the previous one that were never
  // sent (pending or failed alike): the sign-in asks first. Cancel keeps every row and leaves no
  // session in the store; "Delete and sign in" wipes and signs in.
  void otherBusinessAsksBeforeDeletingUnsentWrites_data() {
    QTest::addColumn<bool>("deleteAndSignIn");
    QTest::newRow("cancel") << false;
    QTest::newRow("delete and sign in") << true;
  }
  void otherBusinessAsksBeforeDeletingUnsentWrites() {
    QFETCH(bool, deleteAndSignIn);
    SessionFixture f;
    QVERIFY(f.login(owner));
    // Of the statuses 0, 3 and 4, only the pending and failed rows count as unsent, which gives
    // the count of 2 below.
    f.queueRow(0);
    f.queueRow(3);
    f.queueRow(4);
    f.store->clear();
    const qint64 rowsBefore = f.totalRows();
    const Account other{"t-2", "u-9", "owner", "access-B", "refresh-B"};

    f.serve(other);
    // Without the third argument, signIn stops and asks instead of wiping.
    const AuthNotifier::SignInResult asked = await(f.auth().signIn("u-9@example.co.tz", "siri-1234"));
    QVERIFY(asked.outcome == AuthNotifier::SignInResult::Outcome::needsConfirmation);
    QCOMPARE(asked.unsentChanges, 2);
    QVERIFY(!f.state().isAuthenticated && !f.state().isLoading && !f.state().errorMessage);
    // While the question is open, nothing is stored and nothing is sent on the previous business's
    // behalf.
    QVERIFY(f.store->values().isEmpty());
    QCOMPARE(f.totalRows(), rowsBefore);
    QVERIFY(f.server.requestsTo("POST", "/api/v1/sales/customers").empty());
    if (!deleteAndSignIn) return;

    // This helper passes true as signIn's third argument, which answers "Delete and sign in".
    QVERIFY(f.loginDeletingUnsentChanges(other));
    QVERIFY(f.state().isAuthenticated);
    QCOMPARE(f.state().tenant->id, QString("t-2"));
    QCOMPARE(storedSessionValue(f.store, "access_token"), QString("access-B"));
    QCOMPARE(f.queueRows(), 0);
    // Apart from the new owner mark, every table is empty, and the unsent writes were deleted
    // rather than sent.
    QCOMPARE(f.totalRows(false), 0);
    QVERIFY(f.server.requestsTo("POST", "/api/v1/sales/customers").empty());
  }
};
ZORVEK_TEST(LocalDataOwnershipTest);

#include "test_auth_notifier.moc"
