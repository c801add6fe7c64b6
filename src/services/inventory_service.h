#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/server_call.h"
#include "models/inventory_models.h"
#include "platform/provider_container.h"
#include "services/api_client.h"
#include "utils/ordered_json.h"

// The server's products and categories, for what only the server can answer. Each call counts
// one status as success (200, or 201 for a create); any other fails with the call's own text
// ("Failed to load product: No Content"). Failures are ServiceException with a user text; a
// malformed record fails with the reader's JsonTypeError. Bodies go out in their key order.
class InventoryService {
 public:
  explicit InventoryService(std::shared_ptr<ApiClient> client);

  // "skip" 0 and "limit"; "search" only when not empty.
  ServerCall<QList<Product>> getProducts(int limit, QString search = {});
  ServerCall<Product> getProduct(QString id);
  ServerCall<QList<Category>> getCategories();
  // A create sent with `idempotencyKey` carries it as "X-Idempotency-Key": a press again after a
  // lost answer, with the same key, is stored once.
  ServerCall<Product> createProduct(OrderedJsonObject body, std::optional<QString> idempotencyKey = std::nullopt);
  ServerCall<Category> createCategory(OrderedJsonObject body, std::optional<QString> idempotencyKey = std::nullopt);
  ServerCall<Product> updateProduct(QString id, OrderedJsonObject body);
  // Sends {"items": items}, each item with its keys in its own order; `idempotencyKey`, when
  // given, goes out as "X-Idempotency-Key" so a repeat of an unanswered import is stored once.
  ServerCall<BulkCreateResult> bulkCreateProducts(QList<OrderedJsonObject> items,
                                                   std::optional<QString> idempotencyKey = std::nullopt);

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<InventoryService> inventoryServiceProvider{
    "inventoryServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<InventoryService>(c.readShared(apiClientProvider)); }};
