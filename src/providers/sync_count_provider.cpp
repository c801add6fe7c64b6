/*
 * Publishes a sync-queue count from a Watch<int> as notifier state: each change of the watch
 * republishes it, and a failed count reads as 0. hasCounted tells whether the watch has emitted at
 * all. The two providers each build one notifier over the DAO's pending or failed count.
 */
#include "providers/sync_count_provider.h"

#include "database/daos/sync_dao.h"
#include "database/watch.h"
#include "repositories/database_providers.h"

SyncQueueCountNotifier::SyncQueueCountNotifier(std::unique_ptr<Watch<int>> count, QObject* parent)
    : StateNotifier<int>(0, parent), count_(std::move(count)) {
  connect(count_.get(), &WatchBase::changed, this, &SyncQueueCountNotifier::publish);
  // A watch that already holds a value is shown now rather than at its next change.
  if (count_->hasValue()) publish();
}

SyncQueueCountNotifier::~SyncQueueCountNotifier() = default;

bool SyncQueueCountNotifier::hasCounted() const { return count_->emissions() > 0; }

void SyncQueueCountNotifier::publish() {
  // setState is skipped when the count did not change.
  const int next = count_->error() ? 0 : count_->value();
  if (next != state()) setState(next);
}

const Provider<SyncQueueCountNotifier> pendingSyncCountProvider{
    "pendingSyncCountProvider", [](ProviderContainer& c) {
      return std::make_shared<SyncQueueCountNotifier>(c.read(syncDaoProvider).watchPendingCount());
    }};

const Provider<SyncQueueCountNotifier> failedSyncCountProvider{
    "failedSyncCountProvider", [](ProviderContainer& c) {
      return std::make_shared<SyncQueueCountNotifier>(c.read(syncDaoProvider).watchFailedCount());
    }};
