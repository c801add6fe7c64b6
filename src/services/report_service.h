#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <memory>

#include "platform/server_call.h"
#include "models/accounting_models.h"
#include "services/api_client.h"

// The server's business reports, one request per call. Failures are ServiceException with a user
// text; a body that is not an object, or a daily report that breaks its reading rules, fails with
// JsonTypeError.
class ReportService {
 public:
  explicit ReportService(std::shared_ptr<ApiClient> client);

  // The range reports cover whole local days: "start_date" is `start`'s day at 00:00:00.000,
  // "end_date" `end`'s day at 23:59:59.000 (a reversed range is sent as it is).
  ServerCall<SalesSummaryReport> getSalesSummary(QDateTime start, QDateTime end);
  ServerCall<ProfitLossReport> getProfitLoss(QDateTime start, QDateTime end);
  ServerCall<TaxSummaryReport> getTaxSummary(QDateTime start, QDateTime end);
  ServerCall<DailyReport> getDailyReport(QString id);

 private:
  QCoro::Task<QJsonValue> rangeReport(QString path, QDateTime start, QDateTime end, QString failure);

  std::shared_ptr<ApiClient> client_;
};

inline const Provider<ReportService> reportServiceProvider{
    "reportServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<ReportService>(c.readShared(apiClientProvider)); }};
