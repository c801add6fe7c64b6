/*
 * Builds the parts of a queued server write: the sync-queue row a QueuedWrite becomes, a request
 * body tagged with the device's id, and a time cut to whole seconds in UTC.
 */
#include "repositories/queued_write.h"

#include <QUuid>

SyncQueueCompanion QueuedWrite::row(const QDateTime& now) const {
  return SyncQueueCompanion{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                            .branchId = branchId,
                            .entityType = entityType,
                            .entityLocalId = entityLocalId,
                            .httpMethod = httpMethod,
                            .endpoint = endpoint,
                            .payloadJson = QString::fromUtf8(payload),
                            .createdAt = now,
                            .nextRetryAt = now};
}

QByteArray bodyWithLocalId(OrderedJsonObject map, const QString& localId) {
  map.insert(QStringLiteral("_local_id"), localId);
  return map.toJson();
}

QString queuedTime(const QDateTime& time) {
  // Going through seconds since the epoch drops any milliseconds before the ISO text is made.
  return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODate);
}
