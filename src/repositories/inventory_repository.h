#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMutex>

#include <memory>
#include <optional>

#include "database/daos/inventory_dao.h"
#include "database/daos/sync_dao.h"
#include "models/inventory_models.h"
#include "platform/owned.h"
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
class InventoryRepository : public LifeTracked {
 public:
  InventoryRepository(InventoryDao& dao, SyncDao& syncDao, SecureStorageService storage,
                      std::shared_ptr<InventoryService> service);

  // Active products by name / every category by name, a new list on every change of the table.
  std::unique_ptr<Watch<QList<Product>>> watchProducts();
  std::unique_ptr<Watch<QList<Category>>> watchCategories();

  // What the catalog list is narrowed by: a category, a stock class and a search text.
  struct ProductQuery {
    std::optional<QString> categoryId{};
    ProductStockFilter stock = ProductStockFilter::all;
    QString search{};
    bool operator==(const ProductQuery&) const = default;
  };
  // The same filter for the store, with the expiry rule's bound for `today`.
  static InventoryDao::ProductFilter daoFilter(const ProductQuery& query, QDate today);
  // The local calendar day of the clock, from any thread.
  static QDate today();

  // A keyset page of the active products by name that the query keeps.
  struct ProductPage {
    QList<Product> products;
    bool hasMore = false;  // rows follow the last one
    ProductQuery query;    // what the page was read for
    QDate today;           // the day the expiry rule was applied for
    // The page was searched for without the search index, which is still being built: every
    // name was read, so a search is slower than it will be.
    bool searchedWithoutIndex = false;
  };
  // The catalog's rows: the first `limit` products the query keeps, read again after every write
  // to the products table, when the search index is complete, and on `refresh()`. The catalog changes the query and the limit on the
  // UI thread while the watch reads them on the worker.
  class ProductWindow {
   public:
    ProductWindow(ProductQuery query, int limit) : query_(std::move(query)), limit_(limit) {}
    void set(const ProductQuery& query, int limit) {
      const QMutexLocker lock(&mutex_);
      query_ = query;
      limit_ = limit;
    }
    std::pair<ProductQuery, int> get() const {
      const QMutexLocker lock(&mutex_);
      return {query_, limit_};
    }

   private:
    mutable QMutex mutex_;
    ProductQuery query_;
    int limit_;
  };
  std::unique_ptr<Watch<ProductPage>> watchProductWindow(std::shared_ptr<const ProductWindow> window);
  // The `limit` products after `after` for the same query and day.
  QCoro::Task<ProductPage> productPage(ProductQuery query, InventoryDao::ProductKey after, int limit, QDate today);

  // The catalog's figures over every active product, again after every write to the table.
  struct ProductFigures {
    InventoryDao::ProductFigures counts;
    QDate today;
  };
  std::unique_ptr<Watch<ProductFigures>> watchProductFigures();

  // The first `n` active products by name whose name holds `query` (any case; an empty query
  // keeps all), and whether the device holds any active product at all.
  struct NameMatches {
    QList<Product> products;
    bool anyStored = false;
  };
  QCoro::Task<NameMatches> firstNameMatches(QString query, int n);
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
  // The server's answers below are stored only while `asked` (the session current when the
  // server call started: `session()` then) is still the current one; SessionEnded otherwise.
  QCoro::Task<void> upsertCategory(SessionTicket asked, Category category);
  // The server's answer to an edit or an archive made on the server, stored over the local row
  // (every column but `updated_at`, `is_dirty` false). A stored row keeps its stock: it counts
  // the sales and movements of this device that the server may not have yet, and a pull brings
  // the server's figure once they are sent.
  QCoro::Task<void> storeServerProduct(SessionTicket asked, Product product);
  SessionTicket session() const { return storage_.session(); }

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
