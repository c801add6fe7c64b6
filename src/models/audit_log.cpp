/*
 * Reads audit-log entries and pages of them from an order-keeping JSON tree, and derives new
 * filter sets from partial changes. The two local helpers look a key up, treat a missing key and
 * an explicit null alike, and throw JsonTypeError naming the key. AuditLog::fromJson runs those
 * helpers over each field. AuditLogPage::fromJson checks the page's envelope, then reads every
 * element through AuditLog::fromJson, so one bad entry fails the whole page. copyWith starts from
 * a copy and overwrites only the fields whose Arg was given.
 */
#include "models/audit_log.h"

#include <QJsonValue>

#include <cmath>

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

// Prefix of every error raised while reading one entry; the page reader passes "AuditLog list"
// instead.
constexpr const char* kWhere = "AuditLog";

// Builds a message such as: AuditLog: "id" is not a text. It never returns, so callers use it as a
// guard with no return after it.
[[noreturn]] void wrongType(const char* where, const char* key, const char* expected) {
  throw JsonTypeError(QStringLiteral("%1: \"%2\" is not %3").arg(QLatin1String(where), QLatin1String(key),
                                                                  QLatin1String(expected))
                          .toStdString());
}

// A missing key and a null both throw "is missing"; an empty text is accepted, since only the type
// is checked.
QString requireText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = object.member(QLatin1String(key));
  if (!value || value->isNull())
    throw JsonTypeError(QStringLiteral("%1: \"%2\" is missing").arg(QLatin1String(kWhere), QLatin1String(key)).toStdString());
  if (!value->isString()) wrongType(kWhere, key, "a text");
  return value->toString();
}

// Missing or null gives nullopt; only a value that is present and not a text throws.
std::optional<QString> optionalText(const OrderedJson& object, const char* key) {
  const OrderedJson* value = object.member(QLatin1String(key));
  if (!value || value->isNull()) return std::nullopt;
  if (!value->isString()) wrongType(kWhere, key, "a text");
  return value->toString();
}

}  // namespace

AuditLog AuditLog::fromJson(const OrderedJson& json) {
  if (!json.isObject()) throw JsonTypeError("AuditLog: not an object");
  AuditLog log;
  log.id = requireText(json, "id");
  log.userName = optionalText(json, "user_name");
  log.action = requireText(json, "action");
  log.resourceType = requireText(json, "resource_type");
  log.resourceId = optionalText(json, "resource_id");
  log.summary = requireText(json, "summary");
  // A null "changes" leaves the field empty, the same as an absent key; an object is kept as
  // OrderedJson so its key order survives.
  if (const OrderedJson* changes = json.member(u"changes"); changes && !changes->isNull()) {
    if (!changes->isObject()) wrongType(kWhere, "changes", "an object");
    log.changes = *changes;
  }
  log.ipAddress = optionalText(json, "ip_address");
  log.userAgent = optionalText(json, "user_agent");
  const QString created = requireText(json, "created_at");
  const std::optional<QDateTime> at = parseDate(QJsonValue(created));
  // An unparseable text (nullopt) and an invalid QDateTime raise the same error, so the
  // dereference below never reads an empty optional.
  if (!at || !at->isValid()) wrongType(kWhere, "created_at", "an ISO-8601 date-time");
  log.createdAt = *at;
  return log;
}

AuditLogPage AuditLogPage::fromJson(const OrderedJson& json) {
  if (!json.isObject()) throw JsonTypeError("AuditLog list: not an object");
  const OrderedJson* items = json.member(u"items");
  if (!items || items->isNull()) throw JsonTypeError("AuditLog list: \"items\" is missing");
  if (!items->isArray()) wrongType("AuditLog list", "items", "a list");
  const OrderedJson* total = json.member(u"total");
  if (!total || total->isNull()) throw JsonTypeError("AuditLog list: \"total\" is missing");
  // Accepts only a non-negative whole number: 12 passes, 12.5 fails the floor test, and -1 fails
  // the sign test; the checked double is then cast to qint64.
  if (!total->isNumber() || total->toDouble() != std::floor(total->toDouble()) || total->toDouble() < 0)
    wrongType("AuditLog list", "total", "a whole number");
  AuditLogPage page;
  page.total = qint64(total->toDouble());
  page.items.reserve(qsizetype(items->elements().size()));
  // Elements are read in order; the first one that throws aborts the page and returns nothing.
  for (const OrderedJson& element : items->elements()) page.items << AuditLog::fromJson(element);
  return page;
}

// Arg::given separates "left out" from "given as absent": {.action = std::nullopt} clears action,
// while {} keeps all three fields. Because c is taken by value, the given values are moved out of
// it.
AuditLogFilters AuditLogFilters::copyWith(Changes c) const {
  AuditLogFilters next = *this;
  if (c.action.given) next.action = std::move(c.action.value);
  if (c.startDate.given) next.startDate = std::move(c.startDate.value);
  if (c.endDate.given) next.endDate = std::move(c.endDate.value);
  return next;
}
