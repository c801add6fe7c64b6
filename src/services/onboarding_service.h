#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "services/api_client.h"

// One step of the setup checklist.
struct ChecklistItem {
  QString key;
  bool completed = false;

  // Also requires "count" (a number) and "required" (a boolean), whose values are not kept.
  static ChecklistItem fromJson(const QJsonObject& json);
};

// The setup checklist as the server sees it.
struct OnboardingStatus {
  QList<ChecklistItem> items;
  qint64 requiredTotal = 0;
  qint64 requiredDone = 0;
  bool aiEnabled = false;

  // Also requires "business_type" to be text, absent or null.
  static OnboardingStatus fromJson(const QJsonObject& json);
};

// One suggested product or category.
struct AISuggestion {
  QString nameEn;
  QString nameSw;
  std::optional<QString> unit;
  std::optional<double> priceHint;  // shillings

  static AISuggestion fromJson(const QJsonObject& json);
};

struct AISuggestResult {
  QList<AISuggestion> suggestions;
  std::optional<QString> errorCode;  // why there are none ("rate_limited" ...)

  // Also requires "ai_enabled" (a boolean) and "cached" (a boolean, absent or null).
  static AISuggestResult fromJson(const QJsonObject& json);
};

// The setup checklist and the AI suggestions under "/onboarding/". A transport failure becomes
// std::runtime_error with ApiError::message and the fallback "Network error"; reader type
// errors pass unchanged.
class OnboardingService {
 public:
  explicit OnboardingService(std::shared_ptr<ApiClient> client);

  ServerCall<OnboardingStatus> getStatus();
  // `type`: "products", "product_categories" or "expense_categories"; `context` holds hints
  // such as "category_name".
  ServerCall<AISuggestResult> suggest(QString type, QJsonObject context);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<OnboardingService> onboardingServiceProvider{
    "onboardingServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<OnboardingService>(c.readShared(apiClientProvider)); }};
