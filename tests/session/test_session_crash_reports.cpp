/*
 * Checks that errors escaping a Qt slot produce crash events at a fake crash endpoint on the
 * fixture's server. While someone is signed in, each event carries the user's identity, the tenant
 * data and the tags; after sign-out it carries none of them. The second test seeds a stored
 * session through the auth service, then runs the start-up status check. It verifies that the
 * check sent no request and that later events still name the stored user.
 */
#include <QJsonObject>
#include <QTest>

#include "session_fixture.h"
#include "support/test_registry.h"

using session_test::Account;
using session_test::await;
using session_test::CrashEndpoint;
using session_test::escapeFromSlot;

namespace {
// The email, username and tenant name expected below each embed these two ids.
const Account owner{"t-1", "u-1"};
}  // namespace

// Crash reports name whoever the session state says is signed in: after sign-in, and after the
// restore that start-up runs through the shell's wiring.
class SessionCrashReportsTest : public QObject {
  Q_OBJECT

 private slots:
  void escapedErrorNamesTheUserUntilSignOut() {
    SessionFixture f;
    CrashEndpoint crashes(f.server);
    QVERIFY(f.login(owner));

    escapeFromSlot("Cart total went negative");
    // Crash events reach the endpoint asynchronously, so the test polls until exactly one has
    // arrived before reading it.
    QVERIFY(waitUntil([&] { return crashes.events().size() == 1; }));
    const QJsonObject event = crashes.events().at(0);
    QCOMPARE(event.value("exception").toObject().value("value").toString(), QString("Cart total went negative"));
    QCOMPARE(event.value("release").toString(), CrashReportingConfig::resolveRelease());
    QCOMPARE(event.value("environment").toString(), QString("production"));
    const QJsonObject user = event.value("user").toObject();
    QCOMPARE(user.value("id").toString(), QString("u-1"));
    QCOMPARE(user.value("email").toString(), QString("u-1@example.co.tz"));
    QCOMPARE(user.value("username").toString(), QString("Asha u-1"));
    QCOMPARE(user.value("data").toObject(),
             (QJsonObject{{"role", "owner"}, {"tenant_id", "t-1"}, {"tenant_name", "Duka t-1"}}));
    QCOMPARE(event.value("tags").toObject(), (QJsonObject{{"tenant_id", "t-1"}, {"user_role", "owner"}}));

    await(f.auth().logout());
    escapeFromSlot("Receipt printer went away");
    QVERIFY(waitUntil([&] { return crashes.events().size() == 2; }));
    // The short pause lets any duplicate or late event arrive, so the count that follows proves
    // the second escape produced exactly one report.
    QTest::qWait(50);
    QCOMPARE(crashes.events().size(), 2);
    const QJsonObject afterSignOut = crashes.events().at(1);
    // After logout the event must hold no user object at all, not merely an empty one.
    QVERIFY(!afterSignOut.contains("user"));
    // Nor is it filed under the business that was signed in.
    QVERIFY(!afterSignOut.value("tags").toObject().contains("tenant_id"));
    QVERIFY(!afterSignOut.value("tags").toObject().contains("user_role"));
  }

  // The splash's restore at start tells crash reporting who is signed in, without the network.
  void restoreAtStartNamesTheStoredUser() {
    SessionFixture f;
    CrashEndpoint crashes(f.server);
    f.serve(owner);
    await(f.container->read(authServiceProvider).login("u-1@example.co.tz", "siri-1234"));
    // Counting requests only after the seeding login isolates any that the restore makes; the
    // equality below means the restore read stored state alone.
    const size_t requestsBefore = f.server.requests().size();

    await(f.auth().checkAuthStatus());
    QVERIFY(f.state().isAuthenticated);
    QVERIFY(!f.state().isAgent());
    QCOMPARE(f.server.requests().size(), requestsBefore);

    escapeFromSlot("Stock went negative");
    QVERIFY(waitUntil([&] { return crashes.events().size() == 1; }));
    QCOMPARE(crashes.events().at(0).value("user").toObject().value("id").toString(), QString("u-1"));
  }
};
ZORVEK_TEST(SessionCrashReportsTest);

#include "test_session_crash_reports.moc"
