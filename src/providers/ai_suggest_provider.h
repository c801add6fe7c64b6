#pragma once

// The server calls behind the AI suggestions sheet. Each load and each add run takes service
// objects of its own (over the one shared client), so nothing of one run is kept for the next.
//
//   auto inventory = container.read(aiSuggestServicesProvider).inventory();
//   auto loading = inventory->getCategories();

#include <memory>

#include "platform/provider_container.h"
#include "services/expense_service.h"
#include "services/inventory_service.h"
#include "services/onboarding_service.h"

class AiSuggestServices {
 public:
  explicit AiSuggestServices(ProviderContainer& container) : container_(&container) {}

  std::shared_ptr<OnboardingService> onboarding() const {
    return std::make_shared<OnboardingService>(container_->readShared(apiClientProvider));
  }
  std::shared_ptr<InventoryService> inventory() const {
    return std::make_shared<InventoryService>(container_->readShared(apiClientProvider));
  }
  std::shared_ptr<ExpenseService> expenses() const {
    return std::make_shared<ExpenseService>(container_->readShared(apiClientProvider));
  }

 private:
  ProviderContainer* container_;
};

inline const Provider<AiSuggestServices> aiSuggestServicesProvider{
    "aiSuggestServicesProvider", [](ProviderContainer& c) { return std::make_shared<AiSuggestServices>(c); }};
