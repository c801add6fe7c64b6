#include "services/report_service.h"

#include "services/service_error.h"
#include "utils/json_dates.h"
#include "utils/json_reader.h"

ReportService::ReportService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<SalesSummaryReport> ReportService::getSalesSummary(QDateTime start, QDateTime end) {
  const QDateTime from(start.toLocalTime().date(), QTime(0, 0, 0));
  const QDateTime to(end.toLocalTime().date(), QTime(23, 59, 59));
  QueryParams query;
  query.append({QStringLiteral("start_date"), localIsoText(from)});
  query.append({QStringLiteral("end_date"), localIsoText(to)});
  ApiResponse answer;
  try {
    answer = co_await client_->get(QStringLiteral("/accounting/reports/sales-summary"), query);
  } catch (const ApiException& e) {
    throw ServiceException(serviceErrorText(e, true));
  }
  if (answer.statusCode != 200) throw ServiceException(QStringLiteral("Failed to fetch sales summary"));
  co_return SalesSummaryReport::fromJson(json::asObject(answer.data, "SalesSummaryReport"));
}
