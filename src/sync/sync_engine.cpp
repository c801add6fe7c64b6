#include "sync/sync_engine.h"

#include "platform/detach.h"

#include "database/daos/rekey.h"
#include "database/daos/sync_dao.h"
#include "platform/clock.h"
#include "platform/secure_storage_service.h"
#include "utils/api_error.h"
#include "utils/busy_file.h"
#include "utils/ordered_json.h"
#include "utils/sync_log.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

using namespace std::chrono_literals;

QString flag(bool value) { return value ? QString::fromUtf8("true") : QString::fromUtf8("false"); }

QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString::fromUtf8("unknown error");
  }
}

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString::fromUtf8("unknown error");
  }
}

QString orElse(const QString& message, const char* fallback) {
  return message.isEmpty() ? QString::fromUtf8(fallback) : message;
}

// The keys of the outer level of a valid JSON object text, in the order the text has them
// (QJsonObject would sort them).
QStringList outerKeysInOrder(const QByteArray& text) {
  QStringList keys;
  int depth = 0;
  bool expectKey = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"') {
      const qsizetype start = i;
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      if (depth == 1 && expectKey) {
        const QByteArray quoted = text.mid(start, i - start + 1);
        keys << QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString();
        expectKey = false;
      }
    } else if (ch == '{' || ch == '[') {
      ++depth;
      expectKey = depth == 1;
    } else if (ch == '}' || ch == ']') {
      --depth;
    } else if (ch == ',' && depth == 1) {
      expectKey = true;
    }
  }
  return keys;
}

// The queued body as the repository wrote it (keys in their stored order), without the local id
// the repositories keep in it.
OrderedJsonObject requestBody(const QString& payloadJson) {
  const QByteArray text = payloadJson.toUtf8();
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    throw std::runtime_error("payload is not JSON: " + parseError.errorString().toStdString());
  if (!doc.isObject()) throw std::runtime_error("payload is not a JSON object");
  const QJsonObject stored = doc.object();
  OrderedJsonObject body;
  for (const QString& key : outerKeysInOrder(text))
    if (key != QLatin1String("_local_id")) body.insert(key, stored.value(key));
  return body;
}

// The server's id of a created record: a text "id" of an object answer, or none.
std::optional<QString> serverIdOf(const QJsonValue& data) {
  if (data.isNull() || data.isUndefined()) return std::nullopt;
  if (!data.isObject()) throw std::runtime_error("answer body is not a JSON object");
  const QJsonValue id = data.toObject().value(QString::fromUtf8("id"));
  if (id.isNull() || id.isUndefined()) return std::nullopt;
  if (!id.isString()) throw std::runtime_error("answer \"id\" is not text");
  return id.toString();
}

QString otherBranchText() { return QStringLiteral("Queued write belongs to a different branch"); }
QString upgradeText() { return QStringLiteral("App upgrade required"); }

ExtraHeaders idempotencyHeader(const QString& operationId) {
  return {{QByteArrayLiteral("X-Idempotency-Key"), operationId.toUtf8()}};
}

}  // namespace

SyncEngine::SyncEngine(SyncDao& syncDao, SyncRepository& syncRepository, ApiClient& apiClient,
                       SecureStorageService storage, LocalDataOwner dataOwner, QObject* parent)
    : QObject(parent),
      syncDao_(syncDao),
      syncRepository_(syncRepository),
      apiClient_(apiClient),
      storage_(std::move(storage)),
      dataOwner_(dataOwner) {
  enqueueSubscription_ = connect(&syncDao_, &SyncDao::onEnqueued, this, [this] {
    syncLog(QString::fromUtf8("enqueue event — flushing"));
    flushInBackground();
  });
}

SyncEngine::~SyncEngine() { dispose(); }

void SyncEngine::dispose() {
  disposed_ = true;
  if (enqueueSubscription_) disconnect(enqueueSubscription_);
  if (retryTimer_) {
    retryTimer_->stop();
    delete retryTimer_.data();
  }
}

void SyncEngine::startForcedPass() { detach(flush(true), QStringLiteral("forced sync")); }

void SyncEngine::flushInBackground() { detach(flush(), QStringLiteral("sync in the background")); }

QCoro::Task<std::optional<DataOwnerIds>> SyncEngine::passAccount() {
  try {
    const StoredAccount account = co_await LocalDataOwner::storedAccount(storage_);
    if (!account.hasToken) {
      syncLog(QString::fromUtf8("flush skipped — no session"));
      co_return std::nullopt;
    }
    auto check = dataOwner_.mayUse(account.ids);
    if (!co_await std::move(check)) {
      // A sign-in that has stored its session but not yet wiped the previous account's data.
      syncLog(QString::fromUtf8("flush skipped — local data belongs to another account"));
      co_return std::nullopt;
    }
    co_return account.ids;
  } catch (const std::exception& e) {
    // A busy file is not a missing session: the pass fails, and is tried again.
    if (isBusyFile(e)) throw;
    syncLog(QString::fromUtf8("flush skipped — session could not be read"), QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

QCoro::Task<void> SyncEngine::flush(bool force) {
  if (disposed_) co_return;
  if (force) forceRequested_ = true;
  if (isFlushing_) {
    rerunRequested_ = true;
    syncLog(QString::fromUtf8("flush already in progress — will run another pass force=") + flag(force));
    co_return;
  }
  isFlushing_ = true;
  syncLog(QString::fromUtf8("flush start force=") + flag(force));
  QPointer<SyncEngine> self(this);

  for (;;) {
    rerunRequested_ = false;
    const bool forcedPass = forceRequested_;
    forceRequested_ = false;

    std::exception_ptr error;
    bool skipped = false;
    bool pushMetNetworkFailure = false;
    bool changedLocalRows = false;
    const SessionTicket asked = storage_.session();
    try {
      // Without a session every request would be refused and count against the queued rows.
      const std::optional<DataOwnerIds> account = co_await passAccount();
      if (account && !asked.isCurrent()) throw SessionEnded();
      if (!account) {
        skipped = true;
      } else {
        if (!self) co_return;
        const int reset = co_await syncDao_.resetInFlightToPending();
        if (!self) co_return;
        if (reset > 0) syncLog(QString::fromUtf8("reset %1 in-flight row(s) back to pending").arg(reset));
        if (forcedPass) {
          const int cleared = co_await syncDao_.clearBackoff();
          if (!self) co_return;
          syncLog(QString::fromUtf8("cleared backoff on %1 row(s)").arg(cleared));
        }
        auto push = pushPendingQueue(forcedPass, asked);
        const PushOutcome pushed = co_await std::move(push);
        if (!self) co_return;
        pushMetNetworkFailure = pushed.networkFailure;
        changedLocalRows = pushed.reKeyed;
        if (pushMetNetworkFailure) {
          // A write whose answer was lost may be stored on the server: pulling now would bring
          // its copy beside the device's row. The next pass resends it (same key), re-keys the
          // row, and only then pulls.
          syncLog(QString::fromUtf8("push met a network failure — pull skipped"));
        } else {
          auto pull = syncRepository_.pullServerChanges(asked);
          co_await std::move(pull);
          if (!self) co_return;
          changedLocalRows = true;
          syncLog(QString::fromUtf8("flush pass complete"));
        }
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (!self) co_return;
    // Figures read from the local tables (the dashboard) are read again.
    if (changedLocalRows && !disposed_) emit syncDao_.onLocalRowsSynced();
    if (skipped) {
      // A sign-in can ask for its forced pass while this one looked at the session: look again.
      if (!rerunRequested_ && !forceRequested_) break;
      continue;
    }
    if (error && endedTheSession(error)) {
      // The session it was for has ended: whatever the new one asked for runs next.
      syncLog(QString::fromUtf8("pass ended with its session"));
      if (!rerunRequested_ && !forceRequested_) break;
      continue;
    }
    if (error || pushMetNetworkFailure) {
      if (error) syncLog(QString::fromUtf8("flush failed"), describe(error));
      if (!forceRequested_ && !rerunRequested_) {
        // A file another program held is waited out like a lost connection: tried again soon.
        if (pushMetNetworkFailure || isNetworkFailure(error) || isBusyFile(error)) scheduleRetry();
        break;
      }
      syncLog(QString::fromUtf8("flush failed but another pass was requested — continuing"));
    }
    if (!rerunRequested_) break;
  }
  isFlushing_ = false;
  emit seriesEnded();
}

QCoro::Task<void> SyncEngine::flushToEnd(bool force) {
  if (!isFlushing_) {
    co_await flush(force);
    co_return;
  }
  QPointer<SyncEngine> self(this);
  auto joining = flush(force);  // asks the running series for one more pass
  co_await std::move(joining);
  if (!self || !isFlushing_) co_return;
  co_await qCoro(this, &SyncEngine::seriesEnded);
}

QCoro::Task<SyncEngine::PushOutcome> SyncEngine::pushPendingQueue(bool ignoreRetryAt, SessionTicket asked) {
  QPointer<SyncEngine> self(this);
  PushOutcome pushed;
  std::vector<SyncQueueData> rows = co_await syncDao_.getPendingItems();
  if (!self) co_return pushed;
  syncLog(QString::fromUtf8("pushing %1 pending item(s) ignoreRetryAt=%2").arg(rows.size()).arg(flag(ignoreRetryAt)));
  const QDateTime now = Clock::instance().now().toUTC();
  // Device ids of records whose create did not go through in this pass. A later write that names
  // one (an edit queued while the create was on its way, a sale naming a new customer) waits for
  // the next pass: sent now it would name an id the server does not know.
  std::vector<QString> unsentCreates;
  const auto waitsForACreate = [](const SyncQueueData& row,
                                  const std::vector<QString>& unsent) -> std::optional<QString> {
    for (const QString& id : unsent)
      if (row.entityLocalId == id || rekey::namesRecord(row.endpoint, row.payloadJson, id)) return id;
    return std::nullopt;
  };
  const auto isCreate = [](const SyncQueueData& row) { return row.httpMethod.toUpper() == QLatin1String("POST"); };
  const auto notDue = [&](const SyncQueueData& row) { return !ignoreRetryAt && row.nextRetryAt > now; };
  // The row this pass sends after row `i` when row `i` is accepted: the rows between wait, as the
  // loop below will find (a create among them that waits makes the writes naming it wait too).
  const auto nextToSend = [&](size_t i) -> std::optional<SyncQueueData> {
    std::vector<QString> unsent = unsentCreates;
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (!waitsForACreate(rows[j], unsent) && !notDue(rows[j])) return rows[j];
      if (isCreate(rows[j])) unsent.push_back(rows[j].entityLocalId);
    }
    return std::nullopt;
  };
  // The row the last completion marked in flight, as stored then.
  std::optional<SyncQueueData> taken;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool inFlight = taken && taken->id == rows[i].id;
    if (inFlight) rows[i] = *std::exchange(taken, std::nullopt);
    const SyncQueueData& row = rows[i];
    if (!inFlight) {
      if (const std::optional<QString> create = waitsForACreate(row, unsentCreates)) {
        syncLog(QString::fromUtf8("wait id=%1 %2 %3 for the create of %4").arg(row.id).arg(row.httpMethod, row.endpoint, *create));
        if (isCreate(row)) unsentCreates.push_back(row.entityLocalId);
        continue;
      }
      if (notDue(row)) {
        syncLog(QString::fromUtf8("skip id=%1 %2 %3 until %4")
                    .arg(row.id)
                    .arg(row.httpMethod, row.endpoint, row.nextRetryAt.toUTC().toString(Qt::ISODate)));
        if (isCreate(row)) unsentCreates.push_back(row.entityLocalId);
        continue;
      }
    }
    auto process = processQueueItem(row, asked, inFlight, nextToSend(i));
    ItemOutcome outcome = co_await std::move(process);
    if (!self) co_return pushed;
    if (isCreate(row) && !outcome.completed) unsentCreates.push_back(row.entityLocalId);
    pushed.networkFailure = pushed.networkFailure || outcome.networkFailure;
    pushed.reKeyed = pushed.reKeyed || outcome.reKeyed;
    taken = std::move(outcome.next);
    if (outcome.reKeyed) {
      // The re-key rewrote later queued writes that named the device id: send those texts (the
      // row taken in flight, if any, came back already rewritten).
      auto reread = syncDao_.getPendingItems();
      const std::vector<SyncQueueData> fresh = co_await std::move(reread);
      if (!self) co_return pushed;
      for (size_t j = i + 1; j < rows.size(); ++j) {
        for (const SyncQueueData& f : fresh) {
          if (f.id != rows[j].id) continue;
          rows[j].endpoint = f.endpoint;
          rows[j].payloadJson = f.payloadJson;
        }
      }
    }
  }
  co_return pushed;
}

QCoro::Task<SyncEngine::ItemOutcome> SyncEngine::processQueueItem(SyncQueueData row, SessionTicket asked, bool inFlight,
                                                                  std::optional<SyncQueueData> next) {
  QPointer<SyncEngine> self(this);
  syncLog(
      QString::fromUtf8("process id=%1 %2 %3 entity=%4").arg(row.id).arg(row.httpMethod, row.endpoint, row.entityType));
  // The rows were read for the session `asked`. A request can outlast a sign-out and the next
  // account's sign-in (whose wipe these rows no longer see): send nothing more once it has ended.
  // A row already in flight was checked before its mark.
  if (!inFlight) {
    asked.require();
    // The row is sent as the mark finds it: an edit or a delete since the pass read the queue may
    // have changed or dropped a create that was never sent.
    auto mark = syncDao_.markInFlight(row.id);
    std::optional<SyncQueueData> marked = co_await std::move(mark);
    if (!self) co_return ItemOutcome{};
    if (!marked) {
      syncLog(QString::fromUtf8("skip id=%1 — no longer waiting to be sent").arg(row.id));
      co_return ItemOutcome{};
    }
    row = std::move(*marked);
  }

  std::exception_ptr failure;
  ItemOutcome outcome;
  try {
    auto readBranch = storage_.getActiveBranchId();
    const std::optional<QString> activeBranch = co_await std::move(readBranch);
    if (!self) co_return ItemOutcome{};
    if (row.branchId && row.branchId != activeBranch) {
      auto mark = syncDao_.markFailed(row.id, otherBranchText());
      co_await std::move(mark);
      co_return ItemOutcome{};
    }
    auto send = apiClient_.request(row.httpMethod, row.endpoint, requestBody(row.payloadJson),
                                   idempotencyHeader(row.operationId));
    const ApiResponse response = co_await std::move(send);
    if (!self) co_return ItemOutcome{};
    std::optional<QString> serverId = serverIdOf(response.data);
    if (row.httpMethod.toUpper() != QLatin1String("POST")) serverId.reset();
    SyncDao::Completion done;
    bool recorded = false;
    if (next) {
      // The next write is marked in flight in the commit that completes this one; both are
      // written only while the session the pass is for is still the stored one.
      {
        std::optional<QString> handoverError;
        try {
          auto step =
              syncDao_.completeAndTakeNext(asked, row.id, row.entityType, row.entityLocalId, serverId, next->id);
          SyncDao::Handover handover = co_await std::move(step);
          done = handover.completion;
          outcome.next = std::move(handover.next);
          recorded = true;
        } catch (const SessionEnded&) {
          throw;
        } catch (const std::exception& e) {
          handoverError = QString::fromUtf8(e.what());
        }
        if (!self) co_return ItemOutcome{};
        // Nothing of the step was written: the completion is tried alone, the next write takes
        // its own mark.
        if (handoverError)
          syncLog(QString::fromUtf8("could not complete id=%1 together with the mark of id=%2").arg(row.id).arg(next->id),
                  *handoverError);
      }
    }
    if (!recorded) {
      // The completion and the settling of the record's local-change marker go to the database
      // worker together: one trip per accepted write instead of two.
      auto complete = syncDao_.completeAndSettle(asked, row.id, row.entityType, row.entityLocalId, serverId);
      done = co_await std::move(complete);
      if (!self) co_return ItemOutcome{};
    }
    outcome.reKeyed = serverId.has_value();
    if (serverId)
      syncLog(QString::fromUtf8("completed id=%1 resolved serverId=%2").arg(row.id).arg(*serverId));
    else
      syncLog(QString::fromUtf8("completed id=%1 status=%2").arg(row.id).arg(response.statusCode));
    if (done.settled)
      syncLog(QString::fromUtf8("local changes of %1 %2 all accepted").arg(row.entityType, row.entityLocalId));
    if (done.settleError)
      syncLog(QString::fromUtf8("could not clear the local-change marker of %1 %2").arg(row.entityType, row.entityLocalId),
              *done.settleError);
    outcome.completed = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return ItemOutcome{};
  if (outcome.completed) co_return outcome;
  // How a write of an ended session went is not the new session's to record: the row stays in
  // flight, and the next pass sends it again under its key.
  if (endedTheSession(failure) || !asked.isCurrent()) throw SessionEnded();
  auto record = recordFailure(std::move(row), failure);
  ItemOutcome failed;
  failed.networkFailure = co_await std::move(record);
  co_return failed;
}

QCoro::Task<bool> SyncEngine::recordFailure(SyncQueueData row, std::exception_ptr error) {
  QPointer<SyncEngine> self(this);
  const ApiException* apiError = nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    apiError = &e;
  } catch (...) {
  }
  if (!apiError && isBusyFile(error)) {
    // The write was sent, or was about to be, and its outcome could not be stored: as after a
    // lost answer, it is sent again under its key, with no attempt counted.
    syncLog(QString::fromUtf8("local file busy id=%1 — held for the retry").arg(row.id), describe(error));
    auto release = syncDao_.releaseAfterNetworkError(row.id, ApiError::message(error));
    co_await std::move(release);
    co_return true;
  }
  if (!apiError) {
    syncLog(QString::fromUtf8("unexpected error id=%1").arg(row.id), describe(error));
    auto mark = syncDao_.markRetry(row.id, errorText(error));
    co_await std::move(mark);
    co_return false;
  }
  // The exception object lives as long as `error` holds it.
  const ApiException e = *apiError;
  const int status = e.statusCode();
  syncLog(
      QString::fromUtf8("request failed id=%1 kind=%2 status=%3 message=%4")
          .arg(row.id)
          .arg(apiErrorKindName(e.kind()), status ? QString::number(status) : QString::fromUtf8("none"), e.message()),
      describe(error));
  QCoro::Task<void> mark;
  if (status == 400 || status == 422) {
    mark = syncDao_.markFailed(row.id, orElse(e.message(), "Request rejected"));
  } else if (status == 409) {
    mark = syncDao_.markConflict(row.id, orElse(e.message(), "Conflict: server has a newer version"));
  } else if (status == 426) {
    mark = syncDao_.releaseAfterNetworkError(row.id, upgradeText());
  } else if (status == 0 || isNetworkFailure(error)) {
    mark = syncDao_.releaseAfterNetworkError(row.id, orElse(e.message(), "Network error"));
  } else {
    mark = syncDao_.markRetry(row.id, orElse(e.message(), "Network error"));
  }
  co_await std::move(mark);
  if (status == 409 && self && !disposed_) emit conflicts(ConflictEvent{row.id, row.entityType});
  const bool networkHold = status != 426 && (status == 0 || isNetworkFailure(error));
  if (status == 426)
    syncLog(QString::fromUtf8("held id=%1 until the app is upgraded").arg(row.id));
  else if (networkHold)
    syncLog(QString::fromUtf8("held id=%1 for reconnect (no backoff)").arg(row.id));
  co_return networkHold;
}

void SyncEngine::scheduleRetry() {
  if (retryTimer_) {
    syncLog(QString::fromUtf8("delayed retry already scheduled — skip"));
    return;
  }
  syncLog(QString::fromUtf8("scheduling delayed flush in 5s"));
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, timer] {
    timer->deleteLater();
    retryTimer_.clear();
    syncLog(QString::fromUtf8("delayed flush firing"));
    flushInBackground();
  });
  retryTimer_ = timer;
  timer->start(Clock::instance().scaledMs(5s));
}

bool SyncEngine::endedTheSession(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SessionEnded&) {
    return true;
  } catch (...) {
    return false;
  }
}

bool SyncEngine::isNetworkFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    switch (e.kind()) {
      case ApiErrorKind::connectTimeout:
      case ApiErrorKind::sendTimeout:
      case ApiErrorKind::receiveTimeout:
      case ApiErrorKind::connectionError:
        return true;
      default:
        return false;
    }
  } catch (...) {
    return false;
  }
}
