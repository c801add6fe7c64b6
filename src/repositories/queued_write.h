#pragma once

// The queued server write that an offline-first repository stores beside the record it carries
// (in the same transaction, through SyncDao::enqueueIn).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "database/tables/sync_queue.h"
#include "utils/ordered_json.h"

struct QueuedWrite {
  std::optional<QString> branchId;
  QString entityType;
  QString entityLocalId;
  QString httpMethod;
  QString endpoint;
  QByteArray payload;

  // A pending row with a new operation id, created and due at `now`.
  SyncQueueCompanion row(const QDateTime& now) const;
};

// The caller's map unchanged, with the device id appended as "_local_id", as compact JSON text.
QByteArray bodyWithLocalId(OrderedJsonObject map, const QString& localId);

// `id` as one percent-encoded path segment.
QString pathSegment(const QString& id);
