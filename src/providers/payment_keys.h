#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "services/retry_keys.h"
#include "utils/ordered_json.h"

// A payment against an invoice, as the cashier means it.
struct PaymentRequest {
  QString invoiceId;
  double amount = 0.0;
  QString method;
  std::optional<QString> mobileRef{};

  // The invoice, method, reference and amount in cents: two submissions with one fingerprint
  // are the same payment.
  QByteArray fingerprint() const;
  // Whether `stored`, a payment as the server lists it, may be this one: same invoice, amount to
  // the cent and method, and the same reference when the server lists one.
  bool matches(const Payment& stored) const;
  // "invoice_id", "amount", "method" and, when there is one, "mobile_ref".
  OrderedJsonObject body() const;
};

// The ids of the payments a page had read from the server; none when it had read none.
using SeenPayments = std::optional<QSet<QString>>;
SeenPayments seenPayments(const QList<Payment>& payments);

// The idempotency keys of one page's payments (an order's or an invoice's detail, whose
// notifier outlives its sheets), kept by `RetryKeys`, and what the page learnt since of the
// payments whose answer was lost.
//
// A payment whose answer was lost keeps its key, so that sending it again stores it once. The
// page then reads the server's payments: one there that was not there when the payment went
// out, of the same values, is that payment stored, and its key goes: a second instalment of the
// same amount, method and reference is a new payment with a key of its own.
//
// Sending the same values again may record a payment twice while no read has settled the lost
// one, and also after the page has shown it stored until a new payment is started (the cashier
// may be pressing the sheet's button again). `mayAlreadyBeRecorded` tells the page to ask.
class PaymentKeys {
 public:
  PaymentKeys() : keys_(std::make_shared<RetryKeys>()) {}

  // Shared with the request, which may outlive the page.
  const std::shared_ptr<RetryKeys>& retryKeys() const { return keys_; }

  bool mayAlreadyBeRecorded(const PaymentRequest& payment) const;
  // The person chose to record `payment` as another one: its next submission gets a new key.
  void recordAnother(const PaymentRequest& payment);
  // How a submission ended. `seenBefore`: the payments the page had read when it went out.
  void sent(const PaymentRequest& payment, SeenPayments seenBefore, bool answered);
  // A read of the server's payments of `invoiceId`, started after the submissions it settles.
  void serverPayments(const QString& invoiceId, const QList<Payment>& payments);
  // A new payment sheet: what the page has shown settled is let go.
  void startNewPayment();

 private:
  enum class Known {
    nothing,    // no read has settled it
    notStored,  // a read did not list it: a submission again keeps its key
    shown,      // a read listed it: its key is gone
  };
  struct Lost {
    PaymentRequest payment;
    QByteArray fingerprint;
    SeenPayments seenBefore;
    Known known = Known::nothing;
    bool readSince = false;  // the server's payments were read since (whether they list it or not)
  };
  const Lost* find(const QByteArray& fingerprint) const;
  void forget(const QByteArray& fingerprint);

  std::shared_ptr<RetryKeys> keys_;
  QList<Lost> lost_;
};
