#pragma once

// Counts of the local sync queue for the settings views, kept up to date by the queue itself.
//
//   auto& pending = container.read(pendingSyncCountProvider);
//   watchNotifier(pending, this, [&] { render(pending.state()); });
//
// A count is 0 until the queue has first been counted, and again while a count fails.

#include <memory>

#include "platform/notifier.h"
#include "platform/provider_container.h"

template <class T>
class Watch;

class SyncQueueCountNotifier : public StateNotifier<int> {
  Q_OBJECT
 public:
  explicit SyncQueueCountNotifier(std::unique_ptr<Watch<int>> count, QObject* parent = nullptr);
  ~SyncQueueCountNotifier() override;

  // The queue has been counted at least once (the count may have failed).
  bool hasCounted() const;

 private:
  void publish();

  std::unique_ptr<Watch<int>> count_;
};

// Rows pending, in flight or waiting to retry (statuses 0, 1, 2).
extern const Provider<SyncQueueCountNotifier> pendingSyncCountProvider;
// Rows failed for good or in conflict (statuses 3, 5).
extern const Provider<SyncQueueCountNotifier> failedSyncCountProvider;
