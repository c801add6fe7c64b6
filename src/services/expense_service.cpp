#include "services/expense_service.h"

#include <QJsonArray>

#include "services/service_error.h"
#include "utils/json_dates.h"
#include "utils/json_reader.h"

ExpenseService::ExpenseService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<Expense>> ExpenseService::getExpenses(ExpenseQuery query) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QStringLiteral("0")});
  params.append({QStringLiteral("limit"), QString::number(query.limit)});
  if (query.categoryId) params.append({QStringLiteral("category_id"), *query.categoryId});
  if (query.startDate) params.append({QStringLiteral("start_date"), localIsoText(*query.startDate)});
  if (query.endDate) params.append({QStringLiteral("end_date"), localIsoText(*query.endDate)});
  ApiResponse answer;
  try {
    answer = co_await client_->get(QStringLiteral("/accounting/expenses"), params);
  } catch (const ApiException& e) {
    throw ServiceException(serviceErrorText(e, true));
  }
  if (answer.statusCode != 200) throw ServiceException(QStringLiteral("Failed to fetch expenses"));
  QList<Expense> expenses;
  const QJsonArray items =
      json::requireArray(json::asObject(answer.data, "Expense list"), QStringLiteral("items"), "Expense list");
  for (const auto& element : items) expenses << Expense::fromJson(json::objectElement(element, "Expense list"));
  co_return expenses;
}
