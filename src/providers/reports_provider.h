#pragma once

// The reports screen's three server reports of one range (sales summary, profit and loss, tax
// summary), fetched together and kept for an hour per range.
//
//   std::shared_ptr<ReportsNotifier> reports = container.read(reportsProvider);  // held by the screen
//   detach(reports->load(start, end), "reports");   // from the cache within the hour; never throws
//   reports->state().sales;                          // the shown range's, once all three arrived

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"

class ReportService;

// The reports of the range last asked for.
struct ReportsState {
  bool isLoading = true;  // from the start: nothing is shown before the first load
  std::optional<QString> errorMessage;
  std::optional<SalesSummaryReport> sales;
  std::optional<ProfitLossReport> pl;
  std::optional<TaxSummaryReport> tax;
};

class ReportsNotifier : public StateNotifier<ReportsState> {
  Q_OBJECT
 public:
  explicit ReportsNotifier(std::shared_ptr<ReportService> service, QObject* parent = nullptr);

  // Shows the range's reports from the cache when they were fetched within the hour, else fetches
  // the three at once. Only the range asked for last is shown; an answer for an earlier one still
  // fills the cache. A failure shows its user text. Never throws.
  QCoro::Task<> load(QDateTime start, QDateTime end);

  // Whether the reports of the range are held, answered for it even after another was asked for.
  bool isCached(const QDateTime& start, const QDateTime& end) const { return cache_.contains(cacheKey(start, end)); }
  // "2024-05-01T00:00:00.000_2024-05-31T23:59:59.000"
  static QString cacheKey(const QDateTime& start, const QDateTime& end);

 private:
  // The three reports of one range as they arrived, and when.
  struct CacheEntry {
    QDateTime cachedAt;
    ProfitLossReport pl;
    SalesSummaryReport sales;
    TaxSummaryReport tax;
  };

  std::shared_ptr<ReportService> service_;
  QMap<QString, CacheEntry> cache_;
  quint64 serial_ = 0;  // the load that owns the state
};

std::shared_ptr<ReportsNotifier> makeReportsNotifier(ProviderContainer& c);
// One per reports screen: the cache lives while a screen shows it.
inline const ScopedProvider<ReportsNotifier> reportsProvider{"reportsProvider", makeReportsNotifier};
