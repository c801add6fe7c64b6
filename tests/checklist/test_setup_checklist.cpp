// The owner's setup checklist: who causes requests, the five-minute reuse, the stored
// dismissal, and a fresh state for every account.
#include <QTest>

#include "checklist/checklist_fixture.h"
#include "support/test_registry.h"

using namespace checklist_test;
using namespace std::chrono_literals;

// Checks SetupChecklistState on its own, with no notifier or server.
class SetupChecklistStateTest : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives the required counts, whether the status carries steps, the dismissal, and the
  // expected results of isSetupComplete and shouldShow.
  void shouldShow_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("withItems");
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("shows");
    QTest::newRow("unfinished") << 5 << 7 << true << false << false << true;
    QTest::newRow("unfinished, dismissed before") << 5 << 7 << true << true << false << true;
    QTest::newRow("finished") << 7 << 7 << true << false << true << true;
    QTest::newRow("finished and dismissed") << 7 << 7 << true << true << true << false;
    // Zero of zero is not counted as finished, so even a dismissal leaves the card showing.
    QTest::newRow("no required steps is never finished") << 0 << 0 << true << true << false << true;
    // Without any steps the card stays hidden, even though one of four is done.
    QTest::newRow("no steps at all") << 1 << 4 << false << false << false << false;
  }
  void shouldShow() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(bool, withItems);
    QFETCH(bool, dismissed);
    QFETCH(bool, complete);
    QFETCH(bool, shows);
    // Builds up to three standard steps, or none, and then overwrites the counts, so completion
    // depends only on done and total. For 5 of 7, progressJson(3, 3) gives three completed steps,
    // and the counts then become 5 and 7.
    OnboardingStatus status = OnboardingStatus::fromJson(withItems ? progressJson(std::min(done, 3), 3)
                                                                    : statusJson({}, done, total));
    status.requiredDone = done;
    status.requiredTotal = total;
    SetupChecklistState state;
    // A default state has no status, so shouldShow starts false.
    QVERIFY(!state.shouldShow());
    state = state.copyWith({.status = status, .dismissed = dismissed});
    QCOMPARE(isSetupComplete(status), complete);
    QCOMPARE(state.shouldShow(), shows);
  }

  // Setting another field keeps the existing error, while clearError wins over a new error given
  // in the same call.
  void copyWithClearsErrorOnlyWhenAsked() {
    SetupChecklistState s = SetupChecklistState{}.copyWith({.error = QStringLiteral("offline")});
    QCOMPARE(s.copyWith({.isLoading = true}).error, std::optional<QString>("offline"));
    QVERIFY(!s.copyWith({.error = QStringLiteral("again"), .clearError = true}).error);
  }
};

// Runs SetupChecklistNotifier against the fake server of ChecklistFixture.
class SetupChecklistNotifierTest : public QObject {
  Q_OBJECT
 private slots:
  void onlyTheOwnerCausesRequests_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("staff") << "staff";
    QTest::newRow("super admin is not the business owner") << "super_admin";
  }
  // The status is served, yet neither loadStatus nor refresh may request it for a non-owner role.
  // The short wait lets any stray request reach the server before the count is taken.
  void onlyTheOwnerCausesRequests() {
    QFETCH(QString, role);
    ChecklistFixture f;
    f.serveStatus(progressJson(1, 4));
    QVERIFY(f.login({"t-1", "u-1", role}));
    SetupChecklistNotifier& checklist = f.checklist();
    session_test::await(checklist.loadStatus());
    session_test::await(checklist.refresh());
    QTest::qWait(50);
    QCOMPARE(f.statusRequests(), 0);
    QVERIFY(!checklist.state().status);
    QVERIFY(!checklist.shouldShow());
  }

  void statusIsReusedForFiveMinutes() {
    // The manual clock lets the test move time by exact seconds, and lastFetched is compared
    // against it.
    ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    ChecklistFixture f;
    f.serveStatus(progressJson(2, 4));
    QVERIFY(f.login(owner()));
    SetupChecklistNotifier& checklist = f.checklist();  // the start step fetches
    QVERIFY(waitUntil([&] { return checklist.state().status.has_value(); }));
    QCOMPARE(f.statusRequests(), 1);
    QCOMPARE(checklist.state().lastFetched, std::optional<QDateTime>(clock->now()));

    session_test::await(checklist.loadStatus());
    // At an age of 299 seconds the answer is still reused: two loads have caused no request.
    clock->advance(299s);
    session_test::await(checklist.loadStatus());
    QCOMPARE(f.statusRequests(), 1);

    // 299 plus 1 makes an age of 300 seconds, at which the status is stale and the next load
    // fetches.
    clock->advance(1s);
    session_test::await(checklist.loadStatus());
    QCOMPARE(f.statusRequests(), 2);
    session_test::await(checklist.refresh());  // ignores the age
    QCOMPARE(f.statusRequests(), 3);

    // A failed fetch keeps what was shown and does not renew the mark.
    f.server.onJson("GET", statusPath, 503, QJsonObject{{"detail", "Service unavailable"}});
    // Three hundred and one seconds after the third fetch the status is stale again, so this load
    // requests and gets the 503.
    clock->advance(301s);
    session_test::await(checklist.loadStatus());
    QCOMPARE(f.statusRequests(), 4);
    QCOMPARE(checklist.state().error, std::optional<QString>("Service unavailable"));
    // The earlier status with two done stays alongside the server's detail, which becomes the
    // error.
    QVERIFY(checklist.state().status);
    QCOMPARE(checklist.state().status->requiredDone, 2);
    QVERIFY(!checklist.state().isLoading);
    // The failure did not renew lastFetched, so the very next load requests again.
    session_test::await(checklist.loadStatus());
    QCOMPARE(f.statusRequests(), 5);
  }

  // A 200 answer whose items is not a list counts as a failure. The start fetch plus two loads
  // make three requests, and no status is kept.
  void everyLoadFetchesUntilOneSucceeds() {
    ChecklistFixture f;
    f.server.onJson("GET", statusPath, 200, QJsonObject{{"items", "not a list"}});
    QVERIFY(f.login(owner()));
    SetupChecklistNotifier& checklist = f.checklist();
    QVERIFY(waitUntil([&] { return checklist.state().error.has_value(); }));
    session_test::await(checklist.loadStatus());
    session_test::await(checklist.loadStatus());
    QCOMPARE(f.statusRequests(), 3);
    QVERIFY(!checklist.state().status);
  }

  // The dismissal is kept in the secure store as the string true or false.
  void dismissalIsStoredAndClearedWhenAStepReopens() {
    ChecklistFixture f;
    f.serveStatus(progressJson(4, 4));
    QVERIFY(f.login(owner()));
    SetupChecklistNotifier& checklist = f.checklist();
    QVERIFY(waitUntil([&] { return checklist.state().status.has_value(); }));
    QVERIFY(checklist.shouldShow());
    session_test::await(checklist.dismiss());
    QCOMPARE(f.storedDismissal(), std::optional<QString>("true"));
    QVERIFY(!checklist.shouldShow());

    // The next run reads the dismissal back: the finished card stays away.
    f.restart();
    SetupChecklistNotifier& again = f.checklist();
    QVERIFY(waitUntil([&] { return again.state().status.has_value(); }));
    QVERIFY(again.state().dismissed);
    QVERIFY(!again.shouldShow());

    // A required step added on the server: the card is back, here and in the store.
    f.serveStatus(progressJson(6, 7));
    session_test::await(again.refresh());
    QVERIFY(!again.state().dismissed);
    QVERIFY(again.shouldShow());
    QCOMPARE(f.storedDismissal(), std::optional<QString>("false"));
  }

  // Signing out must drop the state and discard a late answer for the old account. A different
  // owner then fetches at once, despite the reuse window.
  void anotherAccountStartsAfresh() {
    ScopedManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    ChecklistFixture f;
    f.serveStatus(progressJson(1, 4));
    QVERIFY(f.login(owner("t-1", "u-asha")));
    SetupChecklistNotifier& checklist = f.checklist();
    QVERIFY(waitUntil([&] { return checklist.state().status.has_value(); }));

    // A slow answer for the first account is still on its way at sign-out.
    FakeResponse slow = FakeResponse::json(progressJson(3, 4));
    // hang holds the response until releaseHangs, so the refresh is still pending when logout
    // runs.
    slow.hang = true;
    f.server.onResponse("GET", statusPath, slow);
    auto pending = checklist.refresh();
    // Seeing the second request confirms that the refresh reached the server before sign-out.
    QVERIFY(waitUntil([&] { return f.statusRequests() == 2; }));
    session_test::await(f.auth().logout());
    QVERIFY(!checklist.state().status);
    QVERIFY(!checklist.state().lastFetched);
    f.server.releaseHangs();
    // The pending refresh completes after logout, and its answer of three done must not appear.
    session_test::await(std::move(pending));
    QVERIFY2(!checklist.state().status, "an answer for the signed-out account was shown");

    // Another business within five minutes: its own status, fetched at once.
    f.serveStatus(progressJson(2, 7));
    // The clock has not moved, so the five-minute reuse would apply if lastFetched had survived
    // sign-out; the third request shows it did not.
    QVERIFY(f.login(owner("t-2", "u-baraka")));
    QVERIFY(waitUntil([&] { return checklist.state().status.has_value(); }));
    // A total of 7 shows the new account's answer rather than the held answer with 4.
    QCOMPARE(checklist.state().status->requiredTotal, 7);
    QCOMPARE(f.statusRequests(), 3);
  }
};

ZORVEK_TEST(SetupChecklistStateTest);
ZORVEK_TEST(SetupChecklistNotifierTest);
#include "test_setup_checklist.moc"
