/*
 * Keeps the product body sent under each still-kept retry key, so a resend reuses its clock-made
 * SKU, and drops bodies whose key has settled.
 */
#include "providers/ai_suggest_retries.h"

OrderedJsonObject AiSuggestRetries::productBody(const QByteArray& fingerprint, const OrderedJsonObject& fresh) {
  if (products_->isKept(fingerprint)) {
    const auto sent = productBodies_.constFind(fingerprint);
    if (sent != productBodies_.constEnd()) return *sent;
  }
  productBodies_.insert(fingerprint, fresh);
  return fresh;
}

void AiSuggestRetries::forgetSettledProducts() {
  productBodies_.removeIf([this](const auto& entry) { return !products_->isKept(entry.key()); });
}
