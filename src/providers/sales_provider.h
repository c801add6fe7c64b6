#pragma once

// What the sales screens show: the local orders with their counters and the order search
// (`salesProvider`), the customer book with its search (`customerProvider`) and one order with
// its lines for the order detail (`orderDetailProvider`, one member per order id while a page
// holds it).
//
//   auto& sales = container.read(salesProvider);
//   SaleOrder made = co_await sales.createOrder(request);  // the stored order; throws when refused
//   auto detail = container.read(orderDetailProvider, orderId);
//   detail->reload();                                 // keeps the shown order until the answer
//
// Both notifiers follow the local tables through watched lists, so every local write, the sync
// engine's included, reaches the screens without a reload; each seeds the empty tables from the
// server once per account. A change of signed-in account, and sign-out, return them to their
// initial state.

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "models/sales_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "providers/keyset_pager.h"
#include "providers/payment_keys.h"
#include "providers/server_read_retry.h"
#include "repositories/sales_repository.h"
#include "models/accounting_models.h"
#include "services/payment_service.h"
#include "services/sales_service.h"
#include "utils/ordered_json.h"

class SyncDao;
class SyncEngine;

struct SalesState {
  // The orders matching the search, in list order (newest first), as far as the list has read
  // them; without lines.
  QList<SaleOrder> orders;
  bool hasMore = false;  // more orders match than have been read
  bool isLoading = true;
  // A failure to read the orders (the list, a reseed), shown once by the sales tab. A sale's or a
  // cancel's failure goes back to whoever asked for it (they throw), so it is shown once, where
  // it happened.
  std::optional<QString> errorMessage;
  QString searchQuery;
  OrderCounters counters;  // over every stored order, whatever the search

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<QList<SaleOrder>> orders{};
    std::optional<bool> hasMore{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> searchQuery{};
    std::optional<OrderCounters> counters{};
  };
  SalesState copyWith(Changes changes) const;

  // Whether the order's customer name, id or status holds `query` (any case); any order for an
  // empty query. The list's own search runs in SQL by the same rule.
  static bool matchesSearch(const SaleOrder& order, const QString& query);
};

// The sales tab's orders and figures. The list reads the first page of the search and further
// pages as it scrolls (`loadMore`); after a write the rows shown are read again from the top, as
// many as are shown, and the figures are summed again, both on the database worker.
class SalesNotifier : public StateNotifier<SalesState> {
  Q_OBJECT
 public:
  SalesNotifier(SalesRepository& repository, std::shared_ptr<SalesService> service, SyncEngine& engine,
                QObject* parent = nullptr);

  // Records a sale on the device (its queued write starts a sync pass) and answers the order as
  // stored, with the total the device recorded. A failure is thrown to the caller, to show; the
  // shared state is left alone.
  QCoro::Task<SaleOrder> createOrder(OrderedJsonObject request);
  // Cancels on the server and stores the server's answer locally at once, so lists and detail
  // show "cancelled" before any pull. A failure is thrown to the caller; the state is left alone.
  QCoro::Task<> cancelOrder(QString id);
  // Seeds the local tables again; a failure is shown once.
  QCoro::Task<> refresh();
  // Searched in SQL; the rows shown stay until the search's first page is read.
  void setSearchQuery(const QString& text);
  void clearSearch() { setSearchQuery(QString()); }
  void clearError();
  // Reads the next page after the last order shown (once at a time; nothing when none follows).
  void loadMore();
  // The new sale's customer picker: the first active customers by name that match `query`, read
  // in SQL; absent when no active customer is stored at all (the picker then asks the server).
  QCoro::Task<std::optional<QList<Customer>>> searchCustomers(QString query);

  void setAccount(const QString& accountKey);
  void dispose();

  // Orders read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  void subscribe();
  void onWindow();
  void onCounters();
  QCoro::Task<> seedOnce();
  bool isCurrent(quint64 generation) const { return !disposed_ && generation == generation_; }

  SalesRepository& repository_;
  std::shared_ptr<SalesService> service_;
  SyncEngine& engine_;
  // The list reads the first rows of the search again after every write, as many as it shows.
  std::shared_ptr<SalesRepository::OrderWindow> window_;
  std::unique_ptr<Watch<SalesRepository::OrderPage>> ordersWatch_;
  std::unique_ptr<Watch<OrderCounters>> countersWatch_;
  // Reads the pages after the first rows; rows read again from the top drop a page under way.
  KeysetPager pager_;
  bool seedStarted_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  AccountMark account_;
};

struct CustomerState {
  // The active customers matching the search, by name, as far as the book has read them.
  QList<Customer> customers;
  bool hasMore = false;  // more customers match than have been read
  bool isLoading = true;
  bool isSaving = false;
  std::optional<QString> errorMessage;  // a failure to read the list
  QString searchQuery;

  struct Changes {
    std::optional<QList<Customer>> customers{};
    std::optional<bool> hasMore{};
    std::optional<bool> isLoading{};
    std::optional<bool> isSaving{};
    std::optional<QString> errorMessage{};
    std::optional<QString> searchQuery{};
  };
  CustomerState copyWith(Changes changes) const;
};

class CustomerNotifier : public StateNotifier<CustomerState> {
  Q_OBJECT
 public:
  explicit CustomerNotifier(SalesRepository& repository, QObject* parent = nullptr);

  // Both set isSaving while they run; a failure is thrown to the form (errorMessage is the list's).
  QCoro::Task<Customer> createCustomer(OrderedJsonObject request);
  QCoro::Task<Customer> updateCustomer(QString id, OrderedJsonObject request);
  // A failure is thrown to the caller; the state is left alone.
  QCoro::Task<> deleteCustomer(QString id);
  // Seeds the local tables again.
  QCoro::Task<> loadCustomers();
  // The stored customer with this id, whether the book has read it or not (a deep link, a row
  // past the pages read); none when it is not stored.
  QCoro::Task<std::optional<Customer>> customerById(QString id);
  // Searched in SQL; the rows shown stay until the search's first page is read.
  void setSearchQuery(const QString& text);
  // Reads the next page after the last customer shown (once at a time; nothing when none follows).
  void loadMore();

  void setAccount(const QString& accountKey);
  void dispose();

  // Customers read at once, and by every further page.
  static constexpr int kPageSize = 100;

 private:
  void subscribe();
  void onWindow();
  QCoro::Task<> seedFromServer();
  template <class T>
  QCoro::Task<T> save(QCoro::Task<T> saving);
  bool isCurrent(quint64 generation) const { return !disposed_ && generation == generation_; }

  SalesRepository& repository_;
  // The book reads the first rows of the search again after every write, as many as it shows.
  std::shared_ptr<SalesRepository::CustomerWindow> window_;
  std::unique_ptr<Watch<SalesRepository::CustomerPage>> watch_;
  // Reads the pages after the first rows; rows read again from the top drop a page under way.
  KeysetPager pager_;
  bool seedStarted_ = false;
  bool disposed_ = false;
  quint64 generation_ = 0;
  AccountMark account_;
};

// One order with its lines for the order detail, and for a pending credit order with an invoice
// what its payments add up to.
struct OrderDetailState : AsyncValue<SaleOrder> {
  // The sum of the invoice's payments; absent until they are read (or when they cannot be).
  std::optional<double> paidAmount;
  // A payment or cancel went out without an answer: the server may hold more than the page
  // shows, so nothing is paid until its copy of the order and payments has been read.
  bool awaitingServer = false;

  // A pending credit order's outstanding balance: the total less the payments read, rounded to
  // cents and never below 0; the total while the payments are unknown.
  double outstandingBalance() const;
};

// One order for the order detail: the local copy, or the server's when the local one may lack its
// invoice (a pending credit order without one) or is missing. A reload keeps the order shown
// until the new answer. For a pending credit order with an invoice the invoice's payments are
// read after the order, so the page can show what is still owed.
//
// A payment or cancel that got no answer may have been applied on the server all the same. The
// notifier then reads the server's copy again (`settleWithServer`): at once and, while that read
// gets no answer, again after a growing wait (`ServerReadRetry`) and after every sync pass that
// reaches the server (`SyncDao::onLocalRowsSynced`), until the server answers. A pass is no sure
// probe on its own: the server may answer the sync and drop the order's reads, and a pass that
// succeeds arms no retry. `awaitingServer` holds while a payment of its invoice is out, and until
// the server answers the order's read (and its payments' read, for a payable invoice). A payment
// whose fate the account's PaymentKeys still await, sent from a page since closed, counts too.
class OrderDetailNotifier : public StateNotifier<OrderDetailState> {
  Q_OBJECT
 public:
  OrderDetailNotifier(QString orderId, SalesRepository& repository, SyncEngine& engine, SyncDao& syncDao,
                      std::shared_ptr<SalesService> service, std::shared_ptr<PaymentService> paymentService,
                      std::shared_ptr<PaymentKeys> keys, QObject* parent = nullptr);

  const QString& orderId() const { return orderId_; }
  // Reads the order again (the page opening, the retry button, after a cancel); from the server
  // while `awaitingServer` holds.
  QCoro::Task<> reload();
  // Reads the server's copy and stores it locally; the local copy when the server cannot answer.
  QCoro::Task<> reloadFromServer();
  // The server may have changed the order in a way the page does not know (a write without an
  // answer, a refused cancel): hold back payments and read its copy, now and until it answers.
  QCoro::Task<> settleWithServer();
  // Records a payment; fails with the service's error. A submission again of a payment whose
  // answer was lost goes out with the same key (PaymentKeys), so it is stored once, unless
  // `another`, also from a page opened since. The order is then read from the server again.
  QCoro::Task<Payment> recordPayment(PaymentRequest payment, bool another = false);
  // Whether recording `payment` again may store it twice: the page asks first.
  bool mayAlreadyBeRecorded(const PaymentRequest& payment) const { return keys_->mayAlreadyBeRecorded(payment); }
  // A new payment sheet opens for the shown order's invoice.
  void startNewPayment();
  // The invoice of the shown order when it is a sale on credit that has one, paid off or not:
  // the order's page opens it.
  std::optional<QString> creditInvoice() const;

 private:
  struct Reading {
    SaleOrder order;
    bool fromServer = false;  // the server answered with this copy
    bool unanswered = false;  // the server was asked and did not answer
  };
  struct PaymentsRead {
    std::optional<QList<Payment>> payments;
    bool unanswered = false;
  };

  QCoro::Task<Reading> read(bool fromServer);
  // Answers whether a read got no answer from the server.
  QCoro::Task<bool> load(bool fromServer);
  QCoro::Task<PaymentsRead> readPayments(QString invoiceId);
  void setAwaitingServer(bool awaiting);
  void publishAwaiting();
  // The shown order's invoice, when it has one.
  std::optional<QString> shownInvoice() const;
  int paymentsOut() const;
  // A payment of the shown order's invoice ended, sent from this page or another.
  void onPaymentEnded(bool answered);
  // The retry's read of the server's copy, while the page still waits for it.
  void rereadWhileUnsettled();

  QString orderId_;
  SalesRepository& repository_;
  SyncEngine& engine_;
  std::shared_ptr<SalesService> service_;
  std::shared_ptr<PaymentService> paymentService_;
  std::shared_ptr<PaymentKeys> keys_;
  // The payments last read, of this invoice: what a payment going out is told apart from.
  QString seenInvoice_;
  SeenPayments seen_;
  bool unsettled_ = false;  // the server may hold more than the page shows
  ServerReadRetry retry_;
  quint64 generation_ = 0;
};

std::shared_ptr<SalesNotifier> makeSalesNotifier(ProviderContainer& c);
std::shared_ptr<CustomerNotifier> makeCustomerNotifier(ProviderContainer& c);
std::shared_ptr<OrderDetailNotifier> makeOrderDetailNotifier(ProviderContainer& c, const QString& orderId);

inline const Provider<SalesNotifier> salesProvider{"salesProvider", makeSalesNotifier};
inline const Provider<CustomerNotifier> customerProvider{"customerProvider", makeCustomerNotifier};
inline const ScopedFamilyProvider<OrderDetailNotifier, QString> orderDetailProvider{"orderDetailProvider",
                                                                                    makeOrderDetailNotifier};
