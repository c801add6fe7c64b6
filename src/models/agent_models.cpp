/*
 * Reads the server's answer to an agent registering a business: tenant_id and owner_id are checked
 * first, so an answer lacking either throws before any shown field is read.
 */
#include "models/agent_models.h"

#include "utils/json_reader.h"

AgentEntityRegisterResult AgentEntityRegisterResult::fromJson(const QJsonObject& json) {
  constexpr const char* where = "AgentEntityRegisterResult";
  json::requireString(json, QStringLiteral("tenant_id"), where);
  json::requireString(json, QStringLiteral("owner_id"), where);
  // The initializers run top to bottom, so the first bad field throws.
  return AgentEntityRegisterResult{
      .tenantName = json::requireString(json, QStringLiteral("tenant_name"), where),
      .subdomain = json::requireString(json, QStringLiteral("subdomain"), where),
      .ownerName = json::requireString(json, QStringLiteral("owner_name"), where),
      .ownerEmail = json::optionalString(json, QStringLiteral("owner_email"), where),
      .ownerPhoneNumber = json::optionalString(json, QStringLiteral("owner_phone_number"), where),
  };
}
