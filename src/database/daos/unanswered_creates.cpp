/*
 * Finds the bodies of creates that were sent but not yet completed, and compares a body's fields
 * with a server copy's columns the way the server keeps them. unansweredCreateBodies reads those
 * bodies from the queue. The sent_fields helpers normalise both sides: text is trimmed, absent,
 * null and empty count alike, money is rounded to the cent, and times are compared to the second.
 * This lets a matcher given to deferCopiesOfUnansweredCreates decide whether a server copy may be
 * one of those creates.
 */
#include "database/daos/unanswered_creates.h"

#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"

#include <QJsonDocument>
#include <QJsonValue>

std::vector<QJsonObject> unansweredCreateBodies(DbJobContext& c, const QString& entityType) {
  using S = SyncQueueStatus;
  std::vector<QJsonObject> bodies;
  // Listed statuses, so the status index finds the few unfinished rows among the history.
  auto& st = c.prepare("SELECT \"payload_json\" FROM \"sync_queue\" WHERE " +
                       syncStatusIn({S::pending, S::inFlight, S::waitingRetry, S::failed, S::conflict}) +
                       " AND \"entity_type\" = ? AND \"http_method\" = 'POST' AND \"sent_at\" IS NOT NULL");
  query::bindAll(st, {entityType});
  while (st.executeStep()) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(st.getColumn(0).getString()));
    // A payload that does not parse as a JSON object is skipped.
    if (doc.isObject()) bodies.push_back(doc.object());
  }
  // Reset leaves the prepared statement ready for the next call.
  st.reset();
  return bodies;
}

namespace sent_fields {
namespace {

std::optional<QString> sentText(const QJsonObject& sent, const char* key) {
  const QJsonValue value = sent.value(QLatin1String(key));
  // A number or any other non-string counts as none.
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<QString> copyText(const std::optional<QString>& copy) {
  if (!copy) return std::nullopt;
  const QString text = copy->trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}
std::optional<QString> copyText(const Value<QString>& copy) {
  // A present text is wrapped, so every overload shares the trim-and-empty rule.
  return copy.present() ? copyText(std::optional<QString>(*copy)) : std::nullopt;
}
std::optional<QString> copyText(const Value<std::optional<QString>>& copy) {
  return copy.present() ? copyText(*copy) : std::nullopt;
}

}  // namespace

bool sameText(const QJsonObject& sent, const char* key, const Value<QString>& copy) {
  // Body " Ann " matches copy "Ann"; body "" matches a null copy, since both count as none.
  return sentText(sent, key) == copyText(copy);
}
bool sameText(const QJsonObject& sent, const char* key, const Value<std::optional<QString>>& copy) {
  return sentText(sent, key) == copyText(copy);
}

bool sameTextIfSent(const QJsonObject& sent, const char* key, const Value<QString>& copy) {
  // A body without the key, or with only spaces, matches any copy.
  return !sentText(sent, key) || sameText(sent, key, copy);
}
bool sameTextIfSent(const QJsonObject& sent, const char* key, const Value<std::optional<QString>>& copy) {
  return !sentText(sent, key) || sameText(sent, key, copy);
}

bool sameMoney(const QJsonObject& sent, const char* key, const Value<double>& copy) {
  return sameMoney(parseDouble(sent.value(QLatin1String(key))), copy);
}
bool sameMoney(double sent, const Value<double>& copy) {
  // 12.004 and 12.0 both round to 12.00 and match; an absent copy counts as 0.
  return roundMoney(sent) == roundMoney(copy.present() ? *copy : 0.0);
}

bool sameTimeIfBoth(const QJsonObject& sent, const char* key, const Value<std::optional<QDateTime>>& copy) {
  const std::optional<QDateTime> at = parseDate(sent.value(QLatin1String(key)));
  // A missing or unparsable time on either side matches, so only two given times can differ;
  // 10:00:00.400 and 10:00:00.900 match.
  if (!at || !copy.present() || !*copy) return true;
  return at->toSecsSinceEpoch() == (**copy).toSecsSinceEpoch();
}

}  // namespace sent_fields
