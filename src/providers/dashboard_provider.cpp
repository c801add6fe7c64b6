#include "providers/dashboard_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include "database/daos/sync_dao.h"
#include "platform/clock.h"
#include "platform/day_turn.h"
#include "providers/account_scope.h"
#include "services/expense_service.h"
#include "services/inventory_service.h"
#include "services/report_service.h"
#include "services/sales_service.h"
#include "utils/api_error.h"
#include "utils/formatters.h"
#include "platform/detach.h"

namespace {

// The result of one of the server load's requests. Each request owns its service (and so its
// HTTP client) in its own frame and never throws, so the load can await all four in turn and
// a failure of one never leaves another running against a freed client.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;

  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(*value);
  }
};

ServerCall<Outcome<QList<SaleOrder>>> fetchOrders(std::shared_ptr<SalesService> service) {
  Outcome<QList<SaleOrder>> out;
  try {
    auto reading = service->getOrders(DashboardNotifier::recentOrderLimit);
    out.value = co_await std::move(reading).unguarded();  // unowned: only locals here; serverLoad guards it
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

ServerCall<Outcome<QList<Product>>> fetchProducts(std::shared_ptr<InventoryService> service) {
  Outcome<QList<Product>> out;
  try {
    auto reading = service->getProducts(500);
    out.value = co_await std::move(reading).unguarded();  // unowned: only locals here; serverLoad guards it
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

ServerCall<Outcome<SalesSummaryReport>> fetchSummary(std::shared_ptr<ReportService> service, DayBounds today) {
  Outcome<SalesSummaryReport> out;
  try {
    auto reading = service->getSalesSummary(today.start, today.end);
    out.value = co_await std::move(reading).unguarded();  // unowned: only locals here; serverLoad guards it
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

ServerCall<Outcome<QList<Expense>>> fetchExpenses(std::shared_ptr<ExpenseService> service, DayBounds today) {
  Outcome<QList<Expense>> out;
  try {
    // Named first: g++ 12 destroys a braced aggregate passed straight into an awaited call twice.
    const ExpenseQuery query{.startDate = today.start, .endDate = today.end, .limit = 100};
    auto reading = service->getExpenses(query);
    out.value = co_await std::move(reading).unguarded();  // unowned: only locals here; serverLoad guards it
  } catch (...) {
    out.error = std::current_exception();
  }
  co_return out;
}

}  // namespace

DashboardState DashboardState::copyWith(Changes c) const {
  DashboardState next = *this;
  if (c.todaySalesTotal) next.todaySalesTotal = *c.todaySalesTotal;
  if (c.todayOrderCount) next.todayOrderCount = *c.todayOrderCount;
  if (c.todayExpensesTotal) next.todayExpensesTotal = *c.todayExpensesTotal;
  if (c.totalStockValue) next.totalStockValue = *c.totalStockValue;
  if (c.recentOrders) next.recentOrders = std::move(*c.recentOrders);
  if (c.lowStockCount) next.lowStockCount = *c.lowStockCount;
  if (c.expiringCount) next.expiringCount = *c.expiringCount;
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.hasLoaded) next.hasLoaded = *c.hasLoaded;
  next.errorMessage = std::move(c.errorMessage);
  return next;
}

DayBounds DayBounds::of(const QDateTime& moment) {
  const QDate day = moment.toLocalTime().date();
  return {QDateTime(day, QTime(0, 0, 0)), QDateTime(day, QTime(23, 59, 59))};
}

bool DayBounds::contains(const std::optional<QDateTime>& time) const {
  if (!time || !time->isValid()) return false;
  return *time >= start && *time <= end;
}

DashboardNotifier::DashboardNotifier(ServerServices server, SalesRepository& sales, InventoryRepository& inventory,
                                     AccountingRepository& accounting, ConnectivityService& connectivity,
                                     SyncDao& syncDao, QObject* parent)
    : StateNotifier<DashboardState>(DashboardState{}, parent),
      sales_(sales),
      inventory_(inventory),
      accounting_(accounting),
      connectivity_(connectivity),
      syncDao_(syncDao),
      server_(std::move(server)) {
  enqueueSubscription_ = connect(&syncDao_, &SyncDao::onEnqueued, this,
                                 [this] { detach(refreshFromLocal(), QStringLiteral("dashboard local refresh")); });
  syncedSubscription_ = connect(&syncDao_, &SyncDao::onLocalRowsSynced, this,
                                [this] { detach(refreshFromLocal(), QStringLiteral("dashboard refresh after sync")); });
  reconnectSubscription_ = connect(&connectivity_, &ConnectivityService::onReconnected, this, [this] {
    detach(forceRefresh(), QStringLiteral("dashboard refresh on reconnect"));
  });
  // Today's figures and the expiry count belong to a date: once shown (or on their way), they
  // load again when the day turns, and the cache of yesterday's load is not reused.
  connect(new DayTurn(this), &DayTurn::turned, this, [this] {
    cacheMark_.reset();
    if (state().hasLoaded || state().isLoading) detach(forceRefresh(), QStringLiteral("dashboard at midnight"));
  });
}

void DashboardNotifier::dispose() {
  disconnect(enqueueSubscription_);
  disconnect(syncedSubscription_);
  disconnect(reconnectSubscription_);
}

void DashboardNotifier::setAccount(const QString& accountKey) {
  if (accountKey == accountKey_) return;
  accountKey_ = accountKey;
  ++loadCounter_;  // whatever is still loading belongs to the previous account
  cacheMark_.reset();
  setState(DashboardState{});
}

QCoro::Task<> DashboardNotifier::loadDashboard() {
  const QDateTime now = Clock::instance().now();
  // A mark of another day holds another day's figures, however recent (a late day turn).
  const bool sameDay = cacheMark_ && cacheMark_->toLocalTime().date() == now.toLocalTime().date();
  if (sameDay && cacheMark_->secsTo(now) < cacheSeconds && !state().recentOrders.isEmpty()) co_return;
  co_await runLoad();
}

QCoro::Task<> DashboardNotifier::forceRefresh() {
  cacheMark_.reset();
  co_await runLoad();
}

QCoro::Task<> DashboardNotifier::refreshFromLocal() {
  // A burst of writes gives one running refresh and at most one more, as the sync engine's passes.
  if (localRefreshRunning_) {
    localRefreshAgain_ = true;
    co_return;
  }
  QPointer<DashboardNotifier> self(this);
  localRefreshRunning_ = true;
  do {
    localRefreshAgain_ = false;
    cacheMark_.reset();
    const quint64 number = ++loadCounter_;
    setState(state().copyWith({.isLoading = true}));
    auto load = publishLocalLoad(number, nullptr);
    co_await std::move(load);
    if (!self) co_return;
  } while (localRefreshAgain_);
  localRefreshRunning_ = false;
}

QCoro::Task<> DashboardNotifier::runLoad() {
  QPointer<DashboardNotifier> self(this);
  const quint64 number = ++loadCounter_;
  setState(state().copyWith({.isLoading = true}));
  std::exception_ptr serverFailure;
  // Signed out, the server is not asked: the session's figures are gone with it.
  if (connectivity_.isOnline() && !accountKey_.isEmpty()) {
    try {
      Figures figures = co_await serverLoad();
      if (!self || number != loadCounter_) co_return;
      publish(std::move(figures));
      co_return;
    } catch (...) {
      serverFailure = std::current_exception();
    }
    if (!self || number != loadCounter_) co_return;
  }
  auto load = publishLocalLoad(number, serverFailure);
  co_await std::move(load);
}

// Publishes the local figures of load `number` unless a newer load began meanwhile; a failure
// reports the server's failure when there was one, as that is what the user asked for.
QCoro::Task<> DashboardNotifier::publishLocalLoad(quint64 number, std::exception_ptr serverFailure) {
  QPointer<DashboardNotifier> self(this);
  try {
    Figures figures = co_await localLoad();
    if (!self || number != loadCounter_) co_return;
    publish(std::move(figures));
  } catch (...) {
    if (!self || number != loadCounter_) co_return;
    fail(serverFailure ? serverFailure : std::current_exception());
  }
}

QCoro::Task<DashboardNotifier::Figures> DashboardNotifier::serverLoad() {
  QPointer<DashboardNotifier> self(this);
  const DayBounds today = DayBounds::of(Clock::instance().now());
  // All four start at once.
  auto ordersTask = fetchOrders(server_.sales);
  auto productsTask = fetchProducts(server_.inventory);
  auto summaryTask = fetchSummary(server_.reports, today);
  auto expensesTask = fetchExpenses(server_.expenses, today);
  auto orders = co_await owned(this, std::move(ordersTask));
  auto products = co_await owned(this, std::move(productsTask));
  auto expenses = co_await owned(this, std::move(expensesTask));
  auto summary = co_await owned(this, std::move(summaryTask));

  Figures f;
  f.recentOrders = orders.take();
  applyProducts(f, products.take());
  for (const Expense& e : expenses.take()) f.todayExpensesTotal += e.amount;
  f.todayExpensesTotal = roundMoney(f.todayExpensesTotal);
  if (!summary.error) {
    f.todaySalesTotal = summary.value->totalSales;
    f.todayOrderCount = int(summary.value->totalOrders);
  } else {
    // Gone while the server answered (its container closed): the caller drops what this returns.
    if (!self) co_return f;
    // Without the server's summary, today's sales come from every local order of today; the
    // five recent orders alone would undercount a busy day.
    auto read = sales_.orderFigures(today.start, today.end, 0);
    const SalesRepository::OrderFigures local = co_await std::move(read);
    f.todaySalesTotal = local.salesTotal;
    f.todayOrderCount = local.salesCount;
  }
  co_return f;
}

QCoro::Task<DashboardNotifier::Figures> DashboardNotifier::localLoad() {
  // The repositories outlive the notifier's loads (the container drops them last).
  SalesRepository& sales = sales_;
  InventoryRepository& inventory = inventory_;
  AccountingRepository& accounting = accounting_;
  const DayBounds today = DayBounds::of(Clock::instance().now());
  // Expired or expiring soon: an expiry day at most 30 days from today, so a time before the
  // local midnight that starts the 31st day.
  const QDateTime expiringBefore(today.start.date().addDays(31), QTime(0, 0));

  // The three reads are queued together, so the worker runs them back to back.
  auto readOrders = sales.orderFigures(today.start, today.end, recentOrderLimit);
  auto readStock = inventory.stockFigures(expiringBefore);
  auto readExpenses = accounting.expensesTotal(today.start, today.end);
  SalesRepository::OrderFigures orders = co_await std::move(readOrders);
  const InventoryRepository::StockFigures stock = co_await std::move(readStock);
  const double expenses = co_await std::move(readExpenses);

  Figures f;
  f.todaySalesTotal = orders.salesTotal;
  f.todayOrderCount = orders.salesCount;
  f.recentOrders = std::move(orders.newest);
  f.todayExpensesTotal = expenses;
  f.totalStockValue = stock.stockValue;
  f.lowStockCount = stock.lowStockCount;
  f.expiringCount = stock.expiringCount;
  co_return f;
}

void DashboardNotifier::applyProducts(Figures& f, const QList<Product>& products) {
  f.lowStockCount = 0;
  f.expiringCount = 0;
  // The clock is read once: each reading is a local-time conversion.
  const QDate today = Clock::instance().now().toLocalTime().date();
  f.totalStockValue = 0.0;
  for (const Product& p : products) {
    if (!p.isActive) continue;  // archived: off the shelf (and never expiring)
    if (p.isLowStock()) ++f.lowStockCount;
    if (p.needsExpiryAttention(today)) ++f.expiringCount;
    f.totalStockValue += roundMoney(p.stockQuantity.value_or(0.0) * p.costPrice.value_or(0.0));
  }
  f.totalStockValue = roundMoney(f.totalStockValue);
}

void DashboardNotifier::publish(Figures f) {
  cacheMark_ = Clock::instance().now();
  setState(state().copyWith({.todaySalesTotal = f.todaySalesTotal,
                             .todayOrderCount = f.todayOrderCount,
                             .todayExpensesTotal = f.todayExpensesTotal,
                             .totalStockValue = f.totalStockValue,
                             .recentOrders = std::move(f.recentOrders),
                             .lowStockCount = f.lowStockCount,
                             .expiringCount = f.expiringCount,
                             .isLoading = false,
                             .hasLoaded = true}));
}

void DashboardNotifier::fail(std::exception_ptr error) {
  setState(state().copyWith({.isLoading = false, .errorMessage = ApiError::message(error)}));
}

DashboardNotifier::ServerServices makeDashboardServerServices(ProviderContainer& c) {
  return {c.readShared(salesServiceProvider), c.readShared(inventoryServiceProvider),
          c.readShared(reportServiceProvider), c.readShared(expenseServiceProvider)};
}

std::shared_ptr<DashboardNotifier> makeDashboardNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<DashboardNotifier>(
      makeDashboardServerServices(c), c.read(salesRepositoryProvider), c.read(inventoryRepositoryProvider),
      c.read(accountingRepositoryProvider), c.read(connectivityServiceProvider), c.read(syncDaoProvider));
  followSignedInAccount(c, notifier.get());
  return notifier;
}
