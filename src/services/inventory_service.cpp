#include "services/inventory_service.h"

#include <QUrl>

#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"

namespace {

QString productPath(const QString& id) {
  return QStringLiteral("/inventory/products/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

template <class Record>
QList<Record> itemsOf(const QJsonValue& answer, const char* where) {
  const QJsonArray items = json::requireArray(json::asObject(answer, where), QStringLiteral("items"), where);
  QList<Record> records;
  records.reserve(items.size());
  for (const auto& element : items) records << Record::fromJson(json::objectElement(element, where));
  return records;
}

}  // namespace

InventoryService::InventoryService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<QJsonValue> InventoryService::expect(QCoro::Task<ApiResponse> request, int expected, QString failure) {
  ApiResponse answer;
  try {
    answer = co_await std::move(request);
  } catch (const ApiException& e) {
    throw ServiceException(ApiError::message(e), e);
  }
  if (answer.statusCode != expected) throw ServiceException(failure + httpStatusText(answer.statusCode));
  co_return answer.data;
}

QCoro::Task<QList<Product>> InventoryService::getProducts(int limit, QString search) {
  QueryParams params;
  params.append({QStringLiteral("skip"), QStringLiteral("0")});
  params.append({QStringLiteral("limit"), QString::number(limit)});
  if (!search.isEmpty()) params.append({QStringLiteral("search"), search});
  auto answer = expect(client_->get(QStringLiteral("/inventory/products"), params), 200,
                       QStringLiteral("Failed to load products: "));
  const QJsonValue data = co_await std::move(answer);
  co_return itemsOf<Product>(data, "Product list");
}

QCoro::Task<Product> InventoryService::getProduct(QString id) {
  auto answer = expect(client_->get(productPath(id)), 200, QStringLiteral("Failed to load product: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Product::fromJson(json::asObject(data, "Product"));
}

QCoro::Task<QList<Category>> InventoryService::getCategories() {
  auto answer =
      expect(client_->get(QStringLiteral("/inventory/categories")), 200, QStringLiteral("Failed to load categories: "));
  const QJsonValue data = co_await std::move(answer);
  co_return itemsOf<Category>(data, "Category list");
}

QCoro::Task<Product> InventoryService::createProduct(OrderedJsonObject body) {
  auto answer = expect(client_->post(QStringLiteral("/inventory/products"), body), 201,
                       QStringLiteral("Failed to create product: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Product::fromJson(json::asObject(data, "Product"));
}

QCoro::Task<Category> InventoryService::createCategory(OrderedJsonObject body) {
  auto answer = expect(client_->post(QStringLiteral("/inventory/categories"), body), 201,
                       QStringLiteral("Failed to create category: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Category::fromJson(json::asObject(data, "Category"));
}

QCoro::Task<Product> InventoryService::updateProduct(QString id, OrderedJsonObject body) {
  auto answer = expect(client_->put(productPath(id), body), 200, QStringLiteral("Failed to update product: "));
  const QJsonValue data = co_await std::move(answer);
  co_return Product::fromJson(json::asObject(data, "Product"));
}

QCoro::Task<BulkCreateResult> InventoryService::bulkCreateProducts(QJsonArray items) {
  auto answer = expect(client_->post(QStringLiteral("/inventory/products/bulk"), QJsonObject{{"items", items}}), 200,
                       QStringLiteral("Failed to import products: "));
  const QJsonValue data = co_await std::move(answer);
  co_return BulkCreateResult::fromJson(json::asObject(data, "Bulk import"));
}
