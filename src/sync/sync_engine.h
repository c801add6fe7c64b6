#pragma once

// The push side of the offline-first design: replays the queued writes in queue order, records
// each one's outcome on its queue row, moves a device-made record to the server's id once its
// create is accepted, announces conflicts, then pulls the server's changes.
//
//   SyncEngine& engine = container.read(syncEngineProvider);   // starts listening to enqueues
//   co_await engine.flush(/*force=*/true);                      // waits for the series it started
//   connect(&engine, &SyncEngine::conflicts, sheet, &ConflictResolver::show);
//
// One series of passes runs at a time; `flush` calls during a series collapse into one further
// pass (forced when any of them was). Nothing is sent while no session is stored, nor while the
// local data belongs to an account other than the stored one (see LocalDataOwner); a pass stops
// when the stored account changes under it.

#include "repositories/local_data_owner.h"
#include "repositories/sync_repository.h"
#include "services/api_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>

class SyncDao;
struct SyncQueueData;

// One queued write that the server answered with 409.
struct ConflictEvent {
  qint64 id = 0;       // the sync_queue row
  QString entityType;  // such as "sale_order"
};

class SyncEngine : public QObject {
  Q_OBJECT
 public:
  SyncEngine(SyncDao& syncDao, SyncRepository& syncRepository, ApiClient& apiClient, SecureStorageService storage,
             LocalDataOwner dataOwner, QObject* parent = nullptr);
  ~SyncEngine() override;

  // Starts a series of passes, or asks the running one for one more pass. Never fails: errors
  // are logged. The caller that starts a series is answered when its last pass has ended.
  QCoro::Task<void> flush(bool force = false);
  // The same, answered when the series has ended whether this call started it or joined it.
  QCoro::Task<void> flushToEnd(bool force = false);
  // A forced series nobody waits for (start-up, sign-in, reconnect), started through `detach`.
  void startForcedPass();
  // An unforced flush nobody waits for (enqueue event, retry timer, a product saved).
  void flushInBackground();

  // Stops listening to the queue, cancels the retry timer and closes the conflict channel.
  void dispose();

  bool isFlushing() const { return isFlushing_; }
  bool hasRetryTimer() const { return retryTimer_ != nullptr; }

 signals:
  // One event for each queued write answered with 409, after its row is marked.
  void conflicts(ConflictEvent event);
  // A series of passes has ended.
  void seriesEnded();

 private:
  // The stored account when a pass may run for it; none (and a log line) otherwise.
  QCoro::Task<std::optional<DataOwnerIds>> passAccount();
  // What sending one queued write came to, as far as the rest of the pass cares.
  struct ItemOutcome {
    bool reKeyed = false;         // a device-made record moved to the server's id
    // No answer came, or it could not be stored (a busy file): the server may hold the write.
    bool networkFailure = false;
    bool completed = false;       // the server accepted the write
    // The write to send next, already marked in flight in the commit that completed this one.
    std::optional<SyncQueueData> next;
  };
  // What the rows of one push came to, together.
  struct PushOutcome {
    bool reKeyed = false;
    bool networkFailure = false;
  };
  // A pass belongs to the session stored when it began (`asked`): once that session has ended
  // (a sign-out, another sign-in, a branch switch) it sends nothing more and stores nothing of
  // its answers; SessionEnded ends it, and the new session's own pass follows.
  QCoro::Task<PushOutcome> pushPendingQueue(bool ignoreRetryAt, SessionTicket asked);
  // Throws SessionEnded, leaving the row untouched, when `asked` has ended. A row taken
  // `inFlight` by the previous write's completion is sent without another mark. `next` is the
  // write the pass sends after this one, if any: when this one is accepted, its completion and
  // the in-flight mark of `next` commit together.
  QCoro::Task<ItemOutcome> processQueueItem(SyncQueueData row, SessionTicket asked, bool inFlight,
                                            std::optional<SyncQueueData> next);
  // Answers whether the row was held for a network failure.
  QCoro::Task<bool> recordFailure(SyncQueueData row, std::exception_ptr error);
  void scheduleRetry();
  static bool isNetworkFailure(std::exception_ptr error);
  static bool endedTheSession(std::exception_ptr error);

  SyncDao& syncDao_;
  SyncRepository& syncRepository_;
  ApiClient& apiClient_;
  SecureStorageService storage_;
  LocalDataOwner dataOwner_;

  bool isFlushing_ = false;
  bool rerunRequested_ = false;
  bool forceRequested_ = false;
  bool disposed_ = false;
  QMetaObject::Connection enqueueSubscription_;
  QPointer<QTimer> retryTimer_;
};

inline const Provider<SyncEngine> syncEngineProvider{"syncEngineProvider", [](ProviderContainer& c) {
                                                       return std::make_shared<SyncEngine>(
                                                           c.read(syncDaoProvider), c.read(syncRepositoryProvider),
                                                           c.read(apiClientProvider), c.read(secureStorageProvider),
                                                           LocalDataOwner(c.read(appDatabaseProvider)));
                                                     }};
