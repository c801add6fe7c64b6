#include "screens/sync/conflict_choices.h"

#include <exception>

#include "database/daos/sync_dao.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "repositories/sync_repository.h"
#include "services/sync_engine.h"
#include "utils/sync_log.h"

namespace ConflictChoices {

namespace {

QCoro::Task<void> runLogged(QCoro::Task<void> choice, QString what) {
  try {
    co_await std::move(choice);
  } catch (const std::exception& e) {
    syncLog(what + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
  } catch (...) {
    syncLog(what + QStringLiteral(" failed"), QStringLiteral("unknown error"));
  }
}

}  // namespace

QCoro::Task<void> keepMyVersion(ProviderContainer* container, qint64 queueId) {
  auto reset = container->read(syncDaoProvider).resetForRetry(queueId);
  co_await std::move(reset);
  // The pass catches its own errors; nobody waits for it.
  container->read(syncEngineProvider).flush();
}

QCoro::Task<void> useServerVersion(ProviderContainer* container, qint64 queueId) {
  SyncDao& dao = container->read(syncDaoProvider);
  auto fetch = dao.getQueueItem(queueId);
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

void startInBackground(QCoro::Task<void>&& choice, QString what) {
  runLogged(std::move(choice), std::move(what));
}

}  // namespace ConflictChoices
