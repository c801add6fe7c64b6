/*
 * Reads the onboarding checklist status and AI suggestions from the server and parses them
 * strictly. The fromJson functions also type-check fields they do not keep, so a reply of the
 * wrong shape fails with JsonTypeError. Requests go through answer::orFail with "Network error" as
 * the fallback text. So no status is checked, and only a failed request becomes a
 * ServiceException.
 */
#include "services/onboarding_service.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

#include "services/expected_answer.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"

namespace {

const QString networkError = QStringLiteral("Network error");

}  // namespace

ChecklistItem ChecklistItem::fromJson(const QJsonObject& json) {
  ChecklistItem item;
  item.key = json::requireString(json, QStringLiteral("key"), "ChecklistItem");
  item.completed = json::requireBool(json, QStringLiteral("completed"), "ChecklistItem");
  // count and required are checked for type but not stored, so a reply lacking either fails the
  // whole item.
  json::requireNumber(json, QStringLiteral("count"), "ChecklistItem");
  json::requireBool(json, QStringLiteral("required"), "ChecklistItem");
  return item;
}

OnboardingStatus OnboardingStatus::fromJson(const QJsonObject& json) {
  OnboardingStatus status;
  const QJsonArray items = json::requireArray(json, QStringLiteral("items"), "OnboardingStatus");
  for (const auto& element : items)
    status.items << ChecklistItem::fromJson(json::objectElement(element, "OnboardingStatus.items"));
  // The totals are truncated toward zero before the integer cast, so 3.9 becomes 3 and -1.5
  // becomes -1.
  status.requiredTotal =
      static_cast<qint64>(std::trunc(json::requireNumber(json, QStringLiteral("required_total"), "OnboardingStatus")));
  status.requiredDone =
      static_cast<qint64>(std::trunc(json::requireNumber(json, QStringLiteral("required_done"), "OnboardingStatus")));
  status.aiEnabled = json::requireBool(json, QStringLiteral("ai_enabled"), "OnboardingStatus");
  // business_type is read only for its type check; its value is discarded.
  json::optionalString(json, QStringLiteral("business_type"), "OnboardingStatus");
  return status;
}

AISuggestion AISuggestion::fromJson(const QJsonObject& json) {
  AISuggestion s;
  s.nameEn = json::requireString(json, QStringLiteral("name_en"), "AISuggestion");
  s.nameSw = json::requireString(json, QStringLiteral("name_sw"), "AISuggestion");
  s.unit = json::optionalString(json, QStringLiteral("unit"), "AISuggestion");
  // price_hint is optional, and a present value is read as a number.
  s.priceHint = json::optionalNumber(json, QStringLiteral("price_hint"), "AISuggestion");
  return s;
}

AISuggestResult AISuggestResult::fromJson(const QJsonObject& json) {
  AISuggestResult result;
  const QJsonArray list = json::requireArray(json, QStringLiteral("suggestions"), "AISuggestResult");
  for (const auto& element : list)
    result.suggestions << AISuggestion::fromJson(json::objectElement(element, "AISuggestResult.suggestions"));
  result.errorCode = json::optionalString(json, QStringLiteral("error_code"), "AISuggestResult");
  // ai_enabled must be a bool, but its value is not kept in the result.
  json::requireBool(json, QStringLiteral("ai_enabled"), "AISuggestResult");
  const QJsonValue cached = json.value(QStringLiteral("cached"));
  // An absent cached is skipped; any other value must read as a bool.
  if (!json::isAbsent(cached)) json::requireBool(json, QStringLiteral("cached"), "AISuggestResult");
  return result;
}

OnboardingService::OnboardingService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<OnboardingStatus> OnboardingService::getStatus() {
  // orFail checks no status, so whatever body arrives is handed to OnboardingStatus::fromJson.
  const ApiResponse reply = co_await answer::orFail(client_->get(QStringLiteral("/onboarding/status")), networkError);
  co_return OnboardingStatus::fromJson(json::asObject(reply.data, "OnboardingStatus"));
}

ServerCall<AISuggestResult> OnboardingService::suggest(QString type, QJsonObject context) {
  // OrderedJsonObject sends "type" before "context", in insertion order.
  OrderedJsonObject body;
  body.insert(QStringLiteral("type"), type);
  body.insert(QStringLiteral("context"), context);
  const ApiResponse reply =
      co_await answer::orFail(client_->post(QStringLiteral("/onboarding/ai/suggest"), body), networkError);
  // Reading a body that is not an object fails with the "AISuggestResult" label before any field
  // is read.
  co_return AISuggestResult::fromJson(json::asObject(reply.data, "AISuggestResult"));
}
