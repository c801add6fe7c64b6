/*
 * Exercises SyncDao's outbound queue: enqueueing with defaults and a signal, choosing due rows,
 * retry backoff and giving up, status changes, taking rows in flight, handing over from one
 * completed row to the next, bulk resets, watched counts and the last-pulled mark. Rows are built
 * with queued, read back by id with row, and forced into given states by seedStatuses through raw
 * SQL. Tests that compare against now pin the clock with ScopedManualClock first, so the DAO and
 * the test agree on the time.
 */
#include <QSignalSpy>
#include <QTest>

#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "db_fixture.h"
#include "support/test_registry.h"

namespace {

// The operation id is derived from the local id, so rows made with different ids never share one;
// the created and next-retry times default to the current moment.
SyncQueueCompanion queued(const QString& localId = QStringLiteral("c1"), const QDateTime& at = QDateTime::currentDateTime()) {
  return {.operationId = QStringLiteral("op-") + localId, .branchId = QStringLiteral("b1"),
          .entityType = QStringLiteral("customer"), .entityLocalId = localId, .httpMethod = QStringLiteral("POST"),
          .endpoint = QStringLiteral("/sales/customers"), .payloadJson = QStringLiteral("{}"), .createdAt = at,
          .nextRetryAt = at};
}

// Reads a queue row by primary key and throws if it is missing, so a lost row fails the test
// instead of yielding an empty value.
SyncQueueData row(DbFixture& f, qint64 id) {
  auto r = DbFixture::await(f.db->run([id](DbJobContext& c) { return query::selectByKey<SyncQueueData>(c, id); }));
  if (!r) throw std::runtime_error("no row");
  return *r;
}

// Adds rows with the given statuses (ids 1, 2, ... in order).
void seedStatuses(DbFixture& f, const QList<int>& statuses) {
  // Each row is enqueued and then forced by SQL to its status with the error message e, so a test
  // can see which resets clear the message.
  for (int i = 0; i < statuses.size(); ++i) {
    DbFixture::await(f.db->syncDao().enqueue(queued(QString::number(i))));
    f.exec("UPDATE sync_queue SET status = " + std::to_string(statuses[i]) + ", error_message = 'e' WHERE id = " +
           std::to_string(i + 1));
  }
}

}  // namespace

class SyncDaoTest : public QObject {
  Q_OBJECT
 private slots:
  void enqueueStoresDefaultsAndSignalsOncePerRow() {
    DbFixture f;
    auto& dao = f.db->syncDao();
    QSignalSpy spy(&dao, &SyncDao::onEnqueued);
    DbFixture::await(dao.enqueue(queued("a")));
    DbFixture::await(dao.enqueue(queued("b")));
    // The spy must reach 2, then a short wait gives a stray third signal time to arrive before the
    // exact count is checked.
    QVERIFY(waitUntil([&] { return spy.count() >= 2; }));
    QTest::qWait(20);
    QCOMPARE(spy.count(), 2);
    const auto first = row(f, 1);
    QCOMPARE(first.status, int(SyncQueueStatus::pending));
    QCOMPARE(first.attemptCount, 0);
    QVERIFY(!first.entityServerId && !first.errorMessage);
    QCOMPARE(first.branchId, std::optional<QString>("b1"));

    // A refused insert (no operation id) raises nothing.
    auto bad = queued("c");
    // Without an operation id, enqueue throws InvalidDataException, and the wait that follows
    // shows that no signal came.
    bad.operationId = Value<QString>::absent();
    QVERIFY_THROWS_EXCEPTION(InvalidDataException, DbFixture::await(dao.enqueue(bad)));
    QTest::qWait(20);
    QCOMPARE(spy.count(), 2);
  }

  void pendingItemsAreWaitingAndPendingRowsByAscendingId() {
    DbFixture f;
    // Of the statuses 2, 0, 1, 3, 4, 5, 0, only ids 1, 2 and 7 come back, and row 1 does even
    // though its retry time lies far ahead.
    seedStatuses(f, {2, 0, 1, 3, 4, 5, 0});
    f.exec("UPDATE sync_queue SET next_retry_at = 4102444800 WHERE id = 1");  // due in 2100
    QList<qint64> ids;
    for (const auto& r : DbFixture::await(f.db->syncDao().getPendingItems())) ids << r.id;
    QCOMPARE(ids, QList<qint64>({1, 2, 7}));
  }

  void markRetryBacksOffThenGivesUp_data() {
    QTest::addColumn<int>("attemptsBefore");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("minutes");
    // Backoff doubles per attempt: n attempts before the call give 2^n minutes and status 2, so
    // the 6th retry waits 32 minutes. The 7th gives up with status 3 and 60 minutes.
    QTest::newRow("1st") << 0 << 2 << 1;
    QTest::newRow("2nd") << 1 << 2 << 2;
    QTest::newRow("3rd") << 2 << 2 << 4;
    QTest::newRow("6th") << 5 << 2 << 32;
    QTest::newRow("7th") << 6 << 3 << 60;
  }
  void markRetryBacksOffThenGivesUp() {
    QFETCH(int, attemptsBefore);
    QFETCH(int, status);
    QFETCH(int, minutes);
    // The clock is pinned so that nextRetryAt can be compared with clock->now() exactly.
    ScopedManualClock clock(localTime(2025, 6, 1, 12, 0, 0));
    DbFixture f;
    DbFixture::await(f.db->syncDao().enqueue(queued()));
    // Status 1 and the attempt count are set as if the row were being sent and had already failed
    // that many times.
    f.exec("UPDATE sync_queue SET status = 1, attempt_count = " + std::to_string(attemptsBefore));
    DbFixture::await(f.db->syncDao().markRetry(1, "HTTP 500"));
    const auto r = row(f, 1);
    QCOMPARE(r.status, status);
    QCOMPARE(r.attemptCount, attemptsBefore + 1);
    QCOMPARE(r.nextRetryAt, clock->now().addSecs(60LL * minutes));
    QCOMPARE(r.errorMessage, std::optional<QString>("HTTP 500"));
  }

  void markRetryWithoutRowFailsAndOtherOperationsIgnoreIt() {
    DbFixture f;
    // Only markRetry throws for an unknown id; markFailed, resetForRetry and deleteQueueItem
    // return quietly.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DbFixture::await(f.db->syncDao().markRetry(42, "x")));
    DbFixture::await(f.db->syncDao().markFailed(42, "x"));
    DbFixture::await(f.db->syncDao().resetForRetry(42));
    DbFixture::await(f.db->syncDao().deleteQueueItem(42));
  }

  void onlyRetriesCountFailures() {
    ScopedManualClock clock(localTime(2025, 6, 1, 12, 0, 0));
    DbFixture f;
    auto& dao = f.db->syncDao();
    DbFixture::await(dao.enqueue(queued()));
    DbFixture::await(dao.markRetry(1, "500"));
    // Network errors release the row without counting an attempt, however often they come.
    for (int i = 0; i < 10; ++i) DbFixture::await(dao.releaseAfterNetworkError(1, "offline"));
    DbFixture::await(dao.markConflict(1, "409"));
    auto r = row(f, 1);
    QCOMPARE(r.attemptCount, 1);
    QCOMPARE(r.status, int(SyncQueueStatus::conflict));
    QCOMPARE(r.errorMessage, std::optional<QString>("409"));
    DbFixture::await(dao.markFailed(1, "400"));
    QCOMPARE(row(f, 1).attemptCount, 1);
    // resetForRetry zeroes the attempts, clears the message and makes the row due now.
    DbFixture::await(dao.resetForRetry(1));
    r = row(f, 1);
    QCOMPARE(r.attemptCount, 0);
    QCOMPARE(r.status, int(SyncQueueStatus::pending));
    QVERIFY(!r.errorMessage);
    QCOMPARE(r.nextRetryAt, clock->now());
  }

  // Taking a row in flight records, in the same write, that a send began, and answers the row as
  // stored then (a write since the queue was read may have changed it). A row that is no longer
  // pending or waiting is neither taken nor marked.
  void theInFlightMarkRecordsASend_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("taken");
    QTest::newRow("pending") << int(SyncQueueStatus::pending) << true;
    QTest::newRow("waiting") << int(SyncQueueStatus::waitingRetry) << true;
    QTest::newRow("in flight") << int(SyncQueueStatus::inFlight) << false;
    QTest::newRow("failed") << int(SyncQueueStatus::failed) << false;
    QTest::newRow("completed") << int(SyncQueueStatus::completed) << false;
    QTest::newRow("conflict") << int(SyncQueueStatus::conflict) << false;
  }
  void theInFlightMarkRecordsASend() {
    QFETCH(int, status);
    QFETCH(bool, taken);
    ScopedManualClock clock(localTime(2025, 6, 1, 12, 0, 0));
    DbFixture f;
    auto& dao = f.db->syncDao();
    // Row 1 gets the case's status, then its payload is changed by SQL, so the returned row must
    // be read as stored at the moment of marking.
    seedStatuses(f, {status});
    f.exec("UPDATE sync_queue SET payload_json = '{\"amount\":2}'");
    const std::optional<SyncQueueData> marked = DbFixture::await(dao.markInFlight(1));
    QCOMPARE(marked.has_value(), taken);
    if (!taken) {
      QCOMPARE(row(f, 1).status, status);
      QCOMPARE(row(f, 1).sentAt, std::nullopt);
      return;
    }
    QCOMPARE(marked->payloadJson, QStringLiteral("{\"amount\":2}"));
    QCOMPARE(marked->status, int(SyncQueueStatus::inFlight));
    QCOMPARE(marked->sentAt, std::optional(clock->now()));
    QCOMPARE(row(f, 1).sentAt, marked->sentAt);
    // Nothing that befalls the row afterwards forgets that it was sent.
    clock->advance(std::chrono::minutes(5));
    // Later releases, retries, resets and backoff clearing all leave sentAt as first recorded,
    // five minutes earlier.
    DbFixture::await(dao.releaseAfterNetworkError(1, "offline"));
    DbFixture::await(dao.markRetry(1, "500"));
    DbFixture::await(dao.resetForRetry(1));
    DbFixture::await(dao.clearBackoff());
    QCOMPARE(row(f, 1).sentAt, marked->sentAt);
    // An unknown id is not taken.
    QVERIFY(!DbFixture::await(dao.markInFlight(42)));
  }

  // The row a completion takes in flight is marked sent in the same commit, and comes back as
  // stored; one that went meanwhile is not taken.
  void theRowTakenWithACompletionIsMarkedSent() {
    ScopedManualClock clock(localTime(2025, 6, 1, 12, 0, 0));
    DbFixture f;
    auto& dao = f.db->syncDao();
    for (const char* id : {"a", "b", "c"}) DbFixture::await(dao.enqueue(queued(id)));
    QVERIFY(DbFixture::await(dao.markInFlight(1)));
    // Row 2's payload is changed after enqueue, so the handover must return it as stored.
    f.exec("UPDATE sync_queue SET payload_json = '{\"amount\":2}' WHERE id = 2");
    clock->advance(std::chrono::minutes(1));
    // Completes row 1 with no server id and takes row 2 in the same call; its sentAt is the clock
    // one minute on.
    const SyncDao::Handover first = DbFixture::await(dao.completeAndTakeNext(lastingSession(), 1, "customer", "a", std::nullopt, 2));
    QVERIFY(first.next);
    QCOMPARE(first.next->payloadJson, QStringLiteral("{\"amount\":2}"));
    QCOMPARE(first.next->sentAt, std::optional(clock->now()));
    QCOMPARE(row(f, 2).status, int(SyncQueueStatus::inFlight));
    DbFixture::await(dao.deleteQueueItem(3));
    // Row 3 is gone, so row 2 is still completed but nothing is handed over.
    const SyncDao::Handover second = DbFixture::await(dao.completeAndTakeNext(lastingSession(), 2, "customer", "b", std::nullopt, 3));
    QVERIFY(!second.next);
    QCOMPARE(row(f, 2).status, int(SyncQueueStatus::completed));
  }

  void bulkResetsTouchOnlyTheirRows() {
    DbFixture f;
    auto& dao = f.db->syncDao();
    // On an empty queue both resets report 0.
    QCOMPARE(DbFixture::await(dao.clearBackoff()), 0);
    QCOMPARE(DbFixture::await(dao.resetInFlightToPending()), 0);
    seedStatuses(f, {0, 1, 2, 3, 4, 5});
    // clearBackoff reports 2 rows across statuses 0 to 5 yet changes only the status-2 row, to 0;
    // every error message stays.
    QCOMPARE(DbFixture::await(dao.clearBackoff()), 2);
    QCOMPARE(f.text("SELECT group_concat(status || ':' || ifnull(error_message, '-')) FROM sync_queue"),
             QStringLiteral("0:e,1:e,0:e,3:e,4:e,5:e"));
    // Only the status-1 row is reset to pending.
    QCOMPARE(DbFixture::await(dao.resetInFlightToPending()), 1);
    QCOMPARE(f.text("SELECT group_concat(status) FROM sync_queue"), QStringLiteral("0,0,0,3,4,5"));
  }

  void countsAndFailedList() {
    DbFixture f;
    auto& dao = f.db->syncDao();
    auto pending = dao.watchPendingCount();
    auto failed = dao.watchFailedCount();
    // The watchers answer asynchronously, so the test waits until both hold a value.
    QVERIFY(waitUntil([&] { return pending->hasValue() && failed->hasValue(); }));
    QCOMPARE(pending->value(), 0);
    QCOMPARE(failed->value(), 0);
    QCOMPARE(DbFixture::await(dao.unresolvedCountForBranchSwitch()), 0);

    seedStatuses(f, {5, 4});
    DbFixture::await(dao.markCompleted(2));  // a real write through the layer wakes the watchers
    QVERIFY(waitUntil([&] { return failed->value() == 1 && pending->value() == 0; }));
    // With seeded statuses 5 and 4, the watchers show one failed row and none pending, and one row
    // counts as unresolved for a branch switch.
    QCOMPARE(DbFixture::await(dao.unresolvedCountForBranchSwitch()), 1);

    // Row 3 is created a minute after rows 1 and 2, which puts it first in the newest-first failed
    // list.
    DbFixture::await(dao.enqueue(queued("late", QDateTime::currentDateTime().addSecs(60))));
    DbFixture::await(dao.markFailed(3, "400"));
    QVERIFY(waitUntil([&] { return failed->value() == 2; }));
    QList<qint64> ids;
    for (const auto& r : DbFixture::await(dao.getFailedAndConflicted())) ids << r.id;
    QCOMPARE(ids, QList<qint64>({3, 1}));  // newest created_at first
  }

  void lastPulledAt() {
    DbFixture f;
    auto& dao = f.db->syncDao();
    QVERIFY(!DbFixture::await(dao.getLastPulledAt()));
    DbFixture::await(dao.setLastPulledAt(lastingSession(), QDateTime(QDate(2025, 1, 1), QTime(8, 0, 0), Qt::UTC)));
    // Two writes leave one sync_meta row; the second time carries 600 milliseconds.
    DbFixture::await(dao.setLastPulledAt(lastingSession(), QDateTime(QDate(2025, 1, 2), QTime(8, 0, 0, 600), Qt::UTC)));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM sync_meta"), 1);
    const auto mark = DbFixture::await(dao.getLastPulledAt());
    // The stored mark drops the milliseconds; QDateTime compares moments, so a local time and a
    // UTC time can be equal.
    QCOMPARE(*mark, QDateTime(QDate(2025, 1, 2), QTime(8, 0, 0), Qt::UTC));
    QVERIFY(mark->timeSpec() != Qt::UTC);  // read as a local time, whatever it was written as
  }
};

ZORVEK_TEST(SyncDaoTest);

#include "test_sync_dao.moc"
