#include "providers/payment_keys.h"

#include <QUuid>

#include <algorithm>

#include "services/service_error.h"
#include "utils/formatters.h"

bool PaymentRequest::sameAs(const PaymentRequest& other) const {
  return invoiceId == other.invoiceId && method == other.method && mobileRef == other.mobileRef &&
         roundMoney(amount) == roundMoney(other.amount);
}

OrderedJsonObject PaymentRequest::body() const {
  OrderedJsonObject body;
  body.insert(QStringLiteral("invoice_id"), invoiceId);
  body.insert(QStringLiteral("amount"), amount);
  body.insert(QStringLiteral("method"), method);
  if (mobileRef) body.insert(QStringLiteral("mobile_ref"), *mobileRef);
  return body;
}

QString UnansweredPayments::keyFor(const PaymentRequest& payment) const {
  const auto kept =
      std::find_if(kept_.cbegin(), kept_.cend(), [&](const Kept& k) { return k.payment.sameAs(payment); });
  return kept != kept_.cend() ? kept->key : QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool UnansweredPayments::settle(const PaymentRequest& payment, const QString& key, std::exception_ptr failure) {
  // The list may have changed while the request was out: look again.
  kept_.removeIf([&](const Kept& k) { return k.payment.sameAs(payment); });
  if (!failedWithoutAnswer(failure)) return false;
  kept_.append({payment, key});
  return true;
}
