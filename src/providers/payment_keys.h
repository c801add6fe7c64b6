#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <optional>

#include "utils/ordered_json.h"

// A payment against an invoice, as the cashier means it.
struct PaymentRequest {
  QString invoiceId;
  double amount = 0.0;
  QString method;
  std::optional<QString> mobileRef{};

  // The same invoice, method and reference, and the same amount in cents.
  bool sameAs(const PaymentRequest& other) const;
  // "invoice_id", "amount", "method" and, when there is one, "mobile_ref".
  OrderedJsonObject body() const;
};

// The idempotency keys of payments whose submission got no answer. The server may have stored
// such a payment, so every later submission of the same payment goes out with the same key and
// is stored once; a key is dropped once a submission of its payment gets an answer with a status.
// One keeper per screen state that outlives its sheets (an order's, an invoice's detail).
class UnansweredPayments {
 public:
  // The key kept for `payment`, or a new one.
  QString keyFor(const PaymentRequest& payment) const;
  // How the submission of `payment` with `key` ended (`failure` none on success): the key is kept
  // when it got no answer, dropped otherwise. Answers whether it got no answer.
  bool settle(const PaymentRequest& payment, const QString& key, std::exception_ptr failure);
  bool isEmpty() const { return kept_.isEmpty(); }

 private:
  struct Kept {
    PaymentRequest payment;
    QString key;
  };
  QList<Kept> kept_;
};
