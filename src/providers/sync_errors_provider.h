#pragma once

// The queued writes that need the user: failed rows and conflicts, newest first, and what can
// be done with them. The list follows the queue from the moment the notifier is first read.
//
//   auto& errors = container.read(syncErrorsProvider);
//   watchNotifier(errors, this, [this, &errors] { render(errors.state()); });
//   detach(errors.retry(row.id), QStringLiteral("retry"));   // pending again, then a pass
//
// The actions throw what the queue throws; callers start them through `detach`.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "database/tables/tables.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"

class SyncDao;
class SyncEngine;
class SyncRepository;
template <class T>
class Watch;

struct SyncErrorsState {
  std::vector<SyncQueueData> rows{};  // failed and conflict rows, newest created first
  bool isLoading = true;              // until the queue has first been read
  std::optional<QString> error{};     // text of a failed read of the queue; no rows meanwhile
};

// Whether a listed row is a conflict (answered 409) rather than a failed write.
bool isSyncConflict(const SyncQueueData& row);

class SyncErrorsNotifier : public StateNotifier<SyncErrorsState> {
  Q_OBJECT
 public:
  SyncErrorsNotifier(SyncDao& syncDao, SyncEngine& engine, SyncRepository& repository, QObject* parent = nullptr);
  ~SyncErrorsNotifier() override;

  // The write goes back to pending with its attempts and error text cleared; a pass then starts
  // (not awaited) and sends it again under the same operation id.
  QCoro::Task<void> retry(qint64 id);
  // The same for every row listed now, with one pass after the last.
  QCoro::Task<void> retryAll();
  // Only the queued write goes; the record it was written for stays as it is.
  QCoro::Task<void> discard(qint64 id);

  // The two answers to a conflict. "Keep my version" is a retry. "Use server version" deletes
  // the queued write, clears the record's "changed on this device" marker once no other write
  // of it is unfinished (so pulls update it again), and pulls the server's changes.
  QCoro::Task<void> keepMyVersion(qint64 id);
  QCoro::Task<void> useServerVersion(qint64 id);

 private:
  void onQueueChanged();
  QCoro::Task<void> load(quint64 serial);
  QCoro::Task<void> resetAndFlush(std::vector<qint64> ids, QString where);

  SyncDao& syncDao_;
  SyncEngine& engine_;
  SyncRepository& repository_;
  std::unique_ptr<Watch<int>> failedCount_;
  quint64 serial_ = 0;  // bumped by every change of the queue; older reads are dropped
};

std::shared_ptr<SyncErrorsNotifier> makeSyncErrorsNotifier(ProviderContainer& c);

inline const Provider<SyncErrorsNotifier> syncErrorsProvider{"syncErrorsProvider", makeSyncErrorsNotifier};
