/*
 * Converts a Service to and from the server's JSON. A missing id, tenant or name fails the read,
 * while price, activity and dates fall back to defaults, and toJson writes the same snake_case
 * keys back.
 */
#include "models/service_models.h"

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

Service Service::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Service";
  Service s;
  s.id = json::requireString(json, QStringLiteral("id"), where);
  s.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  s.name = json::requireString(json, QStringLiteral("name"), where);
  s.price = parseDouble(json.value(QStringLiteral("price")));
  // An absent "is_active" leaves the service active, which matches the field's default.
  s.isActive = json::boolOr(json, QStringLiteral("is_active"), true, where);
  s.createdAt = parseDate(json.value(QStringLiteral("created_at")));
  s.updatedAt = parseDate(json.value(QStringLiteral("updated_at")));
  return s;
}

QJsonObject Service::toJson() const {
  QJsonObject json{{QStringLiteral("id"), id},
                   {QStringLiteral("tenant_id"), tenantId},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("price"), price},
                   {QStringLiteral("is_active"), isActive}};
  // Unset times are left out of the object rather than written as null.
  if (createdAt) json.insert(QStringLiteral("created_at"), isoTimeText(*createdAt, Qt::ISODate));
  if (updatedAt) json.insert(QStringLiteral("updated_at"), isoTimeText(*updatedAt, Qt::ISODate));
  return json;
}
