/*
 * Moves references from a device-made record's id to the server's id, inside the caller's
 * transaction, and answers the questions about "sync_queue" that such a move needs. Two text
 * helpers do the work: rewriteEndpoint swaps whole path segments and rewritePayload swaps whole
 * JSON strings. rewriteQueuedReferences applies them to every queue row that is not completed, and
 * namesRecord uses them only to test for a match. The other rekey functions read queue state:
 * unfinished writes, the ids linked to them, and the server id of an accepted create. CurrentIds
 * caches the device-to-server pairs it resolves for one write, then replays them onto that write's
 * queue entry through rewrite.
 */
#include "database/daos/rekey.h"

#include "database/daos/sync_dao.h"
#include "database/query.h"

#include <QStringView>
#include <QUrl>
#include <QUuid>

#include "utils/ordered_json.h"
#include "utils/path_segment.h"

#include <string>
#include <vector>

namespace rekey {
namespace {

// Splitting on '/' leaves an empty first segment for a leading slash, and empty segments are never
// compared. Each segment is percent-decoded before the comparison, so an id that was stored
// encoded still matches; the new id goes in through pathSegment. Example: "customers/abc/pay" with
// oldId "abc" and newId "42" becomes "customers/42/pay", while a segment "abcd" stays as it is.
QString rewriteEndpoint(const QString& endpoint, const QString& oldId, const QString& newId) {
  QStringList segments = endpoint.split(QLatin1Char('/'));
  for (QString& segment : segments) {
    if (!segment.isEmpty() && QUrl::fromPercentEncoding(segment.toUtf8()) == oldId) segment = pathSegment(newId);
  }
  return segments.join(QLatin1Char('/'));
}

// Every JSON string of `payload` whose text is `oldId` becomes `newId`; the rest of the text, the
// order of its keys included, stays as it is.
QString rewritePayload(const QString& payload, const QString& oldId, const QString& newId) {
  // `from` is the id in its compact JSON form and is compared with whole quoted tokens, quotes
  // included. If the payload does not contain that text, no string can match, so the scan is
  // skipped and the payload is returned untouched.
  const QString from = QString::fromUtf8(compactJson(oldId));
  if (!payload.contains(from)) return payload;
  const QString to = QString::fromUtf8(compactJson(newId));
  QString out;
  out.reserve(payload.size());
  qsizetype i = 0;
  while (i < payload.size()) {
    if (payload[i] != QLatin1Char('"')) {
      out += payload[i++];
      continue;
    }
    // A backslash advances by two, so an escaped quote inside the string does not end it. Object
    // keys are quoted strings too, so a key equal to the id is replaced like any other string.
    qsizetype end = i + 1;  // the closing quote of the string that starts at i
    while (end < payload.size() && payload[end] != QLatin1Char('"')) end += payload[end] == QLatin1Char('\\') ? 2 : 1;
    const QStringView token = QStringView(payload).mid(i, end - i + 1);
    if (token == from)
      out += to;
    else
      out += token;
    // The scan resumes after the closing quote, back in text outside strings.
    i = end + 1;
  }
  return out;
}

}  // namespace

int rewriteQueuedReferences(DbJobContext& c, const QString& oldId, const QString& newId) {
  // With equal ids there is nothing to rewrite, so it answers 0 without reading the queue.
  if (oldId == newId) return 0;
  struct Change {
    qint64 id;
    QString endpoint, payload;
    bool sent;
  };
  // Changes are only collected while the SELECT steps. They are written after its block ends, so
  // the UPDATEs on "sync_queue" do not run while that statement is still reading the same table.
  std::vector<Change> changes;
  {
    auto& st = c.prepare(
        "SELECT \"id\", \"endpoint\", \"payload_json\", \"sent_at\" IS NOT NULL FROM \"sync_queue\" WHERE NOT " +
        syncStatusIn({SyncQueueStatus::completed}));
    while (st.executeStep()) {
      const QString endpoint = QString::fromStdString(st.getColumn(1).getString());
      const QString payload = QString::fromStdString(st.getColumn(2).getString());
      const QString newEndpoint = rewriteEndpoint(endpoint, oldId, newId);
      const QString newPayload = rewritePayload(payload, oldId, newId);
      // Only rows whose endpoint or payload actually changed are kept, so the count returned is
      // the number of rows rewritten.
      if (newEndpoint != endpoint || newPayload != payload)
        changes.push_back({st.getColumn(0).getInt64(), newEndpoint, newPayload, st.getColumn(3).getInt() != 0});
    }
  }
  for (const auto& change : changes) {
    query::execute(c, "sync_queue", "UPDATE \"sync_queue\" SET \"endpoint\" = ?, \"payload_json\" = ? WHERE \"id\" = ?",
                   {change.endpoint, change.payload, change.id});
    // A write already sent naming the device id goes on as another request: its key never
    // carries a second body.
    if (change.sent)
      query::execute(c, "sync_queue", "UPDATE \"sync_queue\" SET \"operation_id\" = ? WHERE \"id\" = ?",
                     {QUuid::createUuid().toString(QUuid::WithoutBraces), change.id});
  }
  return int(changes.size());
}

// Replacing with a text that differs from `id` changes the output exactly when `id` occurs, so a
// difference answers the question.
bool namesRecord(const QString& endpoint, const QString& payload, const QString& id) {
  // A stand-in that no id equals: the texts change exactly where they name `id`.
  const QString other = id + QLatin1Char('\n');
  return rewriteEndpoint(endpoint, id, other) != endpoint || rewritePayload(payload, id, other) != payload;
}

bool hasUnfinishedWrite(DbJobContext& c, const QString& entityType, const QString& localId) {
  // Any status other than completed counts as unfinished here.
  return query::scalar(
             c,
             "SELECT COUNT(*) FROM \"sync_queue\" WHERE \"entity_type\" = ? AND \"entity_local_id\" = ? AND NOT " +
                 syncStatusIn({SyncQueueStatus::completed}),
             {entityType, localId}) > 0;
}

QSet<QString> recordsWithUnfinishedWrites(DbJobContext& c, const QString& entityType) {
  using S = SyncQueueStatus;
  QSet<QString> ids;
  {
    // Listed statuses, so the status index finds the few unfinished rows among the history.
    auto& st = c.prepare("SELECT DISTINCT \"entity_local_id\" FROM \"sync_queue\" WHERE " +
                         syncStatusIn({S::pending, S::inFlight, S::waitingRetry, S::failed, S::conflict}) +
                         " AND \"entity_type\" = ?");
    query::bindAll(st, {entityType});
    while (st.executeStep()) ids.insert(QString::fromStdString(st.getColumn(0).getString()));
    st.reset();
  }
  // The loop iterates a copy because it inserts into `ids`. The linked query is bound with the
  // type and then the id twice, and both of its columns are added, so a record queued under its
  // device id also brings in the server id of its accepted create.
  const QSet<QString> queuedUnder = ids;
  for (const QString& id : queuedUnder) {
    auto& st = c.prepare(SyncDao::linkedIdsSql());
    query::bindAll(st, {entityType, id, id});
    while (st.executeStep()) {
      ids.insert(QString::fromStdString(st.getColumn(0).getString()));
      ids.insert(QString::fromStdString(st.getColumn(1).getString()));
    }
    // Resetting leaves the prepared statement ready to be bound again on the next id.
    st.reset();
  }
  return ids;
}

// The table name is spliced into the SQL text, so callers pass fixed table names; only the id is
// bound.
bool exists(DbJobContext& c, const char* table, const QString& id) {
  return query::scalar(c, std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE \"id\" = ?", {id}) > 0;
}

std::optional<QString> serverIdOf(DbJobContext& c, const QString& id) {
  // When several completed creates name the id, the newest queue row (highest "id") wins.
  return query::scalarText(c,
                           "SELECT \"entity_server_id\" FROM \"sync_queue\" WHERE \"entity_local_id\" = ? AND "
                           "\"http_method\" = 'POST' AND \"entity_server_id\" IS NOT NULL AND " +
                               syncStatusIn({SyncQueueStatus::completed}) + " ORDER BY \"id\" DESC LIMIT 1",
                           {id});
}

}  // namespace rekey

// Answers from replaced_ first and asks "sync_queue" only on a miss. An id with no accepted
// create, or one that maps to itself, comes back unchanged and is not cached, so it is looked up
// again next time. Example: of("dev-7") with a completed POST naming "42" returns "42" and records
// ("dev-7", "42") for rewrite.
QString CurrentIds::of(const QString& id) {
  for (const auto& [deviceId, serverId] : replaced_)
    if (deviceId == id) return serverId;
  const std::optional<QString> serverId = rekey::serverIdOf(c_, id);
  if (!serverId || *serverId == id) return id;
  replaced_.emplace_back(id, *serverId);
  return *serverId;
}

std::optional<QString> CurrentIds::of(const std::optional<QString>& id) {
  // An absent id stays absent and costs no query.
  if (!id) return std::nullopt;
  return of(*id);
}

// Replays every pair in the order it was resolved, touching only the fields the entry carries.
void CurrentIds::rewrite(SyncQueueCompanion& entry) const {
  for (const auto& [deviceId, serverId] : replaced_) {
    if (entry.entityLocalId.present() && *entry.entityLocalId == deviceId) entry.entityLocalId = serverId;
    if (entry.endpoint.present()) entry.endpoint = rekey::rewriteEndpoint(*entry.endpoint, deviceId, serverId);
    if (entry.payloadJson.present()) entry.payloadJson = rekey::rewritePayload(*entry.payloadJson, deviceId, serverId);
  }
}
