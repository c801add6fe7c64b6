/*
 * Each data row starts A's sign-in with its answer held on the fake server, changes the session
 * underneath it, then releases the answer. The checks read back the stored session, the auth state
 * and the local data owner. The late sign-in must fail, and each of these must match the session
 * that followed: empty after a plain sign-out, B's after B signed in.
 */
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>

#include "repositories/local_data_owner.h"
#include "session_fixture.h"
#include "support/stored_session.h"
#include "support/test_registry.h"

using session_test::Account;
using session_test::await;
using session_test::failureText;

namespace {

const Account ownerA{"t-A", "u-A", "owner", "access-A", "refresh-A"};
const Account ownerB{"t-B", "u-B", "owner", "access-B", "refresh-B"};
const QString kLogin = QStringLiteral("/api/v1/auth/login");

}  // namespace

// A sign-in answer belongs to the session stored when it was asked: one that arrives after a
// sign-out or another sign-in stores no token, claims no local data and changes no state.
class LateSignInTest : public QObject {
  Q_OBJECT

 private slots:
  void signInAnsweredAfterTheSessionChanged_data() {
    QTest::addColumn<bool>("anotherSignedIn");
    QTest::newRow("signed out meanwhile") << false;
    QTest::newRow("another business signed in meanwhile") << true;
  }
  void signInAnsweredAfterTheSessionChanged() {
    QFETCH(bool, anotherSignedIn);
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    // A's answer is held on the line; every later sign-in is B's, answered at once.
    auto logins = std::make_shared<std::atomic<int>>(0);
    f.server.on("POST", kLogin, [logins](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(session_test::loginAnswer(++*logins == 1 ? ownerA : ownerB));
      answer.hang = *logins == 1;
      return answer;
    });
    QCoro::Task<AuthNotifier::SignInResult> late =
        f.auth().signIn(QStringLiteral("u-A@example.co.tz"), QStringLiteral("siri-1234"));
    // Waiting for the request to reach the server means A's sign-in is truly in flight before
    // logout. Without it the logout could run first, and no answer would arrive late.
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", kLogin) == 1; }));

    await(f.auth().logout());
    if (anotherSignedIn) {
      QVERIFY(await(f.auth().login(QStringLiteral("u-B@example.co.tz"), QStringLiteral("siri-1234"))));
      // B's sign-in sync settles before A's answer is released, so anything B stores is already in
      // place when the late answer lands.
      f.settleSync();
    }
    f.server.releaseHangs();
    QVERIFY(!failureText(std::move(late)).isEmpty());
    f.settleSync();

    // An empty string is expected when nobody signed in afterwards. Any of A's tokens stored would
    // make these comparisons fail.
    const QString expected = anotherSignedIn ? ownerB.accessToken : QString();
    QCOMPARE(storedSessionValue(f.store, "access_token"), expected);
    QCOMPARE(storedSessionValue(f.store, "refresh_token"), anotherSignedIn ? ownerB.refreshToken : QString());
    QCOMPARE(storedSessionValue(f.store, "tenant_id"), anotherSignedIn ? ownerB.tenantId : QString());
    QCOMPARE(f.state().isAuthenticated, anotherSignedIn);
    QCOMPARE(f.state().tenant.has_value(), anotherSignedIn);
    if (anotherSignedIn) QCOMPARE(f.state().tenant->id, ownerB.tenantId);
    // owner() reads which tenant the local data is claimed for. A's late answer must not claim it
    // in either row.
    LocalDataOwner data(f.db());
    const std::optional<DataOwnerIds> owner = await(data.owner());
    QCOMPARE(owner.has_value(), anotherSignedIn);
    if (owner) QCOMPARE(owner->tenantId, ownerB.tenantId);
  }
};
ZORVEK_TEST(LateSignInTest);

#include "test_late_sign_in.moc"
