#include "database/daos/sync_dao.h"

#include "database/daos/dao_support.h"

#include <QMetaObject>
#include <QSet>

#include <stdexcept>

namespace {
constexpr int kMaxCountedFailures = 7;

const std::string kPending = "\"status\" IN (0, 1, 2)";
const std::string kFailed = "\"status\" IN (3, 5)";

int countWhere(DbJobContext& c, const std::string& where) {
  return int(query::scalar(c, "SELECT COUNT(\"id\") FROM \"sync_queue\" WHERE " + where));
}
}  // namespace

SyncDao::SyncDao(AppDatabase& db) : db_(db) {}

QCoro::Task<void> SyncDao::enqueue(SyncQueueCompanion entry) {
  auto job = [entry](DbJobContext& c) { query::insert(c, entry); };
  co_await db_.run(std::move(job));
  QMetaObject::invokeMethod(this, &SyncDao::onEnqueued, Qt::QueuedConnection);
}

QCoro::Task<std::vector<SyncQueueData>> SyncDao::getPendingItems() {
  auto job =
      [](DbJobContext& c) { return query::select<SyncQueueData>(c, "WHERE \"status\" IN (0, 2) ORDER BY \"id\""); };
  co_return co_await db_.run(std::move(job));
}

// Callers pass a named record: g++ 12 destroys a braced aggregate that is passed straight into a
// coroutine's by-value parameter twice.
QCoro::Task<int> SyncDao::setStatus(qint64 id, SyncQueueCompanion change) {
  auto job = [id, change](DbJobContext& c) { return query::updateByKey(c, change, id); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::markInFlight(qint64 id) {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::inFlight)};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markCompleted(qint64 id) {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::completed)};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markServerIdResolved(qint64 id, QString serverId) {
  const SyncQueueCompanion change{.entityServerId = serverId, .status = qint64(SyncQueueStatus::completed)};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markConflict(qint64 id, QString message) {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::conflict), .errorMessage = message};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markFailed(qint64 id, QString message) {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::failed), .errorMessage = message};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::releaseAfterNetworkError(qint64 id, QString message) {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::pending), .errorMessage = message,
                          .nextRetryAt = dao::now()};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::markRetry(qint64 id, QString message) {
  const QDateTime now = dao::now();
  auto job = [id, message, now](DbJobContext& c) {
    const auto row = query::selectByKey<SyncQueueData>(c, id);
    if (!row) throw std::runtime_error("Bad state: no queued write with id " + std::to_string(id));
    const qint64 n = row->attemptCount;
    SyncQueueCompanion change{.attemptCount = n + 1, .errorMessage = message};
    if (n + 1 < kMaxCountedFailures) {
      change.status = qint64(SyncQueueStatus::waitingRetry);
      change.nextRetryAt = now.addSecs(60LL << n);
    } else {
      change.status = qint64(SyncQueueStatus::failed);
      change.nextRetryAt = now.addSecs(60 * 60);
    }
    query::updateByKey(c, change, id);
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<int> SyncDao::clearBackoff() {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::pending), .nextRetryAt = dao::now()};
  auto job =
      [change](DbJobContext& c) { return query::update(c, change, "\"status\" IN (0, 2)", {}); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<int> SyncDao::resetInFlightToPending() {
  const SyncQueueCompanion change{.status = qint64(SyncQueueStatus::pending), .nextRetryAt = dao::now()};
  auto job = [change](DbJobContext& c) { return query::update(c, change, "\"status\" = 1", {}); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::resetForRetry(qint64 id) {
  const SyncQueueCompanion change{.attemptCount = qint64(0), .status = qint64(SyncQueueStatus::pending),
                          .errorMessage = std::nullopt, .nextRetryAt = dao::now()};
  co_await setStatus(id, change);
}

QCoro::Task<void> SyncDao::deleteQueueItem(qint64 id) {
  auto job = [id](DbJobContext& c) {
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
  return db_.watch<int>({QStringLiteral("sync_queue")}, [](DbJobContext& c) { return countWhere(c, kPending); });
}

QCoro::Task<int> SyncDao::unresolvedCountForBranchSwitch() {
  auto job = [](DbJobContext& c) { return countWhere(c, "\"status\" != 4"); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<bool> SyncDao::settleLocalChange(QString entityType, QString entityLocalId) {
  std::string clearMarker;
  if (entityType == QLatin1String("customer"))
    clearMarker = "UPDATE \"local_customers\" SET \"is_dirty\" = 0 WHERE \"is_dirty\" = 1 AND \"id\" IN ";
  else if (entityType == QLatin1String("service"))
    clearMarker = "UPDATE \"local_services\" SET \"sync_status\" = 0 WHERE \"sync_status\" = 1 AND \"id\" IN ";
  else
    co_return false;
  const char* table = entityType == QLatin1String("customer") ? "local_customers" : "local_services";

  auto job = [=](DbJobContext& c) {
    return c.transaction([&] {
      // The record's ids: the one its writes were queued under, and the other side of every
      // completed create that links a device id to a server id.
      QSet<QString> ids{entityLocalId};
      {
        auto& st = c.prepare(
            "SELECT \"entity_local_id\", \"entity_server_id\" FROM \"sync_queue\" WHERE \"status\" = 4 AND "
            "\"entity_type\" = ? AND \"entity_server_id\" IS NOT NULL AND "
            "(\"entity_local_id\" = ? OR \"entity_server_id\" = ?)");
        query::bindAll(st, {entityType, entityLocalId, entityLocalId});
        while (st.executeStep()) {
          ids.insert(QString::fromStdString(st.getColumn(0).getString()));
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
      const qint64 unfinished = query::scalar(
          c, "SELECT COUNT(\"id\") FROM \"sync_queue\" WHERE \"status\" != 4 AND \"entity_type\" = ? AND "
             "\"entity_local_id\" IN " + in,
          args);
      if (unfinished > 0) return false;
      args.erase(args.begin());
      return query::execute(c, table, clearMarker + in, args) > 0;
    });
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::optional<QDateTime>> SyncDao::getLastPulledAt() {
  auto job = [](DbJobContext& c) -> std::optional<QDateTime> {
    const auto row = query::selectByKey<SyncMetaData>(c, QStringLiteral("global"));
    if (!row) return std::nullopt;
    return row->lastPulledAt;
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> SyncDao::setLastPulledAt(QDateTime time) {
  const SyncMetaCompanion row{.entity = QStringLiteral("global"), .lastPulledAt = time};
  auto job = [row](DbJobContext& c) { query::insert(c, row, query::Mode::Upsert); };
  co_await db_.run(std::move(job));
}
