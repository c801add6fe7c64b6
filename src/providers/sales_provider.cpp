#include "providers/sales_provider.h"

#include "platform/owned.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <utility>

#include "database/daos/sync_dao.h"
#include "platform/clock.h"
#include "platform/day_turn.h"
#include "platform/detach.h"
#include "platform/failure_of.h"
#include "providers/sale_lookups.h"
#include "services/service_error.h"
#include "sync/sync_engine.h"
#include "utils/api_error.h"
#include "utils/formatters.h"

namespace {

bool contains(const std::optional<QString>& text, const QString& needle, Qt::CaseSensitivity cs) {
  return text && text->contains(needle, cs);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sales

SalesState SalesState::copyWith(Changes c) const {
  SalesState next = *this;
  if (c.orders) next.orders = std::move(*c.orders);
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  if (c.counters) next.counters = *c.counters;
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

bool SalesState::matchesSearch(const SaleOrder& o, const QString& query) {
  return query.isEmpty() || contains(o.customerName, query, Qt::CaseInsensitive) ||
         o.id.contains(query, Qt::CaseInsensitive) || o.status.contains(query, Qt::CaseInsensitive);
}

SalesNotifier::SalesNotifier(SalesRepository& repository, std::shared_ptr<SalesService> service, SyncEngine& engine,
                             QObject* parent)
    : StateNotifier(SalesState{}, parent), repository_(repository), service_(std::move(service)), engine_(engine) {
  subscribe();
  // Today's sales are counted for a date: counted again when the day turns.
  connect(new DayTurn(this), &DayTurn::turned, this, [this] {
    if (!disposed_ && countersWatch_) countersWatch_->refresh();
  });
}

void SalesNotifier::subscribe() {
  // The rows first: after a write the list shows it before the figures are summed again.
  window_ = std::make_shared<SalesRepository::OrderWindow>(state().searchQuery, kPageSize);
  ordersWatch_ = repository_.watchOrderWindow(window_);
  connect(ordersWatch_.get(), &WatchBase::changed, this, &SalesNotifier::onWindow);
  countersWatch_ = repository_.watchOrderCounters();
  connect(countersWatch_.get(), &WatchBase::changed, this, &SalesNotifier::onCounters);
}

void SalesNotifier::onWindow() {
  if (disposed_ || !ordersWatch_) return;
  if (ordersWatch_->error()) {
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*ordersWatch_->error())}));
    return;
  }
  if (!ordersWatch_->hasValue()) return;
  const SalesRepository::OrderPage& page = ordersWatch_->value();
  // Read for a search typed over since: the run for the new one follows.
  if (page.search != state().searchQuery) return;
  pager_.rowsReplaced();
  if (page.orders.isEmpty() && page.search.isEmpty() && !seedStarted_) {
    // The first empty list of this account: fill the tables once from the server.
    seedStarted_ = true;
    detach(seedOnce(), QStringLiteral("sales seed"));
    return;
  }
  setState(state().copyWith({.orders = page.orders, .hasMore = page.hasMore, .isLoading = false}));
}

void SalesNotifier::onCounters() {
  if (disposed_ || !countersWatch_ || !countersWatch_->hasValue()) return;
  setState(state().copyWith({.errorMessage = state().errorMessage, .counters = countersWatch_->value()}));
}

void SalesNotifier::loadMore() {
  if (disposed_) return;
  using Page = SalesRepository::OrderPage;
  const QString search = state().searchQuery;
  pager_.appendNext(
      this, &SalesNotifier::setState, &SalesState::orders, &Page::orders,
      [this, search](const SaleOrder& last) {
        return repository_.orderPage(search, SalesRepository::pageKey(last), kPageSize);
      },
      // A later write reads every row shown again.
      [this, search](SalesState& next, const Page&) {
        window_->set(search, KeysetPager::windowFor(next.orders.size(), kPageSize));
      },
      QStringLiteral("sales page"));
}

QCoro::Task<> SalesNotifier::seedOnce() {
  QPointer<SalesNotifier> self(this);
  const quint64 generation = generation_;
  // A failure is not shown: the tab shows its empty view.
  auto seeding = failureOf(repository_.seedFromService());
  co_await std::move(seeding);
  if (!self || !isCurrent(generation)) co_return;
  if (state().isLoading) setState(state().copyWith({.isLoading = false}));
}

QCoro::Task<std::optional<QList<Customer>>> SalesNotifier::searchCustomers(QString query) {
  auto reading = repository_.pickerCustomers(std::move(query), sale_search::kPickerMatches);
  co_return co_await std::move(reading);
}

QCoro::Task<SaleOrder> SalesNotifier::createOrder(OrderedJsonObject request) {
  QPointer<SalesNotifier> self(this);
  const quint64 generation = generation_;
  // The sale goes on top of the rows shown: the list's next read takes one row more, so the
  // last one shown stays (a sale refused only makes that read one row longer).
  if (window_)
    window_->set(state().searchQuery, int(std::max<qsizetype>(state().orders.size() + 1, kPageSize)));
  // A failure goes to the cashier's screen, which shows it; the sales tab beneath must not.
  auto write = repository_.createOrder(std::move(request));
  SaleOrder order = co_await std::move(write);
  if (!self || !isCurrent(generation)) co_return order;
  const bool listed =
      std::any_of(state().orders.begin(), state().orders.end(), [&](const SaleOrder& o) { return o.id == order.id; });
  if (!listed) {
    // Shown at once (on top: it is the newest); the list's next read from the table replaces it.
    SalesState next = state();
    if (SalesState::matchesSearch(order, next.searchQuery)) {
      SaleOrder shown = order;
      shown.items.reset();
      next.orders.prepend(std::move(shown));
    }
    ++next.counters.totalOrders;
    setState(std::move(next));
  }
  // The queued write's event starts the sync pass.
  co_return order;
}

QCoro::Task<> SalesNotifier::cancelOrder(QString id) {
  QPointer<SalesNotifier> self(this);
  const quint64 generation = generation_;
  std::shared_ptr<SalesService> service = service_;
  const SessionTicket asked = repository_.session();
  auto cancelling = service->cancelOrder(std::move(id));
  SaleOrder cancelled = co_await owned(this, std::move(cancelling));
  if (!isCurrent(generation)) co_return;
  auto storing = repository_.cacheServerOrder(asked, std::move(cancelled));
  co_await std::move(storing);
  if (!self || !isCurrent(generation)) co_return;
  // The answer carries the order, not the stock the cancel gave back to its products: a pull
  // brings that.
  engine_.flushInBackground();
}

QCoro::Task<> SalesNotifier::refresh() {
  QPointer<SalesNotifier> self(this);
  const quint64 generation = generation_;
  setState(state().copyWith({.isLoading = true}));
  auto seeding = failureOf(repository_.seedFromService());
  const std::exception_ptr failure = co_await std::move(seeding);
  if (!self || !isCurrent(generation)) co_return;
  if (failure)
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(failure)}));
  else if (state().isLoading)
    setState(state().copyWith({.isLoading = false}));
}

void SalesNotifier::setSearchQuery(const QString& text) {
  if (text == state().searchQuery) {
    setState(state().copyWith({}));  // as every publication, drops a pending error text
    return;
  }
  setState(state().copyWith({.searchQuery = text}));
  // A page still being read for the old search is dropped.
  pager_.rowsReplaced();
  if (!window_ || !ordersWatch_) return;
  window_->set(text, kPageSize);
  ordersWatch_->refresh();
}

void SalesNotifier::clearError() { setState(state().copyWith({})); }

void SalesNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey) || disposed_) return;
  ++generation_;
  ordersWatch_.reset();
  countersWatch_.reset();
  window_.reset();
  pager_.reset();
  seedStarted_ = false;
  setState(SalesState{});
  if (!accountKey.isEmpty()) subscribe();
}

void SalesNotifier::dispose() {
  ordersWatch_.reset();
  countersWatch_.reset();
  pager_.reset();
  disposed_ = true;
}

// ---------------------------------------------------------------------------------------------
// Customers

CustomerState CustomerState::copyWith(Changes c) const {
  CustomerState next = *this;
  if (c.customers) next.customers = std::move(*c.customers);
  if (c.hasMore) next.hasMore = *c.hasMore;
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.isSaving) next.isSaving = *c.isSaving;
  if (c.searchQuery) next.searchQuery = std::move(*c.searchQuery);
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

CustomerNotifier::CustomerNotifier(SalesRepository& repository, QObject* parent)
    : StateNotifier(CustomerState{}, parent), repository_(repository) {
  subscribe();
}

void CustomerNotifier::subscribe() {
  window_ = std::make_shared<SalesRepository::CustomerWindow>(state().searchQuery, kPageSize);
  watch_ = repository_.watchCustomerWindow(window_);
  connect(watch_.get(), &WatchBase::changed, this, &CustomerNotifier::onWindow);
}

void CustomerNotifier::onWindow() {
  if (disposed_ || !watch_) return;
  if (watch_->error()) {
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(*watch_->error())}));
    return;
  }
  if (!watch_->hasValue()) return;
  const SalesRepository::CustomerPage& page = watch_->value();
  // Read for a search typed over since: the run for the new one follows.
  if (page.search != state().searchQuery) return;
  pager_.rowsReplaced();
  // An empty table on the first read waits for the seed before it shows as empty.
  if (!page.customers.isEmpty() || seedStarted_)
    setState(state().copyWith({.customers = page.customers,
                               .hasMore = page.hasMore,
                               .isLoading = false,
                               .errorMessage = state().errorMessage}));
  if (seedStarted_) return;
  seedStarted_ = true;
  detach(seedFromServer(), QStringLiteral("customers seed"));
}

void CustomerNotifier::loadMore() {
  if (disposed_) return;
  using Page = SalesRepository::CustomerPage;
  const QString search = state().searchQuery;
  pager_.appendNext(
      this, &CustomerNotifier::setState, &CustomerState::customers, &Page::customers,
      [this, search](const Customer& last) {
        return repository_.customerPage(search, SalesRepository::customerKey(last), kPageSize);
      },
      // A later write reads every row shown again.
      [this, search](CustomerState& next, const Page&) {
        window_->set(search, KeysetPager::windowFor(next.customers.size(), kPageSize));
      },
      QStringLiteral("customers page"));
}

QCoro::Task<> CustomerNotifier::seedFromServer() {
  QPointer<CustomerNotifier> self(this);
  const quint64 generation = generation_;
  auto seeding = failureOf(repository_.seedFromService());
  const std::exception_ptr failure = co_await std::move(seeding);
  if (!self || !isCurrent(generation)) co_return;
  if (failure)
    setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(failure)}));
  else if (state().isLoading)
    setState(state().copyWith({.isLoading = false}));
}

QCoro::Task<> CustomerNotifier::loadCustomers() {
  setState(state().copyWith({.isLoading = state().customers.isEmpty() ? true : state().isLoading}));
  co_await seedFromServer();
}

QCoro::Task<std::optional<Customer>> CustomerNotifier::customerById(QString id) {
  auto reading = repository_.getCustomerById(std::move(id));
  co_return co_await std::move(reading);
}

void CustomerNotifier::setSearchQuery(const QString& text) {
  if (text == state().searchQuery) return;
  setState(state().copyWith({.searchQuery = text}));
  // A page still being read for the old search is dropped.
  pager_.rowsReplaced();
  if (!window_ || !watch_) return;
  window_->set(text, kPageSize);
  watch_->refresh();
}

template <class T>
QCoro::Task<T> CustomerNotifier::save(QCoro::Task<T> saving) {
  QPointer<CustomerNotifier> self(this);
  setState(state().copyWith({.isSaving = true}));
  std::exception_ptr failure;
  std::optional<T> saved;
  try {
    saved = co_await std::move(saving);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) setState(state().copyWith({.isSaving = false, .errorMessage = state().errorMessage}));
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*saved);
}

QCoro::Task<Customer> CustomerNotifier::createCustomer(OrderedJsonObject request) {
  auto saving = repository_.createCustomer(std::move(request));
  co_return co_await save(std::move(saving));
}

QCoro::Task<Customer> CustomerNotifier::updateCustomer(QString id, OrderedJsonObject request) {
  auto saving = repository_.updateCustomer(std::move(id), std::move(request));
  co_return co_await save(std::move(saving));
}

QCoro::Task<> CustomerNotifier::deleteCustomer(QString id) {
  auto deleting = repository_.deleteCustomer(std::move(id));
  co_await std::move(deleting);
}

void CustomerNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey) || disposed_) return;
  ++generation_;
  watch_.reset();
  window_.reset();
  pager_.reset();
  seedStarted_ = false;
  setState(CustomerState{});
  if (!accountKey.isEmpty()) subscribe();
}

void CustomerNotifier::dispose() {
  watch_.reset();
  pager_.reset();
  disposed_ = true;
}

// ---------------------------------------------------------------------------------------------
// One order

double OrderDetailState::outstandingBalance() const {
  if (!value) return 0.0;
  return std::max(0.0, roundMoney(value->totalAmount - paidAmount.value_or(0.0)));
}

namespace {
// A pending credit order whose invoice takes payments.
std::optional<QString> payableInvoice(const SaleOrder& order) {
  if (order.saleType != QLatin1String("credit") || !order.isPending() || !order.invoiceId) return std::nullopt;
  return order.invoiceId;
}
}  // namespace

OrderDetailNotifier::OrderDetailNotifier(QString orderId, SalesRepository& repository, SyncEngine& engine,
                                         SyncDao& syncDao, std::shared_ptr<SalesService> service,
                                         std::shared_ptr<PaymentService> paymentService,
                                         std::shared_ptr<PaymentKeys> keys, QObject* parent)
    : StateNotifier(OrderDetailState{}, parent),
      orderId_(std::move(orderId)),
      repository_(repository),
      engine_(engine),
      service_(std::move(service)),
      paymentService_(std::move(paymentService)),
      keys_(std::move(keys)) {
  connect(keys_.get(), &PaymentKeys::awaitingChanged, this, [this](const QString& invoiceId) {
    if (invoiceId == shownInvoice()) publishAwaiting();
  });
  connect(keys_.get(), &PaymentKeys::paymentEnded, this, [this](const QString& invoiceId, bool answered) {
    if (invoiceId == shownInvoice()) onPaymentEnded(answered);
  });
  // A pass that reached the server: it answers again.
  connect(&syncDao, &SyncDao::onLocalRowsSynced, this, [this] {
    if (state().awaitingServer) detach(reloadFromServer(), QStringLiteral("order detail after a sync pass"));
  });
  detach(reload(), QStringLiteral("order detail"));
}

QCoro::Task<OrderDetailNotifier::Reading> OrderDetailNotifier::read(bool fromServer) {
  // Held by the frame: the notifier may go while a read runs. The repository outlives it. The
  // local read is guarded as the server's is: a page left while it waits (a slow disk, a sync
  // writing) ends here, and asks the server nothing.
  const auto service = service_;
  const QString orderId = orderId_;
  SalesRepository& repository = repository_;
  const SessionTicket asked = repository.session();
  auto local = repository.getOrderById(orderId);
  const std::optional<SaleOrder> stored = co_await owned(this, std::move(local));
  const bool mayLackInvoice =
      stored && stored->saleType == QLatin1String("credit") && stored->isPending() && !stored->invoiceId;
  if (stored && !mayLackInvoice && !fromServer) co_return Reading{*stored};
  bool unanswered = false;
  try {
    auto fetching = service->getOrder(stored ? stored->id : orderId);
    SaleOrder fetched = co_await owned(this, std::move(fetching));
    auto caching = repository.cacheServerOrder(asked, fetched);
    co_await std::move(caching);
    co_return Reading{std::move(fetched), true};
  } catch (...) {
    if (!stored) throw;
    unanswered = failedWithoutAnswer(std::current_exception());
  }
  co_return Reading{*stored, false, unanswered};
}

QCoro::Task<> OrderDetailNotifier::reload() {
  auto loading = load(false);
  co_await std::move(loading);
}

QCoro::Task<> OrderDetailNotifier::reloadFromServer() {
  auto loading = load(true);
  co_await std::move(loading);
}

QCoro::Task<bool> OrderDetailNotifier::load(bool fromServer) {
  QPointer<OrderDetailNotifier> self(this);
  const quint64 generation = ++generation_;
  // The order shown stays until the new answer.
  OrderDetailState loading = state();
  loading.isLoading = true;
  setState(std::move(loading));
  OrderDetailState outcome;
  Reading reading;
  try {
    auto reads = read(fromServer || state().awaitingServer);
    reading = co_await std::move(reads);
    static_cast<AsyncValue<SaleOrder>&>(outcome) = AsyncValue<SaleOrder>::data(reading.order);
  } catch (...) {
    reading.unanswered = failedWithoutAnswer(std::current_exception());
    static_cast<AsyncValue<SaleOrder>&>(outcome) =
        AsyncValue<SaleOrder>::failure(ApiError::message(std::current_exception()));
  }
  if (!self || generation != generation_) co_return false;
  const std::optional<QString> invoice = outcome.value ? payableInvoice(*outcome.value) : std::nullopt;
  // The payments read for the same invoice stand until the new ones arrive.
  const std::optional<QString> shownInvoice = state().value ? payableInvoice(*state().value) : std::nullopt;
  if (invoice && invoice == shownInvoice) outcome.paidAmount = state().paidAmount;
  outcome.awaitingServer = state().awaitingServer;
  // The order shows at once; the load runs on while a payable invoice's payments are read.
  outcome.isLoading = invoice.has_value();
  setState(std::move(outcome));
  // A payment of the invoice, perhaps from a page since closed, still awaits the server's word.
  if (invoice && keys_->isUnsettled(*invoice) && !unsettled_) {
    unsettled_ = true;
    publishAwaiting();
  }
  PaymentsRead payments;
  if (invoice) {
    auto paying = readPayments(*invoice);
    payments = co_await std::move(paying);
    if (!self || generation != generation_) co_return false;
    OrderDetailState next = state();
    next.isLoading = false;
    if (payments.payments) {
      keys_->serverPayments(*invoice, *payments.payments);
      seenInvoice_ = *invoice;
      seen_ = seenPayments(*payments.payments);
      double sum = 0.0;
      for (const Payment& p : *payments.payments) sum = roundMoney(sum + p.amount);
      next.paidAmount = sum;
    }
    setState(std::move(next));
  }
  const bool unanswered = reading.unanswered || payments.unanswered;
  // The server answered every read, with its copy or with a refusal that no waiting mends.
  if (!unanswered) {
    if (invoice) keys_->settle(*invoice);
    setAwaitingServer(false);
  }
  // Still without the server's word: asked again later, whatever else happens meanwhile.
  else if (unsettled_) retry_.schedule(this, [this] { rereadWhileUnsettled(); });
  co_return unanswered;
}

QCoro::Task<OrderDetailNotifier::PaymentsRead> OrderDetailNotifier::readPayments(QString invoiceId) {
  PaymentsRead read;
  try {
    auto reading = paymentService_->getPayments(invoiceId);
    read.payments = co_await owned(this, std::move(reading));
  } catch (...) {
    // Offline or refused: the page shows the total.
    read.unanswered = failedWithoutAnswer(std::current_exception());
  }
  co_return read;
}

void OrderDetailNotifier::setAwaitingServer(bool awaiting) {
  unsettled_ = awaiting;
  // Settled, or a read of the server's copy starts now: no earlier retry is wanted.
  retry_.reset();
  publishAwaiting();
}

void OrderDetailNotifier::rereadWhileUnsettled() {
  // A payment still out reads the order again when it ends.
  if (unsettled_ && paymentsOut() == 0) detach(reloadFromServer(), QStringLiteral("order detail, read again"));
}

std::optional<QString> OrderDetailNotifier::creditInvoice() const {
  const std::optional<SaleOrder>& order = state().value;
  if (!order || order->saleType != QLatin1String("credit") || !order->invoiceId || order->invoiceId->isEmpty())
    return std::nullopt;
  return order->invoiceId;
}

std::optional<QString> OrderDetailNotifier::shownInvoice() const {
  return state().value ? state().value->invoiceId : std::nullopt;
}

int OrderDetailNotifier::paymentsOut() const {
  const std::optional<QString> invoice = shownInvoice();
  return invoice ? keys_->paymentsOut(*invoice) : 0;
}

void OrderDetailNotifier::startNewPayment() {
  if (const std::optional<QString> invoice = shownInvoice()) keys_->startNewPayment(*invoice);
}

void OrderDetailNotifier::onPaymentEnded(bool answered) {
  if (!answered) {
    detach(settleWithServer(), QStringLiteral("order after an unanswered payment"));
    return;
  }
  publishAwaiting();
  // Answered, stored or refused: the server's copy shows what it holds now.
  detach(reloadFromServer(), QStringLiteral("order after payment"));
}

void OrderDetailNotifier::publishAwaiting() {
  const bool awaiting = unsettled_ || paymentsOut() > 0;
  if (state().awaitingServer == awaiting) return;
  OrderDetailState next = state();
  next.awaitingServer = awaiting;
  setState(std::move(next));
}

QCoro::Task<> OrderDetailNotifier::settleWithServer() {
  QPointer<OrderDetailNotifier> self(this);
  setAwaitingServer(true);
  auto loading = load(true);
  const bool unanswered = co_await std::move(loading);
  // No answer yet: the read is tried again on its own back-off (see `load`). A sync pass that
  // reaches the server meanwhile has it read at once; the engine repeats a pass that meets no
  // answer on its retry timer.
  if (self && unanswered) engine_.flushInBackground();
}

QCoro::Task<Payment> OrderDetailNotifier::recordPayment(PaymentRequest payment, bool another) {
  const SeenPayments seenBefore = seenInvoice_ == payment.invoiceId ? seen_ : SeenPayments();
  // The keys' books are kept to the end whether or not this page is still there; the page
  // hears how it ended through paymentEnded.
  auto sending = PaymentKeys::record(keys_, paymentService_, std::move(payment), seenBefore, another);
  co_return co_await owned(this, std::move(sending));
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<SalesNotifier> makeSalesNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<SalesNotifier>(c.read(salesRepositoryProvider), c.readShared(salesServiceProvider),
                                                  c.read(syncEngineProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}

std::shared_ptr<CustomerNotifier> makeCustomerNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<CustomerNotifier>(c.read(salesRepositoryProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}

std::shared_ptr<OrderDetailNotifier> makeOrderDetailNotifier(ProviderContainer& c, const QString& orderId) {
  return std::make_shared<OrderDetailNotifier>(orderId, c.read(salesRepositoryProvider), c.read(syncEngineProvider),
                                               c.read(syncDaoProvider), c.readShared(salesServiceProvider),
                                               c.readShared(paymentServiceProvider), c.readShared(paymentKeysProvider));
}
