/*
 * Lists the queued writes that failed or hit a conflict, and carries the user's answers to them.
 * Every change of the failed count bumps a serial and starts a fresh read of the rows; a read that
 * finishes after a newer one began is dropped. Retry and keep-my-version reset rows one by one and
 * then start a sync pass without waiting for it. Discard and use-server-version work on the queue
 * and the repository directly.
 */
#include "providers/sync_errors_provider.h"

#include <QPointer>

#include <exception>
#include <utility>

#include "database/daos/sync_dao.h"
#include "database/watch.h"
#include "platform/detach.h"
#include "repositories/database_providers.h"
#include "repositories/sync_repository.h"
#include "sync/sync_engine.h"

bool isSyncConflict(const SyncQueueData& row) { return row.status == qint64(SyncQueueStatus::conflict); }

SyncErrorsNotifier::SyncErrorsNotifier(SyncDao& syncDao, SyncEngine& engine, SyncRepository& repository,
                                       QObject* parent)
    : StateNotifier<SyncErrorsState>(SyncErrorsState{}, parent),
      syncDao_(syncDao),
      engine_(engine),
      repository_(repository) {
  // Every committed change to the queue publishes the count again; each one reads the list afresh.
  failedCount_ = syncDao_.watchFailedCount();
  connect(failedCount_.get(), &WatchBase::changed, this, &SyncErrorsNotifier::onQueueChanged);
}

SyncErrorsNotifier::~SyncErrorsNotifier() = default;

void SyncErrorsNotifier::onQueueChanged() {
  // Bumped before the error check too, so a read still running is dropped once an error is shown.
  // E.g. two changes start reads 1 and 2; read 1 finishing last finds serial_ at 2 and stops.
  const quint64 serial = ++serial_;
  if (failedCount_->error()) {
    setState(SyncErrorsState{.isLoading = false, .error = *failedCount_->error()});
    return;
  }
  detach(load(serial), QStringLiteral("sync errors load"));
}

QCoro::Task<void> SyncErrorsNotifier::load(quint64 serial) {
  QPointer<SyncErrorsNotifier> self(this);
  std::vector<SyncQueueData> rows;
  std::optional<QString> failure;
  try {
    auto read = syncDao_.getFailedAndConflicted();
    rows = co_await std::move(read);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // A newer read answers for a newer state of the queue.
  if (!self || serial != serial_) co_return;
  if (failure) {
    setState(SyncErrorsState{.isLoading = false, .error = std::move(failure)});
    co_return;
  }
  setState(SyncErrorsState{.rows = std::move(rows), .isLoading = false});
}

QCoro::Task<void> SyncErrorsNotifier::retry(qint64 id) {
  return resetAndFlush({id}, QStringLiteral("sync after retry"));
}

QCoro::Task<void> SyncErrorsNotifier::retryAll() {
  std::vector<qint64> ids;
  // Takes the rows shown now, conflicts included, not a fresh read of the queue.
  for (const SyncQueueData& row : state().rows) ids.push_back(row.id);
  return resetAndFlush(std::move(ids), QStringLiteral("sync after retry all"));
}

QCoro::Task<void> SyncErrorsNotifier::keepMyVersion(qint64 id) {
  return resetAndFlush({id}, QStringLiteral("sync after keep my version"));
}

QCoro::Task<void> SyncErrorsNotifier::resetAndFlush(std::vector<qint64> ids, QString where) {
  QPointer<SyncErrorsNotifier> self(this);
  for (const qint64 id : ids) {
    auto reset = syncDao_.resetForRetry(id);
    // Resets run in order; if one throws, the later ids stay as they are and no pass starts.
    co_await std::move(reset);
    if (!self) co_return;
  }
  // Nobody waits for the pass.
  detach(engine_.flush(), std::move(where));
}

QCoro::Task<void> SyncErrorsNotifier::discard(qint64 id) { return syncDao_.deleteQueueItem(id); }

QCoro::Task<void> SyncErrorsNotifier::useServerVersion(qint64 id) {
  QPointer<SyncErrorsNotifier> self(this);
  // Read before any await, and handed to the pull at the end.
  const SessionTicket asked = repository_.session();
  auto fetch = syncDao_.getQueueItem(id);
  const std::optional<SyncQueueData> row = co_await std::move(fetch);
  if (!self) co_return;
  auto drop = syncDao_.deleteQueueItem(id);
  co_await std::move(drop);
  if (!self) co_return;
  // With no row found there is no record to settle; the delete and the pull still run.
  if (row) {
    auto settle = syncDao_.settleLocalChange(row->entityType, row->entityLocalId);
    co_await std::move(settle);
    if (!self) co_return;
  }
  auto pull = repository_.pullServerChanges(asked);
  co_await std::move(pull);
}

std::shared_ptr<SyncErrorsNotifier> makeSyncErrorsNotifier(ProviderContainer& c) {
  SyncDao& syncDao = c.read(syncDaoProvider);
  SyncRepository& repository = c.read(syncRepositoryProvider);
  SyncEngine& engine = c.read(syncEngineProvider);
  return std::make_shared<SyncErrorsNotifier>(syncDao, engine, repository);
}
