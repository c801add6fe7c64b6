#include "services/sales_service.h"

#include <QJsonArray>

#include "services/service_error.h"
#include "utils/json_reader.h"

SalesService::SalesService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<SaleOrder>> SalesService::getOrders(int limit) {
  QueryParams query;
  query.append({QStringLiteral("skip"), QStringLiteral("0")});
  query.append({QStringLiteral("limit"), QString::number(limit)});
  ApiResponse answer;
  try {
    answer = co_await client_->get(QStringLiteral("/sales/orders"), query);
  } catch (const ApiException& e) {
    throw ServiceException(serviceErrorText(e, false));
  }
  if (answer.statusCode != 200)
    throw ServiceException(QStringLiteral("Failed to load orders: ") + httpStatusText(answer.statusCode));
  QList<SaleOrder> orders;
  const auto items =
      json::optionalArray(json::asObject(answer.data, "SaleOrder list"), QStringLiteral("items"), "SaleOrder list");
  for (const auto& element : items.value_or(QJsonArray{}))
    orders << SaleOrder::fromJson(json::objectElement(element, "SaleOrder list"));
  co_return orders;
}
