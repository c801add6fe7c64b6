/*
 * Loads the sales summary, profit-and-loss and tax reports of a date range into one state, with a
 * cache keyed by the range that holds entries for an hour. load serves a fresh cache entry at
 * once; otherwise it marks the state loading, starts the three service calls, awaits each in turn,
 * and publishes either the three reports or the first error. A serial number lets only the newest
 * load change the state, while any load that succeeds still fills the cache.
 */
#include "providers/reports_provider.h"

#include <QPointer>

#include <exception>
#include <utility>

#include "platform/owned.h"
#include "platform/clock.h"
#include "services/report_service.h"
#include "utils/api_error.h"

namespace {

// One hour in milliseconds: 60 × 60 × 1000 = 3,600,000.
constexpr qint64 kCacheLifetimeMs = 60LL * 60 * 1000;

}  // namespace

ReportsNotifier::ReportsNotifier(std::shared_ptr<ReportService> service, QObject* parent)
    : StateNotifier<ReportsState>(ReportsState{}, parent), service_(std::move(service)) {}

// The format includes milliseconds, so two ranges that differ by one millisecond are cached apart.
QString ReportsNotifier::cacheKey(const QDateTime& start, const QDateTime& end) {
  const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
  return start.toString(format) + QLatin1Char('_') + end.toString(format);
}

QCoro::Task<> ReportsNotifier::load(QDateTime start, QDateTime end) {
  const QString key = cacheKey(start, end);
  const quint64 serial = ++serial_;  // an older load still running no longer owns the state
  const auto cached = cache_.constFind(key);
  // An entry an hour old or more is not removed but ignored; a successful load replaces it.
  if (cached != cache_.cend() && cached->cachedAt.msecsTo(Clock::instance().now()) < kCacheLifetimeMs) {
    setState({.isLoading = false, .errorMessage = std::nullopt, .sales = cached->sales, .pl = cached->pl, .tax = cached->tax});
    co_return;
  }
  // Starts from the current state, so the reports already shown stay in place while loading.
  ReportsState loading = state();
  loading.isLoading = true;
  loading.errorMessage.reset();
  setState(std::move(loading));

  QPointer<ReportsNotifier> self(this);
  std::shared_ptr<ReportService> service = service_;
  // All three start at once.
  auto salesTask = service->getSalesSummary(start, end);
  auto plTask = service->getProfitLoss(start, end);
  auto taxTask = service->getTaxSummary(start, end);
  // Only the first failure is kept and later ones are dropped; all three calls are still awaited
  // after one fails.
  std::exception_ptr failure;
  std::optional<SalesSummaryReport> sales;
  std::optional<ProfitLossReport> pl;
  std::optional<TaxSummaryReport> tax;
  try {
    sales = co_await owned(this, std::move(salesTask));
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    pl = co_await owned(this, std::move(plTask));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  try {
    tax = co_await owned(this, std::move(taxTask));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (!self) co_return;
  // Example: load A gets serial 1, then load B gets 2; when A finishes later, 1 != 2, so A leaves
  // the state to B.
  const bool latest = serial == serial_;
  if (failure) {
    if (!latest) co_return;
    ReportsState failed = state();
    failed.isLoading = false;
    failed.errorMessage = ApiError::message(failure);
    setState(std::move(failed));
    co_return;
  }
  // With no failure all three optionals hold a value. The entry is cached even by a load that is
  // no longer the latest.
  cache_.insert(key, CacheEntry{Clock::instance().now(), *pl, *sales, *tax});
  if (!latest) co_return;
  setState({.isLoading = false, .errorMessage = std::nullopt, .sales = sales, .pl = pl, .tax = tax});
}

std::shared_ptr<ReportsNotifier> makeReportsNotifier(ProviderContainer& c) {
  return std::make_shared<ReportsNotifier>(c.readShared(reportServiceProvider));
}
