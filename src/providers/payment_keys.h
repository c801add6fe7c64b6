#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "services/payment_service.h"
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

// The idempotency keys of the signed-in account's payments, kept by `RetryKeys`, and what its
// pages learnt since of the payments whose answer was lost. One per account (paymentKeysProvider),
// not per page: a payment pressed again after its page was closed and opened again goes out with
// the same key, and the page asks first.
//
// A payment whose answer was lost keeps its key, so that sending it again stores it once. A page
// then reads the server's payments: one there that was not there when the payment went out, of
// the same values, is that payment stored, and its key goes: a second instalment of the same
// amount, method and reference is a new payment with a key of its own.
//
// Sending the same values again may record a payment twice while no read has settled the lost
// one, and also after a page has shown it stored until a new payment is started (the cashier
// may be pressing the sheet's button again). `mayAlreadyBeRecorded` tells the page to ask.
//
// It also keeps, per invoice, whether the server's word is awaited: a payment is out, or one
// ended stored or without an answer and the invoice's payments were not read since. A page
// opened meanwhile offers no other payment and reads the server first, whichever page sent it.
class PaymentKeys : public QObject {
  Q_OBJECT
 public:
  explicit PaymentKeys(QObject* parent = nullptr);

  // Sends `payment` with the key kept for it and keeps the books of how it ended. Runs to its
  // end without the page that started it. `seenBefore`: the payments the page had read.
  static ServerCall<Payment> record(std::shared_ptr<PaymentKeys> keys, std::shared_ptr<PaymentService> service,
                                     PaymentRequest payment, SeenPayments seenBefore, bool another);

  bool mayAlreadyBeRecorded(const PaymentRequest& payment) const;
  // A read of the server's payments of `invoiceId`, started after the submissions it settles.
  void serverPayments(const QString& invoiceId, const QList<Payment>& payments);
  // A new payment sheet of `invoiceId`: what a page has shown settled is let go.
  void startNewPayment(const QString& invoiceId);

  int paymentsOut(const QString& invoiceId) const { return out_.value(invoiceId); }
  // A payment of `invoiceId` ended stored or without an answer, and no read has settled it.
  bool isUnsettled(const QString& invoiceId) const { return unsettled_.contains(invoiceId); }
  bool awaitsServer(const QString& invoiceId) const { return paymentsOut(invoiceId) > 0 || isUnsettled(invoiceId); }
  // The server answered a page's reads of the invoice (with its copy or a lasting refusal).
  void settle(const QString& invoiceId);

  // The signed-in account's key (accountKey): another account drops everything; signing out,
  // and in again as the same account, keeps it.
  void setAccount(const QString& key);

 signals:
  // paymentsOut or isUnsettled of `invoiceId` changed.
  void awaitingChanged(const QString& invoiceId);
  // A payment of `invoiceId` ended: `answered` false when its answer was lost.
  void paymentEnded(const QString& invoiceId, bool answered);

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
  void recordAnother(const PaymentRequest& payment);
  void sent(const PaymentRequest& payment, SeenPayments seenBefore, bool answered);

  std::shared_ptr<RetryKeys> keys_ = std::make_shared<RetryKeys>();
  QList<Lost> lost_;
  QHash<QString, int> out_;
  QSet<QString> unsettled_;
  AccountMark account_;
  quint64 accountGeneration_ = 0;  // one more at every change of account
};

std::shared_ptr<PaymentKeys> makePaymentKeys(ProviderContainer& c);
inline const Provider<PaymentKeys> paymentKeysProvider{"paymentKeysProvider", makePaymentKeys};
