#pragma once

// Re-keying a device-made row to the server's id (worker side, inside the caller's transaction).

#include "database/tables/sync_queue.h"
#include "platform/database_worker.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace rekey {

// Rewrites every queued write that is not completed and names `oldId`: as a segment of its
// endpoint path, or as a whole JSON string of its payload (a string that merely contains the id
// is left alone, and the payload keeps its key order). A write that was sent already takes a
// new operation id with its new text. Answers the number of queue rows rewritten.
int rewriteQueuedReferences(DbJobContext& c, const QString& oldId, const QString& newId);

// Whether a queued write (its endpoint and payload text) names `id`: as a segment of its endpoint
// path, or as a whole JSON string of its payload.
bool namesRecord(const QString& endpoint, const QString& payload, const QString& id);

// Whether a queued write of the record (`entityType`, queued under `localId`) is still
// unfinished. Re-keying a create (completed first, in the same transaction) keeps the record's
// "changed on this device" marker while one is: an edit made offline must not be overwritten by
// the pull before it is sent.
bool hasUnfinishedWrite(DbJobContext& c, const QString& entityType, const QString& localId);

// The ids of the records of `entityType` that a queued write still unfinished names: the id it
// was queued under and, once the record's create was accepted, the other id of that create. A
// copy from the server must not overwrite such a record, nor bring back one deleted on the device.
QSet<QString> recordsWithUnfinishedWrites(DbJobContext& c, const QString& entityType);

// Whether `table` holds a row whose "id" is `id`.
bool exists(DbJobContext& c, const char* table, const QString& id);

// The server's id of a device-made record whose create the server accepted (the completed create
// in "sync_queue" names it); none for any other id.
std::optional<QString> serverIdOf(DbJobContext& c, const QString& id);

}  // namespace rekey

// The ids a write names, as they stand when it is stored. A screen may hold a record's device id
// while a sync pass moves the record to the server's id; a write resolves every id it names
// inside its own transaction, stores the resolved ids in its rows, and `rewrite` puts them into
// the queued write it stores beside them.
//
//   CurrentIds ids(c);
//   order.customerId = ids.of(order.customerId);
//   ids.rewrite(entry);
//   SyncDao::enqueueIn(c, entry);
class CurrentIds {
 public:
  explicit CurrentIds(DbJobContext& c) : c_(c) {}

  QString of(const QString& id);
  std::optional<QString> of(const std::optional<QString>& id);
  // The queued write's record id, endpoint and payload with every id resolved so far replaced.
  void rewrite(SyncQueueCompanion& entry) const;

 private:
  DbJobContext& c_;
  std::vector<std::pair<QString, QString>> replaced_;  // device id, server id
};
