/*
 * Builds the inventory requests: the product list, a single product, categories, the creates, the
 * update and the bulk import. Each request is checked through a local expect that names an
 * unexpected status and uses ApiError's text for a failed request. Each reply's body is then read
 * into a Product, Category or BulkCreateResult; a body that is not an object fails in
 * json::asObject. Creates and the bulk import attach the header from idempotencyKeyHeader when a
 * key is given.
 */
#include "services/inventory_service.h"

#include "services/expected_answer.h"
#include "services/retry_keys.h"
#include "utils/json_reader.h"
#include "utils/path_segment.h"

namespace {

// pathSegment turns the whole id into the one segment after /inventory/products/.
QString productPath(const QString& id) { return QStringLiteral("/inventory/products/") + pathSegment(id); }

// A client error fails with ApiError's text; another success status with `failure` and its
// reason phrase.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure) {
  // orStatus stays 0, so exactly one status passes. fallback stays empty, so a failed request uses
  // ApiError::message's own default when the error has no text.
  return answer::expect(std::move(request), answer::Expected{.status = expected,
                                                             .failure = std::move(failure),
                                                             .namesStatus = true,
                                                             .refusal = answer::Refusal::apiMessage});
}

}  // namespace

InventoryService::InventoryService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<QList<Product>> InventoryService::getProducts(int limit, QString search) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QStringLiteral("0")});
  params.append({QStringLiteral("limit"), QString::number(limit)});
  // An empty search leaves the parameter out rather than sending an empty filter.
  if (!search.isEmpty()) params.append({QStringLiteral("search"), search});
  auto answer = expect(client_->get(QStringLiteral("/inventory/products"), params), 200,
                       QStringLiteral("Failed to load products: "));
  const QJsonValue data = co_await std::move(answer);
  co_return answer::itemsOf<Product>(data, "Product list");
}

ServerCall<Product> InventoryService::getProduct(QString id) {
  auto answer = expect(client_->get(productPath(id)), 200, QStringLiteral("Failed to load product: "));
  const QJsonValue data = co_await std::move(answer);
  // A single product must come back as a JSON object, or json::asObject fails with the "Product"
  // label.
  co_return Product::fromJson(json::asObject(data, "Product"));
}

ServerCall<QList<Category>> InventoryService::getCategories() {
  auto answer =
      expect(client_->get(QStringLiteral("/inventory/categories")), 200, QStringLiteral("Failed to load categories: "));
  const QJsonValue data = co_await std::move(answer);
  co_return answer::itemsOf<Category>(data, "Category list");
}

ServerCall<Product> InventoryService::createProduct(OrderedJsonObject body, std::optional<QString> idempotencyKey) {
  auto answer = expect(client_->request(QStringLiteral("POST"), QStringLiteral("/inventory/products"), body,
                                        idempotencyKeyHeader(idempotencyKey)),
                       201, QStringLiteral("Failed to create product: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Product::fromJson(json::asObject(data, "Product"));
}

ServerCall<Category> InventoryService::createCategory(OrderedJsonObject body, std::optional<QString> idempotencyKey) {
  auto answer = expect(client_->request(QStringLiteral("POST"), QStringLiteral("/inventory/categories"), body,
                                        idempotencyKeyHeader(idempotencyKey)),
                       201, QStringLiteral("Failed to create category: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Category::fromJson(json::asObject(data, "Category"));
}

ServerCall<Product> InventoryService::updateProduct(QString id, OrderedJsonObject body) {
  auto answer = expect(client_->put(productPath(id), body), 200, QStringLiteral("Failed to update product: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Product::fromJson(json::asObject(data, "Product"));
}

ServerCall<BulkCreateResult> InventoryService::bulkCreateProducts(QList<OrderedJsonObject> items,
                                                                   std::optional<QString> idempotencyKey) {
  // {"items": [...]} written by hand: QJsonArray would sort each item's keys.
  QByteArray body = QByteArrayLiteral("{\"items\":[");
  // A comma goes before every item except the first, so an empty list gives {"items":[]}.
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) body.append(',');
    body.append(items[i].toJson());
  }
  body.append("]}");
  // JsonBody::fromJsonText sends the assembled text as it stands, keeping each item's key order.
  // The import expects 200, not the 201 of the single creates.
  auto answer = expect(client_->request(QStringLiteral("POST"), QStringLiteral("/inventory/products/bulk"),
                                        JsonBody::fromJsonText(std::move(body)), idempotencyKeyHeader(idempotencyKey)),
                       200, QStringLiteral("Failed to import products: "));
  const QJsonValue data = co_await std::move(answer);
  // The whole answer must be an object for BulkCreateResult to read; its fields are read by
  // BulkCreateResult::fromJson.
  co_return BulkCreateResult::fromJson(json::asObject(data, "Bulk import"));
}
