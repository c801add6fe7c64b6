#pragma once

// The sync queue (the outbox of writes still to reach the server) and the pull mark.
//
//   const SyncQueueCompanion entry{.operationId = uuid, .entityType = QString("customer"), ...};
//   co_await syncDao.enqueue(entry);
//   connect(&syncDao, &SyncDao::onEnqueued, engine, &SyncEngine::requestPass);  // once per stored row
//   for (const SyncQueueData& row : co_await syncDao.getPendingItems()) { ... markInFlight(row.id) ... }
//
// Nothing here catches: a failed statement reaches the caller. "now" is the injectable Clock.

#include "database/app_database.h"
#include "platform/session_generation.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <initializer_list>
#include <stdexcept>
#include <memory>
#include <string>
#include <optional>
#include <vector>

// Status of a queue row (column sync_queue.status, stored as these integers).
enum class SyncQueueStatus : int {
  pending = 0,
  inFlight = 1,
  waitingRetry = 2,
  failed = 3,
  completed = 4,
  conflict = 5,
};

// A write read the session's branch just before a branch switch replaced the local tables: it
// is refused whole, so nothing of the old branch lands among the new one's records.
class BranchChanged : public std::runtime_error {
 public:
  BranchChanged() : std::runtime_error("The branch was switched while this was being saved. Please try again.") {}
};

// `"status" IN (0, 2)` for {pending, waitingRetry}: every status condition in SQL is built here.
std::string syncStatusIn(std::initializer_list<SyncQueueStatus> statuses);

class SyncDao : public QObject {
  Q_OBJECT
 public:
  explicit SyncDao(AppDatabase& db);

  const SyncQueueTable& syncQueue() const { return db_.syncQueue(); }
  const SyncMetaTable& syncMeta() const { return db_.syncMeta(); }

  // Inserts the record unchanged; after the row is stored, `onEnqueued` fires once (queued on
  // the event loop). A refused insert fires nothing.
  QCoro::Task<void> enqueue(SyncQueueCompanion entry);
  // The same insert inside the caller's job (worker side), so a record and its queued write
  // commit together. The caller announces the row with `announceEnqueued` after the commit.
  // Throws BranchChanged for a write of another branch than the one the tables hold.
  static void enqueueIn(DbJobContext& c, const SyncQueueCompanion& entry);
  // The completed creates that link a record's device id and server id, either way round (its
  // own statement, so the query plan can be checked).
  static const std::string& linkedIdsSql();
  // Fires `onEnqueued` once (queued on the event loop), for a row stored by `enqueueIn`.
  void announceEnqueued();

  // Rows the engine may send: status pending or waiting, by ascending id (due or not).
  QCoro::Task<std::vector<SyncQueueData>> getPendingItems();
  // Takes a pending or waiting row in flight to be sent, and records that a send was begun
  // (sent_at) in the same statement. Answers the row as stored then (a write made since the row
  // was read may have changed or removed it); none when it is no longer pending or waiting, and
  // then nothing is written.
  QCoro::Task<std::optional<SyncQueueData>> markInFlight(qint64 id);
  QCoro::Task<void> markCompleted(qint64 id);
  QCoro::Task<void> markServerIdResolved(qint64 id, QString serverId);
  // The server accepted the create of row `id` as `serverId`: in one transaction the row is
  // completed with that id and the device-made record of `entityType` moves to it (see
  // EntityKind), so a crash can leave neither half alone.
  QCoro::Task<void> completeCreate(qint64 id, QString entityType, QString localId, QString serverId);
  QCoro::Task<void> markConflict(qint64 id, QString message);
  QCoro::Task<void> markFailed(qint64 id, QString message);
  QCoro::Task<void> releaseAfterNetworkError(qint64 id, QString message);
  // Counts one failure: waiting with a back-off of 2^n minutes, failed for good at the seventh.
  // Fails (and writes nothing) when the row does not exist.
  QCoro::Task<void> markRetry(qint64 id, QString message);
  QCoro::Task<int> clearBackoff();
  QCoro::Task<int> resetInFlightToPending();
  QCoro::Task<void> resetForRetry(qint64 id);
  QCoro::Task<void> deleteQueueItem(qint64 id);
  // One row by id, or nothing when it is gone.
  QCoro::Task<std::optional<SyncQueueData>> getQueueItem(qint64 id);
  // Failed and conflict rows, newest created_at first.
  QCoro::Task<std::vector<SyncQueueData>> getFailedAndConflicted();
  std::unique_ptr<Watch<int>> watchFailedCount();
  // The user-facing count of writes not yet accepted: pending, in flight or waiting (not the
  // same set as getPendingItems, which leaves out the row in flight).
  std::unique_ptr<Watch<int>> watchPendingCount();
  QCoro::Task<int> unresolvedCountForBranchSwitch();

  // Once no queued write of a customer or service is left unfinished, its "changed on this
  // device" marker (customer is_dirty, service sync_status 1) is cleared, so later pulls update
  // it again. `entityLocalId` is the id the writes were queued under; the server id a completed
  // create recorded for it counts as the same record. Answers whether a marker was cleared.
  QCoro::Task<bool> settleLocalChange(QString entityType, QString entityLocalId);

  // What completing a row and then settling its record came to.
  struct Completion {
    bool settled = false;            // the record's marker was cleared
    std::optional<QString> settleError;  // settling failed; the completion stands
  };
  // The server accepted row `id`: the row is completed (committed first and alone), then its
  // record is settled as settleLocalChange does, in one trip to the database worker. With a
  // `serverId` the row is a create: completed and re-keyed as completeCreate does.
  // Writes nothing (throws SessionEnded) unless `asked`, the session the write was sent for, is
  // still the current one.
  QCoro::Task<Completion> completeAndSettle(SessionTicket asked, qint64 id, QString entityType, QString entityLocalId,
                                            std::optional<QString> serverId = std::nullopt);

  // What completing an accepted row and taking the next one in flight came to.
  struct Handover {
    Completion completion;
    // The next row as stored once it is in flight (a re-key in the same step may have rewritten
    // its endpoint or body); none when it was no longer pending or waiting, and is left as it was.
    std::optional<SyncQueueData> next;
  };
  // completeAndSettle for row `id`, and row `nextId` taken in flight (as markInFlight takes it), in
  // ONE commit: a push pays one commit per write instead of two. The completion stands or falls
  // with the in-flight mark; only the settling may fail alone (as in completeAndSettle). When this
  // throws, nothing of it is written.
  QCoro::Task<Handover> completeAndTakeNext(SessionTicket asked, qint64 id, QString entityType, QString entityLocalId,
                                            std::optional<QString> serverId, qint64 nextId);

  QCoro::Task<std::optional<QDateTime>> getLastPulledAt();
  // The mark of a pull made for the session `asked` (SessionEnded when it has ended).
  QCoro::Task<void> setLastPulledAt(SessionTicket asked, QDateTime time);
  // The same inside the caller's job.
  static void setLastPulledAtIn(DbJobContext& c, const QDateTime& time);

  // The queued writes not yet completed, inside the caller's job.
  static int unfinishedCountIn(DbJobContext& c);
  // The branch the local tables hold since a branch switch: a queued write of another branch is
  // refused by `enqueueIn` (it was read from the session before the switch stored its branch).
  // None clears the mark (every sign-in does: the tables then follow the session's branch).
  static void markBranchIn(DbJobContext& c, const std::optional<QString>& branchId);
  // The branch the mark names; none when the tables follow the session's branch.
  static std::optional<QString> branchMarkIn(DbJobContext& c);

 signals:
  // One event per stored queued write, without payload.
  void onEnqueued();
  // One event after a sync pass that may have changed local rows (a pull applied, or a record
  // moved to its server id), raised by the sync engine.
  void onLocalRowsSynced();

 private:
  QCoro::Task<int> setStatus(qint64 id, SyncQueueCompanion change);

  AppDatabase& db_;
};
