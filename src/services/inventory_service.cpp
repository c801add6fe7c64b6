#include "services/inventory_service.h"

#include <QJsonArray>

#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"

InventoryService::InventoryService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QList<Product>> InventoryService::getProducts(int limit, QString search) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QStringLiteral("0")});
  params.append({QStringLiteral("limit"), QString::number(limit)});
  if (!search.isEmpty()) params.append({QStringLiteral("search"), search});
  ApiResponse answer;
  try {
    answer = co_await client_->get(QStringLiteral("/inventory/products"), params);
  } catch (const ApiException& e) {
    throw ServiceException(ApiError::message(e));
  }
  if (answer.statusCode != 200)
    throw ServiceException(QStringLiteral("Failed to load products: ") + httpStatusText(answer.statusCode));
  QList<Product> products;
  const QJsonArray items =
      json::requireArray(json::asObject(answer.data, "Product list"), QStringLiteral("items"), "Product list");
  for (const auto& element : items) products << Product::fromJson(json::objectElement(element, "Product list"));
  co_return products;
}
