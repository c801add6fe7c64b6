/*
 * Fetches the server's range reports and its daily reports. The three range calls share
 * rangeReport, which widens the given times to whole local days and sends them as "start_date" and
 * "end_date". It hands back the body of a 200 answer, and each caller reads that body into its own
 * report record. The daily report is fetched by its id instead.
 */
#include "services/report_service.h"

#include "services/expected_answer.h"
#include "utils/path_segment.h"

ReportService::ReportService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QJsonValue> ReportService::rangeReport(QString path, QDateTime start, QDateTime end, QString failure) {
  // The time is converted to local time before its date is taken. For example, 22:00 UTC on the
  // 3rd, read in a zone three hours ahead, becomes the 4th at 00:00:00.
  const QDateTime from(start.toLocalTime().date(), QTime(0, 0, 0));
  // The range ends at the last whole second of the local day of `end`, with milliseconds left at
  // zero.
  const QDateTime to(end.toLocalTime().date(), QTime(23, 59, 59));
  const QueryParams query{{QStringLiteral("start_date"), accountingTimeText(from)},
                          {QStringLiteral("end_date"), accountingTimeText(to)}};
  auto request = answer::expect(client_->get(path, query), 200, failure);
  // The body is passed on unread, so each caller can pick the record type it expects.
  co_return co_await std::move(request);
}

ServerCall<SalesSummaryReport> ReportService::getSalesSummary(QDateTime start, QDateTime end) {
  auto request = rangeReport(QStringLiteral("/accounting/reports/sales-summary"), start, end,
                             QStringLiteral("Failed to fetch sales summary"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::recordOf<SalesSummaryReport>(body, "SalesSummaryReport");
}

ServerCall<ProfitLossReport> ReportService::getProfitLoss(QDateTime start, QDateTime end) {
  auto request = rangeReport(QStringLiteral("/accounting/reports/profit-loss"), start, end,
                             QStringLiteral("Failed to fetch profit & loss report"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::recordOf<ProfitLossReport>(body, "ProfitLossReport");
}

ServerCall<TaxSummaryReport> ReportService::getTaxSummary(QDateTime start, QDateTime end) {
  auto request = rangeReport(QStringLiteral("/accounting/reports/tax-summary"), start, end,
                             QStringLiteral("Failed to fetch tax summary"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::recordOf<TaxSummaryReport>(body, "TaxSummaryReport");
}

ServerCall<DailyReport> ReportService::getDailyReport(QString id) {
  // The id is joined to the path through pathSegment as a single segment.
  auto request = answer::expect(client_->get(QStringLiteral("/daily-reports/") + pathSegment(id)), 200,
                                QStringLiteral("Failed to fetch daily report"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::recordOf<DailyReport>(body, "DailyReport");
}
