/*
 * Turns expense and expense-category calls into requests under /accounting and reads each reply
 * into model records. Every request is checked by answer::expect, which accepts one success status
 * (two for a delete). Ids go into paths through pathSegment. Creates can attach an idempotency
 * header built by idempotencyKeyHeader.
 */
#include "services/expense_service.h"

#include "services/expected_answer.h"
#include "services/retry_keys.h"
#include "utils/path_segment.h"

namespace {
const QString kExpenses = QStringLiteral("/accounting/expenses");
const QString kCategories = QStringLiteral("/accounting/expense-categories");
// pathSegment places the whole id after the single slash, so the id forms one segment of the path.
QString expensePath(const QString& id) { return kExpenses + QLatin1Char('/') + pathSegment(id); }
}  // namespace

ExpenseService::ExpenseService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<ExpenseCategory>> ExpenseService::getExpenseCategories() {
  auto request = answer::expect(client_->get(kCategories), 200, QStringLiteral("Failed to fetch expense categories"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<ExpenseCategory>(body, "Expense category list");
}

ServerCall<QList<Expense>> ExpenseService::getExpenses(ExpenseQuery query) {
  // skip is always 0, so only the first `limit` expenses come back: with the default query, the
  // first 50.
  QueryParams params{{QStringLiteral("skip"), QStringLiteral("0")},
                     {QStringLiteral("limit"), QString::number(query.limit)}};
  if (query.categoryId) params.append({QStringLiteral("category_id"), *query.categoryId});
  // Each date is turned into local time before it is formatted. For example, 10:00 UTC on a
  // machine at UTC+3 goes out as 13:00, with no zone.
  if (query.startDate)
    params.append({QStringLiteral("start_date"), accountingTimeText(query.startDate->toLocalTime())});
  if (query.endDate) params.append({QStringLiteral("end_date"), accountingTimeText(query.endDate->toLocalTime())});
  auto request = answer::expect(client_->get(kExpenses, params), 200, QStringLiteral("Failed to fetch expenses"));
  const QJsonValue body = co_await std::move(request);
  co_return answer::itemsOf<Expense>(body, "Expense list");
}

ServerCall<ExpenseCategory> ExpenseService::createExpenseCategory(OrderedJsonObject body,
                                                                   std::optional<QString> idempotencyKey) {
  // This goes through client_->request, which can carry the optional header; only a 201 counts as
  // created.
  auto request =
      answer::expect(client_->request(QStringLiteral("POST"), kCategories, body, idempotencyKeyHeader(idempotencyKey)),
                     201, QStringLiteral("Failed to create expense category"));
  const QJsonValue reply = co_await std::move(request);
  co_return answer::recordOf<ExpenseCategory>(reply, "ExpenseCategory");
}

ServerCall<Expense> ExpenseService::updateExpense(QString id, OrderedJsonObject body) {
  // The id's expense is replaced by the body, and the answer must be 200 and read as one Expense
  // object.
  auto request = answer::expect(client_->put(expensePath(id), body), 200, QStringLiteral("Failed to update expense"));
  const QJsonValue reply = co_await std::move(request);
  co_return answer::recordOf<Expense>(reply, "Expense");
}

ServerCall<void> ExpenseService::deleteExpense(QString id) {
  // Either success status is accepted, and the reply's body is dropped because the call returns
  // nothing.
  auto request = answer::expect(client_->del(expensePath(id)), 200, QStringLiteral("Failed to delete expense"), 204);
  co_await std::move(request);
}
