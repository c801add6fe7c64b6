#pragma once

// What the AI suggestions sheet keeps from one opening to the next for the adds whose answer was
// lost: their idempotency keys and, for a product, the body it went out with (its SKU is made
// from the clock). The same suggestion added again is then the same request under the same key,
// and the server stores it once. Categories share their keys with the other sheets that make them
// (the category creator's, the expense form's).
//
//   AiSuggestRetries& retries = container.read(aiSuggestRetriesProvider);
//   const OrderedJsonObject body = retries.productBody(fingerprint, freshBody);
//   ... sendWithRetryKey<Product>(retries.products(), fingerprint, send) ...
//   retries.forgetSettledProducts();

#include <QByteArray>
#include <QHash>

#include <memory>

#include "platform/provider_container.h"
#include "providers/account_retry_keys.h"
#include "providers/expense_provider.h"
#include "utils/ordered_json.h"

class AiSuggestRetries {
 public:
  AiSuggestRetries(std::shared_ptr<RetryKeys> products, std::shared_ptr<RetryKeys> expenseCategories)
      : products_(std::move(products)), expenseCategories_(std::move(expenseCategories)) {}

  const std::shared_ptr<RetryKeys>& products() const { return products_; }
  const std::shared_ptr<RetryKeys>& expenseCategories() const { return expenseCategories_; }

  // The body to send for the product `fingerprint` names: the one sent before while its key is
  // kept, else `fresh`, which is remembered until its create is settled.
  OrderedJsonObject productBody(const QByteArray& fingerprint, const OrderedJsonObject& fresh);
  // Forgets the bodies of products whose key is no longer kept.
  void forgetSettledProducts();

 private:
  std::shared_ptr<RetryKeys> products_;
  std::shared_ptr<RetryKeys> expenseCategories_;
  QHash<QByteArray, OrderedJsonObject> productBodies_;
};

inline const Provider<AiSuggestRetries> aiSuggestRetriesProvider{
    "aiSuggestRetriesProvider", [](ProviderContainer& c) {
      return std::make_shared<AiSuggestRetries>(makeAccountRetryKeys(c), c.readShared(expenseCategoryKeysProvider));
    }};
