#pragma once

// What the invoice screens show: the local invoices of one status filter, kept in step with the
// server's list (`invoiceListProvider`, held by the list page), and one invoice with its payments
// as the server has them (`invoiceDetailProvider`, one member per invoice id while a page holds
// it; what it keeps for a payment is the account's, in paymentKeysProvider, and outlives it).
//
//   auto list = container.read(invoiceListProvider);
//   co_await list->selectStatus(QStringLiteral("issued"));  // local rows first, then the server's
//   list->loadMore();                                         // the next local page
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
#include "providers/keyset_pager.h"
#include "providers/payment_keys.h"
#include "providers/server_read_retry.h"
#include "repositories/accounting_repository.h"
#include "services/invoice_service.h"
#include "services/payment_service.h"

struct InvoiceListState {
  QList<Invoice> invoices;  // the rows read so far, in list order
  bool hasMore = false;     // more rows of the filter follow the last one read
  bool loading = false;     // nothing to show while the server's list is fetched
  std::optional<QString> errorText;
  QString statusFilter = QStringLiteral("all");
  QString rowsFilter = QStringLiteral("all");  // the filter the rows read belong to (lags a new chip)
};

// The list reads the local table a keyset page at a time, in its order (issued, draft, paid,
// cancelled, then any other status; within one, the newest issue first and undated last), the
// chip's status as part of the query. Only the newest load publishes: one overtaken by another
// chip may still store the server's rows, but never shows another filter's invoices or changes
// the flags.
class InvoiceListNotifier : public StateNotifier<InvoiceListState> {
  Q_OBJECT
 public:
  explicit InvoiceListNotifier(AccountingRepository& repository, QObject* parent = nullptr);

  // The filter's first rows, then the server's first page stored and the rows shown read again
  // (as many as are shown, a page at least). Never fails: a failure shows as the error text only
  // while nothing is shown.
  QCoro::Task<> load();
  // Sets the filter ("all" or a status) and loads, also when it is the one already chosen.
  QCoro::Task<> selectStatus(QString status);
  // Reads the page after the last row shown (once at a time; nothing when none follows).
  void loadMore();
  bool hasRunningLoads() const { return runningLoads_ > 0; }

  // Rows read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  std::optional<QString> filter() const;
  // Reads the rows shown again from the top; false when a newer read of them started meanwhile
  // or the notifier went.
  QCoro::Task<bool> readWindow();

  AccountingRepository& repository_;
  quint64 latestLoad_ = 0;
  int runningLoads_ = 0;
  // Reads the pages after the first rows; a read of the first rows drops a page under way.
  KeysetPager pager_;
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
