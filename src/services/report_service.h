#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <memory>

#include "models/accounting_models.h"
#include "services/api_client.h"

// The server's business reports. Failures are ServiceException with a user text.
class ReportService {
 public:
  explicit ReportService(std::shared_ptr<ApiClient> client);

  // Sales from the start of `start`'s local day to 23:59:59 of `end`'s local day.
  QCoro::Task<SalesSummaryReport> getSalesSummary(QDateTime start, QDateTime end);

 private:
  std::shared_ptr<ApiClient> client_;
};
