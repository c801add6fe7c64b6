#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/accounting_models.h"
#include "services/api_client.h"
#include "utils/ordered_json.h"

// The filters of an expense list request; each one is sent only when given.
struct ExpenseQuery {
  std::optional<QString> categoryId{};
  std::optional<QDateTime> startDate{};
  std::optional<QDateTime> endDate{};
  int limit = 50;
};

// The server's expenses and expense categories, one request per call. Failures are
// ServiceException with a user text; a reply that does not read fails with JsonTypeError.
class ExpenseService {
 public:
  explicit ExpenseService(std::shared_ptr<ApiClient> client);

  ServerCall<QList<ExpenseCategory>> getExpenseCategories();
  // "skip", "limit", then "category_id", "start_date" and "end_date" as given; the dates as local
  // ISO-8601 text with milliseconds, without a zone.
  ServerCall<QList<Expense>> getExpenses(ExpenseQuery query);
  ServerCall<QList<Expense>> getExpenses() { return getExpenses(ExpenseQuery{}); }
  // {"name": ...}; only a 201 answer is a success (a 200 may have stored it, but fails). With a
  // key, it goes as "X-Idempotency-Key", so a resend after a lost answer is stored once.
  ServerCall<ExpenseCategory> createExpenseCategory(OrderedJsonObject body,
                                                     std::optional<QString> idempotencyKey = std::nullopt);
  ServerCall<Expense> updateExpense(QString id, OrderedJsonObject body);
  // 200 or 204, the reply's body unread.
  ServerCall<void> deleteExpense(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<ExpenseService> expenseServiceProvider{
    "expenseServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<ExpenseService>(c.readShared(apiClientProvider)); }};
