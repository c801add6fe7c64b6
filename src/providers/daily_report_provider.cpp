/*
 * Fetches one daily report into an AsyncValue state. Each fetch takes a new generation number, and
 * only the newest may publish, so an older answer that arrives after a reload is dropped.
 */
#include "providers/daily_report_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include "platform/detach.h"
#include "services/report_service.h"
#include "utils/api_error.h"

DailyReportNotifier::DailyReportNotifier(QString id, std::shared_ptr<ReportService> service, QObject* parent)
    : StateNotifier(AsyncValue<DailyReport>::loading(), parent), id_(std::move(id)), service_(std::move(service)) {}

void DailyReportNotifier::load() {
  if (started_) return;
  started_ = true;
  detach(fetch(++generation_), QStringLiteral("daily report"));
}

void DailyReportNotifier::reload() {
  // Unlike load, it always starts; the earlier fetch fails the generation check once this one is
  // numbered.
  started_ = true;
  detach(fetch(++generation_), QStringLiteral("daily report"));
}

QCoro::Task<> DailyReportNotifier::fetch(quint64 generation) {
  // Checked after the await, since the notifier may be gone by then.
  QPointer<DailyReportNotifier> self(this);
  std::shared_ptr<ReportService> service = service_;
  std::optional<DailyReport> report;
  QString failure;
  try {
    auto loading = service->getDailyReport(id_);
    report = co_await owned(this, std::move(loading));
  } catch (...) {
    // Keeps the failure's user text; report stays empty, so the state below becomes a failure.
    failure = ApiError::message(std::current_exception());
  }
  if (!self || generation != generation_) co_return;
  setState(report ? AsyncValue<DailyReport>::data(std::move(*report)) : AsyncValue<DailyReport>::failure(failure));
}

std::shared_ptr<DailyReportNotifier> makeDailyReportNotifier(ProviderContainer& c, const QString& id) {
  return std::make_shared<DailyReportNotifier>(id, c.readShared(reportServiceProvider));
}
