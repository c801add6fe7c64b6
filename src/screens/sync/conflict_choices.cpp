/*
 * Both answers are coroutines that read the sync DAO, repository and engine from the container
 * when they are called, so they keep no state between calls.
 */
#include "screens/sync/conflict_choices.h"

#include <exception>

#include "database/daos/sync_dao.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "repositories/sync_repository.h"
#include "services/sync_engine.h"
#include "platform/detach.h"

namespace ConflictChoices {

QCoro::Task<void> keepMyVersion(ProviderContainer* container, qint64 queueId) {
  // The reset is awaited before the flush starts, so the pass finds the row already pending.
  auto reset = container->read(syncDaoProvider).resetForRetry(queueId);
  co_await std::move(reset);
  // Nobody waits for the pass.
  detach(container->read(syncEngineProvider).flush(), QStringLiteral("sync after keep my version"));
}

QCoro::Task<void> useServerVersion(ProviderContainer* container, qint64 queueId) {
  SyncDao& dao = container->read(syncDaoProvider);
  auto fetch = dao.getQueueItem(queueId);
  // The row is read before it is deleted because its entity type and local id are needed to settle
  // the marker; with no row, the delete and the pull still run.
  const std::optional<SyncQueueData> row = co_await std::move(fetch);
  auto drop = dao.deleteQueueItem(queueId);
  co_await std::move(drop);
  if (row) {
    auto settle = dao.settleLocalChange(row->entityType, row->entityLocalId);
    co_await std::move(settle);
  }
  auto pull = container->read(syncRepositoryProvider).pullServerChanges();
  co_await std::move(pull);
}

}  // namespace ConflictChoices
