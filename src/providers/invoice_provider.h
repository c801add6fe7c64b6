#pragma once

// What the invoice screens show: the local invoices of one status filter, kept in step with the
// server's list (`invoiceListProvider`, held by the list page), and one invoice with its payments
// as the server has them (`invoiceDetailProvider`, one member per invoice id while a page holds
// it; what it keeps for a payment is the account's, in paymentKeysProvider, and outlives it).
//
//   auto list = container.read(invoiceListProvider);
//   co_await list->selectStatus(QStringLiteral("issued"));  // local rows first, then the server's
//   auto detail = container.read(invoiceDetailProvider, id);
//   co_await detail->loadData();                              // the invoice and its payments together

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/payment_keys.h"
#include "providers/server_read_retry.h"
#include "repositories/accounting_repository.h"
#include "services/invoice_service.h"
#include "services/payment_service.h"

struct InvoiceListState {
  QList<Invoice> invoices;  // already in list order
  bool loading = false;     // nothing to show while the server's list is fetched
  std::optional<QString> errorText;
  QString statusFilter = QStringLiteral("all");
};

// Only the newest load publishes: one overtaken by another chip may still store the server's
// rows, but never shows another filter's invoices or changes the flags.
class InvoiceListNotifier : public StateNotifier<InvoiceListState> {
  Q_OBJECT
 public:
  explicit InvoiceListNotifier(AccountingRepository& repository, QObject* parent = nullptr);

  // The local invoices of the filter, then the server's first page stored and the local ones read
  // again. Never fails: a failure shows as the error text only while nothing is shown.
  QCoro::Task<> load();
  // Sets the filter ("all" or a status) and loads, also when it is the one already chosen.
  QCoro::Task<> selectStatus(QString status);
  bool hasRunningLoads() const { return runningLoads_ > 0; }

  // Issued, draft, paid, cancelled, then any other status; within one, the newest issue (else
  // creation) first and undated last. The argument is not changed.
  static QList<Invoice> sorted(QList<Invoice> invoices);
  static int statusRank(const QString& status);

 private:
  AccountingRepository& repository_;
  quint64 latestLoad_ = 0;
  int runningLoads_ = 0;
};

std::shared_ptr<InvoiceListNotifier> makeInvoiceListNotifier(ProviderContainer& c);

inline const ScopedProvider<InvoiceListNotifier> invoiceListProvider{"invoiceListProvider", makeInvoiceListNotifier};

struct InvoiceDetailState {
  std::optional<Invoice> invoice;  // kept from an earlier load while a later one failed
  QList<Payment> payments;
  bool loading = false;
  std::optional<QString> errorText;
  // A payment of the invoice is out, or ended stored or without an answer (PaymentKeys): the
  // server may hold it, so no other payment is offered until the invoice has been read again.
  bool awaitingServer = false;

  // What is still owed, to the cent (negative when overpaid).
  double balanceDue() const;
};

class InvoiceDetailNotifier : public StateNotifier<InvoiceDetailState> {
  Q_OBJECT
 public:
  InvoiceDetailNotifier(QString invoiceId, std::shared_ptr<InvoiceService> invoices,
                        std::shared_ptr<PaymentService> payments, std::shared_ptr<PaymentKeys> keys,
                        QObject* parent = nullptr);

  const QString& invoiceId() const { return invoiceId_; }
  // The invoice and its payments, both requests out at once. Never fails: a failure is the error
  // text. Only the newest load publishes.
  QCoro::Task<> loadData();
  // The server's issue or cancel, then the invoice read again (its failure shows as the error
  // text). Throws the request's failure, with nothing reloaded.
  QCoro::Task<> issueInvoice();
  QCoro::Task<> cancelInvoice();
  // Records a payment; throws the service's failure. A submission again of a payment whose answer
  // was lost goes out with the same key (PaymentKeys), unless `another`, also from a page opened
  // since. After a payment of the invoice ended without an answer the invoice is read again
  // before another payment is offered (and again after a growing wait, while that read gets no
  // answer: ServerReadRetry); after a stored one too, for a page that stayed.
  QCoro::Task<Payment> recordPayment(PaymentRequest payment, bool another = false);
  // Whether recording `payment` again may store it twice: the page asks first.
  bool mayAlreadyBeRecorded(const PaymentRequest& payment) const { return keys_->mayAlreadyBeRecorded(payment); }
  // A new payment sheet opens.
  void startNewPayment() { keys_->startNewPayment(invoiceId_); }

 private:
  QString invoiceId_;
  std::shared_ptr<InvoiceService> invoices_;
  std::shared_ptr<PaymentService> payments_;
  void publishAwaiting();
  // A payment of the invoice ended, sent from this page or another.
  void onPaymentEnded();
  // The retry's read of the invoice, while a payment's fate is still unknown.
  void rereadWhileUnsettled();

  std::shared_ptr<PaymentKeys> keys_;
  ServerReadRetry retry_;
  quint64 generation_ = 0;
};

std::shared_ptr<InvoiceDetailNotifier> makeInvoiceDetailNotifier(ProviderContainer& c, const QString& invoiceId);
inline const ScopedFamilyProvider<InvoiceDetailNotifier, QString> invoiceDetailProvider{"invoiceDetailProvider",
                                                                                        makeInvoiceDetailNotifier};
