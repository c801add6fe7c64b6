#include "database/daos/rekey.h"

#include "database/daos/sync_dao.h"
#include "database/query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <string>
#include <vector>

namespace rekey {
namespace {

bool replaceIn(QJsonValue& value, const QString& oldId, const QString& newId) {
  if (value.isString()) {
    if (value.toString() != oldId) return false;
    value = newId;
    return true;
  }
  bool changed = false;
  if (value.isObject()) {
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      QJsonValue inner = it.value();
      if (replaceIn(inner, oldId, newId)) {
        it.value() = inner;
        changed = true;
      }
    }
    if (changed) value = object;
  } else if (value.isArray()) {
    QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
      QJsonValue inner = array.at(i);
      if (replaceIn(inner, oldId, newId)) {
        array.replace(i, inner);
        changed = true;
      }
    }
    if (changed) value = array;
  }
  return changed;
}

QString rewriteEndpoint(const QString& endpoint, const QString& oldId, const QString& newId) {
  QStringList segments = endpoint.split(QLatin1Char('/'));
  for (QString& segment : segments) {
    if (!segment.isEmpty() && QUrl::fromPercentEncoding(segment.toUtf8()) == oldId)
      segment = QString::fromUtf8(QUrl::toPercentEncoding(newId));
  }
  return segments.join(QLatin1Char('/'));
}

QString rewritePayload(const QString& payload, const QString& oldId, const QString& newId) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return payload;
  QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
  if (!replaceIn(root, oldId, newId)) return payload;
  const QJsonDocument out = root.isObject() ? QJsonDocument(root.toObject()) : QJsonDocument(root.toArray());
  return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}

}  // namespace

int rewriteQueuedReferences(DbJobContext& c, const QString& oldId, const QString& newId) {
  if (oldId == newId) return 0;
  struct Change {
    qint64 id;
    QString endpoint, payload;
  };
  std::vector<Change> changes;
  {
    auto& st = c.prepare("SELECT \"id\", \"endpoint\", \"payload_json\" FROM \"sync_queue\" WHERE NOT " +
                         syncStatusIn({SyncQueueStatus::completed}));
    while (st.executeStep()) {
      const QString endpoint = QString::fromStdString(st.getColumn(1).getString());
      const QString payload = QString::fromStdString(st.getColumn(2).getString());
      const QString newEndpoint = rewriteEndpoint(endpoint, oldId, newId);
      const QString newPayload = rewritePayload(payload, oldId, newId);
      if (newEndpoint != endpoint || newPayload != payload)
        changes.push_back({st.getColumn(0).getInt64(), newEndpoint, newPayload});
    }
  }
  for (const auto& change : changes) {
    query::execute(c, "sync_queue", "UPDATE \"sync_queue\" SET \"endpoint\" = ?, \"payload_json\" = ? WHERE \"id\" = ?",
                   {change.endpoint, change.payload, change.id});
  }
  return int(changes.size());
}

bool hasUnfinishedWrite(DbJobContext& c, const QString& entityType, const QString& localId) {
  return query::scalar(
             c,
             "SELECT COUNT(*) FROM \"sync_queue\" WHERE \"entity_type\" = ? AND \"entity_local_id\" = ? AND NOT " +
                 syncStatusIn({SyncQueueStatus::completed}),
             {entityType, localId}) > 0;
}

bool exists(DbJobContext& c, const char* table, const QString& id) {
  return query::scalar(c, std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE \"id\" = ?", {id}) > 0;
}

}  // namespace rekey
