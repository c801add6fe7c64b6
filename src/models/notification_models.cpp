/*
 * Reads an in-app notification from a server object. The required texts and is_read go through
 * json:: helpers that throw JsonTypeError, and the resource fields may be absent. A missing or
 * unreadable created_at falls back to the clock's current time instead of failing.
 */
#include "models/notification_models.h"

#include "platform/clock.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

AppNotification AppNotification::fromJson(const QJsonObject& json) {
  constexpr const char* where = "AppNotification";
  AppNotification n;
  n.id = json::requireString(json, QStringLiteral("id"), where);
  n.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  n.userId = json::requireString(json, QStringLiteral("user_id"), where);
  n.type = json::requireString(json, QStringLiteral("type"), where);
  n.title = json::requireString(json, QStringLiteral("title"), where);
  n.body = json::requireString(json, QStringLiteral("body"), where);
  n.resourceType = json::optionalString(json, QStringLiteral("resource_type"), where);
  n.resourceId = json::optionalString(json, QStringLiteral("resource_id"), where);
  n.isRead = json::boolOr(json, QStringLiteral("is_read"), false, where);
  // value_or takes an already evaluated argument, so the clock is read on every call, even when
  // the server's time parses.
  n.createdAt = parseDate(json.value(QStringLiteral("created_at"))).value_or(Clock::instance().now());
  return n;
}
