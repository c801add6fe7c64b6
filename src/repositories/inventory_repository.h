#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

#include "database/daos/inventory_dao.h"
#include "database/daos/sync_dao.h"
#include "models/inventory_models.h"
#include "models/product_catalog.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "services/inventory_service.h"
#include "platform/secure_storage_service.h"
#include "utils/ordered_json.h"

// What addStockMovement recorded.
struct StockMovement {
  QString id;  // the movement's device id
};

// Offline-first access to products, categories and stock movements. A new product or a stock
// movement is written at once: the row (with its stock change) and its queued write for the
// server are one job and one transaction, so a failure leaves neither; the queue is told
// (`onEnqueued`) only after the commit. A value of the wrong type in the caller's map fails the
// call (JsonTypeError) before anything is written.
class InventoryRepository {
 public:
  InventoryRepository(InventoryDao& dao, SyncDao& syncDao, SecureStorageService storage,
                      std::shared_ptr<InventoryService> service);

  // Active products by name / every category by name, a new list on every change of the table.
  std::unique_ptr<Watch<QList<Product>>> watchProducts();
  // The same list as a catalog: counters and search keys worked out on the worker, for the day
  // the list was read.
  std::unique_ptr<Watch<std::shared_ptr<const ProductCatalog>>> watchCatalog();
  std::unique_ptr<Watch<QList<Category>>> watchCategories();
  // Any product with that id, active or not.
  QCoro::Task<std::optional<Product>> getProductById(QString id);

  // The product form's map: "name", "unit", "selling_price", "cost_price", "reorder_level",
  // "category_id", "is_active", "expiry_date" (year-month-day or null), "initial_quantity".
  // Stored with a "PENDING-" SKU and the opening stock; queued as POST /inventory/products.
  QCoro::Task<Product> createProduct(OrderedJsonObject map);
  // "product_id", "movement_type" ("in", "out" or "adjustment") and "quantity" (required),
  // "unit_cost" and "notes". "in" adds to the local stock; "out" and "adjustment" subtract,
  // never below 0. Queued as POST /inventory/movements.
  QCoro::Task<StockMovement> addStockMovement(OrderedJsonObject map);
  // The server's products (up to 500) and categories over the local rows with the same ids,
  // dirty or not. Both are read before anything is written; a failed read writes nothing.
  QCoro::Task<void> seedFromService();
  QCoro::Task<void> upsertCategory(Category category);

  // The active local products, in the table's order.
  QCoro::Task<QList<Product>> getProducts();

  // What the home figures need of the stock, read in one job.
  struct StockFigures {
    double stockValue = 0.0;  // rounded to the cent
    int lowStockCount = 0;    // active products low on stock
    int expiringCount = 0;    // active products in stock, expired or expiring by `expiringBefore`
  };
  QCoro::Task<StockFigures> stockFigures(QDateTime expiringBefore);

  // A keyset page of the active products in list order (by name), with the count beside it.
  QCoro::Task<QList<Product>> page(InventoryDao::ProductFilter filter, std::optional<InventoryDao::ProductKey> after,
                                   int limit);
  QCoro::Task<int> count(InventoryDao::ProductFilter filter);
  static InventoryDao::ProductKey pageKey(const Product& last) { return {last.name, last.id}; }

  static Product mapProduct(const LocalProduct& row);
  static Category mapCategory(const LocalProductCategory& row);

 private:
  // Runs the change and stores its queued write in one transaction, then announces the row.
  template <class Change>
  QCoro::Task<void> writeWithQueueRow(Change change, SyncQueueCompanion entry);

  InventoryDao& dao_;
  SyncDao& syncDao_;
  SecureStorageService storage_;
  std::shared_ptr<InventoryService> service_;
};

inline const Provider<InventoryRepository> inventoryRepositoryProvider{
    "inventoryRepositoryProvider", [](ProviderContainer& c) {
      return std::make_shared<InventoryRepository>(c.read(inventoryDaoProvider), c.read(syncDaoProvider),
                                                   c.read(secureStorageProvider),
                                                   c.readShared(inventoryServiceProvider));
    }};
