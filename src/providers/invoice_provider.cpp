#include "providers/invoice_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include <exception>

#include "platform/detach.h"
#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/formatters.h"

// ---- InvoiceListNotifier ----

InvoiceListNotifier::InvoiceListNotifier(AccountingRepository& repository, QObject* parent)
    : StateNotifier<InvoiceListState>(InvoiceListState{}, parent), repository_(repository) {}

std::optional<QString> InvoiceListNotifier::filter() const {
  const QString& status = state().statusFilter;
  return status == QLatin1String("all") ? std::nullopt : std::optional<QString>(status);
}

QCoro::Task<bool> InvoiceListNotifier::readWindow() {
  QPointer self(this);
  const quint64 generation = pager_.rowsReplaced();
  // The same filter reads through its last row shown, so rows added among them go in and none
  // falls out at the end; another filter starts from its first page.
  const InvoiceListState& now = state();
  const QString wanted = now.statusFilter;
  const bool sameRows = wanted == now.rowsFilter;
  std::optional<AccountingDao::InvoiceKey> through;
  if (sameRows && now.hasMore && !now.invoices.isEmpty())
    through = AccountingRepository::invoicePageKey(now.invoices.constLast());
  const int limit = sameRows ? int(now.invoices.size()) + kPageSize : kPageSize;
  auto read = repository_.invoiceRowsThrough(filter(), std::move(through), limit);
  AccountingRepository::InvoiceRows rows = co_await std::move(read);
  if (!self || !pager_.isLatestRows(generation)) co_return false;
  InvoiceListState next = state();
  next.rowsFilter = wanted;
  next.invoices = std::move(rows.invoices);
  next.hasMore = rows.hasMore;
  setState(std::move(next));
  co_return true;
}

QCoro::Task<> InvoiceListNotifier::selectStatus(QString status) {
  InvoiceListState next = state();
  next.statusFilter = std::move(status);
  setState(std::move(next));
  auto loading = load();
  co_await std::move(loading);
}

void InvoiceListNotifier::loadMore() {
  // The rows shown are another filter's until its first page arrives.
  if (state().rowsFilter != state().statusFilter) return;
  using Page = AccountingRepository::InvoiceRows;
  pager_.appendNext(
      this, &InvoiceListNotifier::setState, &InvoiceListState::invoices, &Page::invoices,
      [this](const Invoice& last) {
        return repository_.invoiceRows(filter(), AccountingRepository::invoicePageKey(last), kPageSize);
      },
      {}, QStringLiteral("invoice list page"));
}

QCoro::Task<> InvoiceListNotifier::load() {
  QPointer self(this);
  const quint64 serial = ++latestLoad_;
  ++runningLoads_;
  const std::optional<QString> wanted = filter();
  AccountingRepository& repository = repository_;
  auto isLatest = [&] { return self && serial == latestLoad_; };

  std::exception_ptr failure;
  try {
    auto local = readWindow();
    co_await owned(this, std::move(local));
    if (isLatest()) {
      InvoiceListState next = state();
      next.loading = next.invoices.isEmpty();
      next.errorText.reset();
      setState(std::move(next));
    }
  } catch (...) {
    // An unreadable table: the server's list may still fill it.
    qWarning("local invoices not read: %s", qPrintable(ApiError::message(std::current_exception())));
  }
  if (!self) co_return;

  try {
    auto seeding = repository.seedInvoicesFromService(wanted);
    co_await std::move(seeding);
    if (!self) co_return;
    // Only the newest load reads its rows back: an older one stored the server's rows and stops.
    // The rows shown are read again, not the table; the list moves only where they changed.
    if (isLatest()) {
      auto reread = readWindow();
      co_await owned(this, std::move(reread));
      if (isLatest()) {
        InvoiceListState next = state();
        next.loading = false;
        setState(std::move(next));
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure && isLatest()) {
    InvoiceListState next = state();
    next.loading = false;
    if (next.invoices.isEmpty()) next.errorText = ApiError::message(failure);
    setState(std::move(next));
  }
  --runningLoads_;
}

std::shared_ptr<InvoiceListNotifier> makeInvoiceListNotifier(ProviderContainer& c) {
  return std::make_shared<InvoiceListNotifier>(c.read(accountingRepositoryProvider));
}

// ---- InvoiceDetailNotifier ----

namespace {
// A page opened while a payment of its invoice awaits the server's word shows it from the start.
InvoiceDetailState awaitingOrNot(bool awaiting) {
  InvoiceDetailState state;
  state.awaitingServer = awaiting;
  return state;
}
}  // namespace

double InvoiceDetailState::balanceDue() const {
  return invoice ? roundMoney(invoice->amountDue - invoice->amountPaid) : 0.0;
}

InvoiceDetailNotifier::InvoiceDetailNotifier(QString invoiceId, std::shared_ptr<InvoiceService> invoices,
                                             std::shared_ptr<PaymentService> payments,
                                             std::shared_ptr<PaymentKeys> keys, QObject* parent)
    : StateNotifier<InvoiceDetailState>(awaitingOrNot(keys->awaitsServer(invoiceId)), parent),
      invoiceId_(std::move(invoiceId)),
      invoices_(std::move(invoices)),
      payments_(std::move(payments)),
      keys_(std::move(keys)) {
  connect(keys_.get(), &PaymentKeys::awaitingChanged, this, [this](const QString& id) {
    if (id == invoiceId_) publishAwaiting();
  });
  connect(keys_.get(), &PaymentKeys::paymentEnded, this, [this](const QString& id) {
    if (id == invoiceId_) onPaymentEnded();
  });
}

QCoro::Task<> InvoiceDetailNotifier::loadData() {
  QPointer self(this);
  const quint64 generation = ++generation_;
  {
    InvoiceDetailState next = state();
    next.loading = true;
    next.errorText.reset();
    setState(std::move(next));
  }
  std::shared_ptr<InvoiceService> invoices = invoices_;
  std::shared_ptr<PaymentService> payments = payments_;
  // Both requests are out before either answer is awaited.
  auto invoiceRead = invoices->getInvoice(invoiceId_);
  auto paymentsRead = payments->getPayments(invoiceId_);
  std::optional<Invoice> invoice;
  QList<Payment> paid;
  std::exception_ptr failure;
  try {
    invoice = co_await owned(this, std::move(invoiceRead));
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    paid = co_await owned(this, std::move(paymentsRead));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self || generation != generation_) co_return;
  if (!failure) {
    // Settles what the account awaited of this invoice; told back through awaitingChanged.
    keys_->serverPayments(invoiceId_, paid);
    retry_.reset();
  }
  InvoiceDetailState next = state();
  next.loading = false;
  if (failure) {
    next.errorText = ApiError::message(failure);
  } else {
    next.invoice = std::move(invoice);
    next.payments = std::move(paid);
  }
  next.awaitingServer = keys_->awaitsServer(invoiceId_);
  setState(std::move(next));
  // A payment's fate is still unknown and the server did not answer: asked again later,
  // whatever else happens meanwhile.
  if (failure && keys_->isUnsettled(invoiceId_) && failedWithoutAnswer(failure))
    retry_.schedule(this, [this] { rereadWhileUnsettled(); });
}

void InvoiceDetailNotifier::onPaymentEnded() {
  publishAwaiting();
  if (keys_->isUnsettled(invoiceId_)) detach(loadData(), QStringLiteral("invoice after a payment"));
}

void InvoiceDetailNotifier::rereadWhileUnsettled() {
  // A payment still out reads the invoice again when it ends.
  if (keys_->isUnsettled(invoiceId_) && keys_->paymentsOut(invoiceId_) == 0)
    detach(loadData(), QStringLiteral("invoice detail, read again"));
}

void InvoiceDetailNotifier::publishAwaiting() {
  const bool awaiting = keys_->awaitsServer(invoiceId_);
  if (state().awaitingServer == awaiting) return;
  InvoiceDetailState next = state();
  next.awaitingServer = awaiting;
  setState(std::move(next));
}

QCoro::Task<> InvoiceDetailNotifier::issueInvoice() {
  QPointer self(this);
  auto issuing = invoices_->issueInvoice(invoiceId_);
  co_await owned(this, std::move(issuing));
  if (!self) co_return;
  auto reloading = loadData();
  co_await std::move(reloading);
}

QCoro::Task<> InvoiceDetailNotifier::cancelInvoice() {
  QPointer self(this);
  auto cancelling = invoices_->cancelInvoice(invoiceId_);
  co_await owned(this, std::move(cancelling));
  if (!self) co_return;
  auto reloading = loadData();
  co_await std::move(reloading);
}

QCoro::Task<Payment> InvoiceDetailNotifier::recordPayment(PaymentRequest payment, bool another) {
  const SeenPayments seenBefore = state().invoice ? seenPayments(state().payments) : SeenPayments();
  // The keys' books are kept to the end whether or not this page is still there; the page
  // hears how it ended through paymentEnded.
  auto sending = PaymentKeys::record(keys_, payments_, std::move(payment), seenBefore, another);
  co_return co_await owned(this, std::move(sending));
}

std::shared_ptr<InvoiceDetailNotifier> makeInvoiceDetailNotifier(ProviderContainer& c, const QString& invoiceId) {
  return std::make_shared<InvoiceDetailNotifier>(invoiceId, c.readShared(invoiceServiceProvider),
                                                 c.readShared(paymentServiceProvider), c.readShared(paymentKeysProvider));
}
