/*
 * Keeps the sync queue (the local outbox of writes bound for the server) and the sync_meta marks
 * for the last pull and for the branch held after a switch. Each public call packs its work into a
 * lambda that runs on the database worker through db_.run, and the static In-suffixed helpers do
 * the same work inside a caller's job. A queue row moves from pending or waiting to in flight, and
 * then to completed, waiting with back-off, failed or conflict. Completing a create also re-keys
 * its record and then clears the record's local-change marker once none of its writes is left
 * unfinished. Every SQL status condition is built from the enum's integers by syncStatusIn.
 */
#include "database/daos/sync_dao.h"

#include "database/daos/dao_support.h"
#include "database/daos/entity_kinds.h"

#include <QMetaObject>
#include <QSet>

#include <stdexcept>

namespace {
// With attempts counted from zero, the failure that makes n + 1 reach 7 marks the row failed
// instead of waiting.
constexpr int kMaxCountedFailures = 7;

using S = SyncQueueStatus;
// Rows the engine may still send.
const std::string kSendable = syncStatusIn({S::pending, S::waitingRetry});
// Rows not yet accepted: the sendable set plus the row in flight.
const std::string kUnsent = syncStatusIn({S::pending, S::inFlight, S::waitingRetry});
const std::string kFailed = syncStatusIn({S::failed, S::conflict});
// Everything but completed, so failed and conflict rows count as unfinished too; the text reads
// NOT "status" IN (4).
const std::string kUnfinished = "NOT " + syncStatusIn({S::completed});

// The enum as its stored integer, for companion fields: completed gives 4.
qint64 column(SyncQueueStatus status) { return qint64(status); }

// `where` is pasted into the SQL text, not bound, so it must be one of the conditions built above.
int countWhere(DbJobContext& c, const std::string& where) {
  return int(query::scalar(c, "SELECT COUNT(\"id\") FROM \"sync_queue\" WHERE " + where));
}
}  // namespace

std::string syncStatusIn(std::initializer_list<SyncQueueStatus> statuses) {
  std::string sql = "\"status\" IN (";
  for (const SyncQueueStatus status : statuses) {
    // A comma goes before every status but the first, which is found by the text still ending in
    // the opening parenthesis: {failed, conflict} gives "status" IN (3, 5).
    if (sql.back() != '(') sql += ", ";
    sql += std::to_string(int(status));
  }
  return sql + ")";
}

SyncDao::SyncDao(AppDatabase& db) : db_(db) {}

QCoro::Task<void> SyncDao::enqueue(SyncQueueCompanion entry) {
  auto job = [entry](DbJobContext& c) { enqueueIn(c, entry); };
  co_await db_.run(std::move(job));
  // Runs only after the job returns, so an insert that throws never fires the signal.
  announceEnqueued();
}

namespace {
// The sync_meta row that names the branch the tables hold since a switch.
const QString kBranchMarkPrefix = QStringLiteral("data_branch:");
}  // namespace

void SyncDao::enqueueIn(DbJobContext& c, const SyncQueueCompanion& entry) {
  // Only a write that names a branch is checked; when no mark is stored, any branch passes.
  if (entry.branchId.present() && entry.branchId.value()) {
    const std::optional<QString> held = branchMarkIn(c);
    // A mark for branch A and a write for branch B throw before the insert, so the caller's job
    // sees the refusal.
    if (held && *held != *entry.branchId.value()) throw BranchChanged();
  }
  query::insert(c, entry);
}

std::optional<QString> SyncDao::branchMarkIn(DbJobContext& c) {
  // The mark is a sync_meta row whose entity is the prefix plus the branch id; markBranchIn keeps
  // at most one such row.
  SQLite::Statement& mark = c.prepare("SELECT entity FROM sync_meta WHERE entity GLOB 'data_branch:*' LIMIT 1");
  std::optional<QString> held;
  if (mark.executeStep())
    held = QString::fromStdString(mark.getColumn(0).getString()).mid(kBranchMarkPrefix.size());
  // Reset so the prepared statement can step again on the next call.
  mark.reset();
  return held;
}

void SyncDao::markBranchIn(DbJobContext& c, const std::optional<QString>& branchId) {
  // Every old mark goes first, so at most one remains; with no branch given, this delete is all
  // that happens.
  c.db.exec("DELETE FROM sync_meta WHERE entity GLOB 'data_branch:*'");
  if (branchId) {
    SQLite::Statement& insert = c.prepare("INSERT INTO sync_meta (entity, last_pulled_at) VALUES (?, NULL)");
    insert.bind(1, (kBranchMarkPrefix + *branchId).toStdString());
    insert.exec();
  }
  c.markChanged("sync_meta");
}

int SyncDao::unfinishedCountIn(DbJobContext& c) { return countWhere(c, kUnfinished); }

// Queued, so onEnqueued runs later from the event loop, not inside the caller.
void SyncDao::announceEnqueued() { QMetaObject::invokeMethod(this, &SyncDao::onEnqueued, Qt::QueuedConnection); }

QCoro::Task<std::vector<SyncQueueData>> SyncDao::getPendingItems() {
  // The due time is not checked here; ascending id keeps the order in which writes were queued.
  auto job = [](DbJobContext& c) { return query::select<SyncQueueData>(c, "WHERE " + kSendable + " ORDER BY \"id\""); };
  co_return co_await db_.run(std::move(job));
}

// Callers pass a named record: g++ 12 destroys a braced aggregate that is passed straight into a
// coroutine's by-value parameter twice.
QCoro::Task<int> SyncDao::setStatus(qint64 id, SyncQueueCompanion change) {
  auto job = [id, change](DbJobContext& c) { return query::updateByKey(c, change, id); };
  co_return co_await db_.run(std::move(job));
}

namespace {

// Takes row `id` in flight when it is pending or waiting; answers it as stored then.
std::optional<SyncQueueData> takeInFlightIn(DbJobContext& c, qint64 id, const QDateTime& now) {
  // The status condition in the same UPDATE makes the take atomic: of two takes of one row, only
  // the first finds it sendable.
  const int marked = query::execute(
      c, "sync_queue", "UPDATE \"sync_queue\" SET \"status\" = ?, \"sent_at\" = ? WHERE \"id\" = ? AND " + kSendable,
      {column(S::inFlight), dao::seconds(now), id});
  // No changed row means the row is gone or is no longer pending or waiting, and nothing was
  // written.
  if (marked == 0) return std::nullopt;
  // Read back after the update, so the caller gets the new status and sent_at.
  return query::selectByKey<SyncQueueData>(c, id);
}

}  // namespace

QCoro::Task<std::optional<SyncQueueData>> SyncDao::markInFlight(qint64 id) {
  // The time is taken on the calling side, before the job is queued.
  const QDateTime now = dao::now();
  auto job = [id, now](DbJobContext& c) { return takeInFlightIn(c, id, now); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::markCompleted(qint64 id) {
  const SyncQueueCompanion change{.status = column(S::completed)};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markServerIdResolved(qint64 id, QString serverId) {
  const SyncQueueCompanion change{.entityServerId = serverId, .status = column(S::completed)};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::completeCreate(qint64 id, QString entityType, QString localId, QString serverId) {
  const SyncQueueCompanion change{.entityServerId = serverId, .status = column(S::completed)};
  // Looked up before the job; an unknown type gives null, and the row is then completed without a
  // re-key.
  const EntityKind* kind = findEntityKind(entityType);
  auto job = [id, change, kind, localId, serverId](DbJobContext& c) {
    c.transaction([&] {
      // Completed first: the re-key then sees only the record's other writes as unfinished.
      query::updateByKey(c, change, id);
      if (kind && kind->rekey) kind->rekey(c, localId, serverId);
    });
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::markConflict(qint64 id, QString message) {
  const SyncQueueCompanion change{.status = column(S::conflict), .errorMessage = message};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markFailed(qint64 id, QString message) {
  const SyncQueueCompanion change{.status = column(S::failed), .errorMessage = message};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::releaseAfterNetworkError(qint64 id, QString message) {
  // Back to pending and due now, keeping the message; attemptCount is not set, so a network error
  // does not count toward the seventh failure.
  const SyncQueueCompanion change{.status = column(S::pending), .errorMessage = message, .nextRetryAt = dao::now()};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markRetry(qint64 id, QString message) {
  const QDateTime now = dao::now();
  auto job = [id, message, now](DbJobContext& c) {
    const auto row = query::selectByKey<SyncQueueData>(c, id);
    // A missing row throws before anything is written.
    if (!row) throw std::runtime_error("Bad state: no queued write with id " + std::to_string(id));
    const qint64 n = row->attemptCount;
    SyncQueueCompanion change{.attemptCount = n + 1, .errorMessage = message};
    // The back-off doubles from one minute: n = 0 waits 60 s, n = 3 waits 480 s, and n = 5 waits
    // 32 minutes. At n = 6 the count becomes 7 and the row fails.
    if (n + 1 < kMaxCountedFailures) {
      change.status = column(S::waitingRetry);
      change.nextRetryAt = now.addSecs(60LL << n);
    } else {
      change.status = column(S::failed);
      // A failed row still gets a next retry time one hour on.
      change.nextRetryAt = now.addSecs(60LL * 60);
    }
    query::updateByKey(c, change, id);
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<int> SyncDao::clearBackoff() {
  const SyncQueueCompanion change{.status = column(S::pending), .nextRetryAt = dao::now()};
  // Every pending or waiting row becomes pending and due now; answers how many rows were updated.
  auto job = [change](DbJobContext& c) { return query::update(c, change, kSendable, {}); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<int> SyncDao::resetInFlightToPending() {
  const SyncQueueCompanion change{.status = column(S::pending), .nextRetryAt = dao::now()};
  // Every in-flight row goes back to pending, due now.
  auto job = [change](DbJobContext& c) { return query::update(c, change, syncStatusIn({S::inFlight}), {}); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::resetForRetry(qint64 id) {
  const SyncQueueCompanion change{
      .attemptCount = qint64(0), .status = column(S::pending), .errorMessage = std::nullopt, .nextRetryAt = dao::now()};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::deleteQueueItem(qint64 id) {
  auto job = [id](DbJobContext& c) {
    // The number of deleted rows is ignored, so a missing id is not an error.
    query::execute(c, "sync_queue", "DELETE FROM \"sync_queue\" WHERE \"id\" = ?", {id});
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<std::optional<SyncQueueData>> SyncDao::getQueueItem(qint64 id) {
  auto job = [id](DbJobContext& c) { return query::selectByKey<SyncQueueData>(c, id); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<SyncQueueData>> SyncDao::getFailedAndConflicted() {
  auto job = [](DbJobContext& c) {
    return query::select<SyncQueueData>(c, "WHERE " + kFailed + " ORDER BY \"created_at\" DESC");
  };
  co_return co_await db_.run(std::move(job));
}

std::unique_ptr<Watch<int>> SyncDao::watchFailedCount() {
  return db_.watch<int>({QStringLiteral("sync_queue")}, [](DbJobContext& c) { return countWhere(c, kFailed); });
}

std::unique_ptr<Watch<int>> SyncDao::watchPendingCount() {
  return db_.watch<int>({QStringLiteral("sync_queue")}, [](DbJobContext& c) { return countWhere(c, kUnsent); });
}

QCoro::Task<int> SyncDao::unresolvedCountForBranchSwitch() {
  // The same set as unfinishedCountIn, in a job of its own.
  auto job = [](DbJobContext& c) { return countWhere(c, kUnfinished); };
  co_return co_await db_.run(std::move(job));
}

const std::string& SyncDao::linkedIdsSql() {
  // "+status" keeps the status index out: completed rows are the whole history, while the two
  // ids each find their few rows by their own index.
  static const std::string sql = "SELECT \"entity_local_id\", \"entity_server_id\" FROM \"sync_queue\" WHERE +" +
                                 syncStatusIn({S::completed}) +
                                 " AND \"entity_type\" = ? AND \"entity_server_id\" IS NOT NULL AND "
                                 "(\"entity_local_id\" = ? OR \"entity_server_id\" = ?)";
  // Built once, on the first call.
  return sql;
}

namespace {

// Clears the local-change marker of the record whose writes were queued under `entityLocalId`
// once none of them is left unfinished; answers whether a marker was cleared.
bool settleIn(DbJobContext& c, const QString& entityType, const QString& entityLocalId) {
  const EntityKind* kind = findEntityKind(entityType);
  // A type without a marker answers false and touches nothing.
  if (!kind || !kind->localChangeMarker) return false;
  const std::string table = kind->localChangeMarker->table;
  // The table and column come from the entity kind, not from the caller, and are quoted for the
  // SQL.
  const std::string marker = "\"" + std::string(kind->localChangeMarker->column) + "\"";
  const std::string clearMarker =
      "UPDATE \"" + table + "\" SET " + marker + " = 0 WHERE " + marker + " = 1 AND \"id\" IN ";
  // One transaction, so the count and the clear see the same state.
  return c.transaction([&] {
    // The record's ids: the one its writes were queued under, and the other side of every
    // completed create that links a device id to a server id.
    QSet<QString> ids{entityLocalId};
    {
      auto& st = c.prepare(SyncDao::linkedIdsSql());
      // The type, then the local id twice, one for each side of the OR.
      query::bindAll(st, {entityType, entityLocalId, entityLocalId});
      while (st.executeStep()) {
        ids.insert(QString::fromStdString(st.getColumn(0).getString()));
        // Both sides are added: a local id "tmp-1" created as server id "s-9" gives {tmp-1, s-9},
        // and duplicates fall away in the set.
        ids.insert(QString::fromStdString(st.getColumn(1).getString()));
      }
    }
    std::string in = "(";
    std::vector<SqlValue> args{entityType};
    for (const QString& id : ids) {
      in += args.size() > 1 ? ", ?" : "?";
      args.push_back(id);
    }
    in += ")";
    const qint64 unfinished = query::scalar(c,
                                            "SELECT COUNT(\"id\") FROM \"sync_queue\" WHERE " + kUnfinished +
                                                " AND \"entity_type\" = ? AND "
                                                "\"entity_local_id\" IN " +
                                                in,
                                            args);
    // Any pending, in-flight, waiting, failed or conflict write of the record keeps its marker
    // set.
    if (unfinished > 0) return false;
    // The type is dropped so that args holds only the ids for the UPDATE's placeholders.
    args.erase(args.begin());
    // Only rows whose marker is 1 are changed; answers true when at least one row was cleared.
    return query::execute(c, table.c_str(), clearMarker + in, args) > 0;
  });
}

}  // namespace

QCoro::Task<bool> SyncDao::settleLocalChange(QString entityType, QString entityLocalId) {
  auto job = [entityType, entityLocalId](DbJobContext& c) { return settleIn(c, entityType, entityLocalId); };
  co_return co_await db_.run(std::move(job));
}

namespace {

// The accepted row completed; with a `serverId` it is a create, and its record moves to that id.
void completeIn(DbJobContext& c, qint64 id, const EntityKind* kind, const QString& entityLocalId,
                const std::optional<QString>& serverId) {
  // Without a server id the row is only completed, with no re-key.
  if (!serverId) {
    query::updateByKey(c, SyncQueueCompanion{.status = column(S::completed)}, id);
    return;
  }
  c.transaction([&] {
    // Completed first: the re-key then sees only the record's other writes as unfinished.
    query::updateByKey(c, SyncQueueCompanion{.entityServerId = *serverId, .status = column(S::completed)}, id);
    // An unknown kind, or one without rekey, completes the row without moving the record.
    if (kind && kind->rekey) kind->rekey(c, entityLocalId, *serverId);
  });
}

// Settles the record after its completion; a failure rolls back the settling alone.
SyncDao::Completion settleAfterCompletion(DbJobContext& c, const QString& entityType, const QString& entityLocalId) {
  SyncDao::Completion out;
  // The exception is kept rather than rethrown, so the completion already written stands and the
  // caller learns why settling failed.
  try {
    out.settled = settleIn(c, entityType, entityLocalId);
  } catch (const std::exception& e) {
    out.settleError = QString::fromUtf8(e.what());
  }
  return out;
}

}  // namespace

QCoro::Task<SyncDao::Handover> SyncDao::completeAndTakeNext(SessionTicket asked, qint64 id, QString entityType,
                                                            QString entityLocalId, std::optional<QString> serverId,
                                                            qint64 nextId) {
  // The kind matters only for a create, so none is looked up without a server id.
  const EntityKind* kind = serverId ? findEntityKind(entityType) : nullptr;
  const QDateTime now = dao::now();
  auto job = [asked, id, kind, entityType, entityLocalId, serverId, nextId, now](DbJobContext& c) {
    return c.transaction([&] {
      // Checked inside the transaction, so an ended session aborts before anything is written.
      asked.require();
      Handover out;
      completeIn(c, id, kind, entityLocalId, serverId);
      out.completion = settleAfterCompletion(c, entityType, entityLocalId);
      // Taken after the re-key, so the row read back includes anything the re-key rewrote.
      out.next = takeInFlightIn(c, nextId, now);
      return out;
    });
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<SyncDao::Completion> SyncDao::completeAndSettle(SessionTicket asked, qint64 id, QString entityType,
                                                            QString entityLocalId, std::optional<QString> serverId) {
  const EntityKind* kind = serverId ? findEntityKind(entityType) : nullptr;
  auto job = [asked, id, kind, entityType, entityLocalId, serverId](DbJobContext& c) {
    // Checked before anything is written.
    asked.require();
    completeIn(c, id, kind, entityLocalId, serverId);
    // The completion is committed: a failure from here on only delays the marker to the next one.
    return settleAfterCompletion(c, entityType, entityLocalId);
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::optional<QDateTime>> SyncDao::getLastPulledAt() {
  auto job = [](DbJobContext& c) -> std::optional<QDateTime> {
    // The pull mark is the sync_meta row keyed "global"; no row answers none.
    const auto row = query::selectByKey<SyncMetaData>(c, QStringLiteral("global"));
    if (!row) return std::nullopt;
    return row->lastPulledAt;
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::setLastPulledAt(SessionTicket asked, QDateTime time) {
  auto job = [asked, time](DbJobContext& c) {
    // A pull that finishes after its session ended stores no mark.
    asked.require();
    setLastPulledAtIn(c, time);
  };
  co_await db_.run(std::move(job));
}

void SyncDao::setLastPulledAtIn(DbJobContext& c, const QDateTime& time) {
  const SyncMetaCompanion row{.entity = QStringLiteral("global"), .lastPulledAt = time};
  // An upsert: the first call inserts the "global" row and later calls overwrite its time.
  query::insert(c, row, query::Mode::Upsert);
}
