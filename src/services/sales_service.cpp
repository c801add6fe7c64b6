/*
 * Loads and cancels sale orders and loads customers, each call making one request. Every request
 * goes through expectOk, which accepts only 200 and shapes the failure text. The body is then read
 * either as a list under "items" or as one SaleOrder object. Lists take only the first page: skip
 * 0 with the caller's limit.
 */
#include "services/sales_service.h"

#include <QJsonArray>

#include "services/expected_answer.h"
#include "utils/json_reader.h"
#include "utils/path_segment.h"

namespace {

// The id is encoded as one segment before it joins the orders path, so cancelOrder can append
// "/cancel" after it.
QString orderPath(const QString& id) { return QStringLiteral("/sales/orders/") + pathSegment(id); }

// The answer's body when it came with 200. A client error fails with the server's text (its
// "detail" is not read here); another success status with `failure` and the status text.
QCoro::Task<QJsonValue> expectOk(QCoro::Task<ApiResponse> request, QString failure) {
  // The callers' failure texts end in ": " because the status text is added after them.
  return answer::expect(std::move(request), answer::Expected{.status = 200,
                                                             .failure = std::move(failure),
                                                             .namesStatus = true,
                                                             .unnamedStatus = QStringLiteral("null"),
                                                             .refusal = answer::Refusal::serverTextNoDetail});
}

// The body's "items" read as records; a missing or null list is an empty one.
template <class Record>
QList<Record> itemsOf(const QJsonValue& body, const char* where) {
  return answer::itemsOf<Record>(body, where, answer::MissingItems::areNone);
}

// Skip is fixed at 0, so each list call returns at most the first `limit` records the server
// gives.
QueryParams firstPage(int limit) {
  return {{QStringLiteral("skip"), QStringLiteral("0")}, {QStringLiteral("limit"), QString::number(limit)}};
}

}  // namespace

SalesService::SalesService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<SaleOrder>> SalesService::getOrders(int limit) {
  auto answer = expectOk(client_->get(QStringLiteral("/sales/orders"), firstPage(limit)),
                         QStringLiteral("Failed to load orders: "));
  const QJsonValue body = co_await std::move(answer);
  co_return itemsOf<SaleOrder>(body, "SaleOrder list");
}

ServerCall<SaleOrder> SalesService::getOrder(QString id) {
  auto answer = expectOk(client_->get(orderPath(id)), QStringLiteral("Failed to load order: "));
  const QJsonValue body = co_await std::move(answer);
  // A single order's body must be an object; json::asObject fails with a JsonTypeError naming
  // "SaleOrder" otherwise.
  co_return SaleOrder::fromJson(json::asObject(body, "SaleOrder"));
}

ServerCall<QList<Customer>> SalesService::getCustomers(int limit, QString search) {
  QueryParams query = firstPage(limit);
  // An empty search is left out of the query rather than sent as an empty filter.
  if (!search.isEmpty()) query.append({QStringLiteral("search"), search});
  auto answer =
      expectOk(client_->get(QStringLiteral("/sales/customers"), query), QStringLiteral("Failed to load customers: "));
  const QJsonValue body = co_await std::move(answer);
  co_return itemsOf<Customer>(body, "Customer list");
}

ServerCall<SaleOrder> SalesService::cancelOrder(QString id) {
  // The PATCH has no body, and the updated order in the answer is read the same way as in
  // getOrder.
  auto answer =
      expectOk(client_->patch(orderPath(id) + QStringLiteral("/cancel")), QStringLiteral("Failed to cancel order: "));
  const QJsonValue body = co_await std::move(answer);
  co_return SaleOrder::fromJson(json::asObject(body, "SaleOrder"));
}
