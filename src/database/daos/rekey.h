#pragma once

// Re-keying a device-made row to the server's id (worker side, inside the caller's transaction).

#include "platform/database_worker.h"

#include <QString>

namespace rekey {

// Rewrites every queued write that is not completed and names `oldId`: as a segment of its
// endpoint path, or as any JSON string value of its payload (the payload is parsed; nothing is
// replaced in the raw text). Answers the number of queue rows rewritten.
int rewriteQueuedReferences(DbJobContext& c, const QString& oldId, const QString& newId);

// Whether a queued write of the record (`entityType`, queued under `localId`) is still
// unfinished. Re-keying a create (completed first, in the same transaction) keeps the record's
// "changed on this device" marker while one is: an edit made offline must not be overwritten by
// the pull before it is sent.
bool hasUnfinishedWrite(DbJobContext& c, const QString& entityType, const QString& localId);

// Whether `table` holds a row whose "id" is `id`.
bool exists(DbJobContext& c, const char* table, const QString& id);

}  // namespace rekey
