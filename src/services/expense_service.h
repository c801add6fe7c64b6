#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "services/api_client.h"

// The filters of an expense list request.
struct ExpenseQuery {
  std::optional<QDateTime> startDate{};
  std::optional<QDateTime> endDate{};
  std::optional<QString> categoryId{};
  int limit = 50;
};

// The server's expenses. Failures are ServiceException with a user text.
class ExpenseService {
 public:
  explicit ExpenseService(std::shared_ptr<ApiClient> client);

  // Dates are sent as local ISO-8601 text without a zone.
  QCoro::Task<QList<Expense>> getExpenses(ExpenseQuery query);
  QCoro::Task<QList<Expense>> getExpenses() { return getExpenses(ExpenseQuery{}); }

 private:
  std::shared_ptr<ApiClient> client_;
};
