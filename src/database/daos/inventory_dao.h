#pragma once

// Products, product categories and stock movements.
//
//   auto products = inventoryDao.watchAllProducts();   // active products by name (byte order)
//   co_await inventoryDao.decrementStock(productId, 2.0);   // one UPDATE, never below 0
//   co_await inventoryDao.upsertProductsRespectingDirty(serverCopies);   // the pull's merge rule
//
// Stock changes write stock_quantity alone and compute from the stored value in the same
// statement, so overlapping changes are never lost. Every stored stock is rounded to six decimals
// (utils/quantity.h): in SQL by the statements that change it, before binding for the product
// records written whole (a device create, the seed, the pull's server copies).

#include "database/app_database.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class InventoryDao {
 public:
  explicit InventoryDao(AppDatabase& db) : db_(db) {}

  const LocalProductsTable& localProducts() const { return db_.localProducts(); }
  const LocalProductCategoriesTable& localProductCategories() const { return db_.localProductCategories(); }
  const LocalStockMovementsTable& localStockMovements() const { return db_.localStockMovements(); }

  QCoro::Task<std::optional<LocalProduct>> getProductById(QString id);
  QCoro::Task<std::vector<LocalProduct>> getAllProducts();
  std::unique_ptr<Watch<std::vector<LocalProduct>>> watchAllProducts();
  std::unique_ptr<Watch<std::vector<LocalProductCategory>>> watchAllCategories();
  // Server copies: stored only while `asked` is the current session (SessionEnded otherwise).
  QCoro::Task<void> upsertCategories(SessionTicket asked, std::vector<LocalProductCategoriesCompanion> categories);
  // A server copy is skipped only when the stored row is dirty and its updated_at is strictly
  // later than the copy's, or when it may be the device's own create whose answer is not known
  // yet (it waits for that answer; see unanswered_creates.h). Runs as one job and one
  // transaction; when a record fails, the records before it stay written and the error reaches
  // the caller.
  QCoro::Task<void> upsertProductsRespectingDirty(SessionTicket asked, std::vector<LocalProductsCompanion> products);
  QCoro::Task<void> decrementStock(QString productId, double quantity);
  QCoro::Task<void> incrementStock(QString productId, double quantity);
  QCoro::Task<void> insertMovement(LocalStockMovementsCompanion movement);

  // The watched lists with each row turned into the caller's record on the worker.
  template <class Record>
  std::unique_ptr<Watch<QList<Record>>> watchAllProductsAs(Record (*map)(const LocalProduct&)) {
    return watchMapped<Record, LocalProduct>(QStringLiteral("local_products"), &activeProductsByName, map);
  }
  template <class Record>
  std::unique_ptr<Watch<QList<Record>>> watchAllCategoriesAs(Record (*map)(const LocalProductCategory&)) {
    return watchMapped<Record, LocalProductCategory>(QStringLiteral("local_product_categories"), &categoriesByName,
                                                     map);
  }

  // The active products by name, shaped on the worker into what the watcher keeps.
  template <class T, class Shape>
  std::unique_ptr<Watch<T>> watchActiveProductsAs(Shape shape) {
    return db_.watch<T>({QStringLiteral("local_products")},
                        [shape](DbJobContext& c) { return shape(activeProductsByName(c)); });
  }

  // A read of the caller's over the products table, run again after every write to it (and to
  // the tables named in `alsoAfter`).
  template <class T>
  std::unique_ptr<Watch<T>> watchProductsWith(std::function<T(DbJobContext&)> query, QSet<QString> alsoAfter = {}) {
    alsoAfter.insert(QStringLiteral("local_products"));
    return db_.watch<T>(std::move(alsoAfter), std::move(query));
  }

  // One write job of the caller's (a record, its stock change and its queued write in one
  // transaction).
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> write(F job) {
    return db_.run(std::move(job));
  }
  // Worker-side forms of the queries and writes above, for use inside such a job.
  static std::vector<LocalProduct> activeProductsByName(DbJobContext& c);
  static std::vector<LocalProductCategory> categoriesByName(DbJobContext& c);
  static void upsertProductIn(DbJobContext& c, const LocalProductsCompanion& product);
  // Server copies, stored only while `asked` is the current session (SessionEnded otherwise,
  // nothing written); one that may be the device's unanswered create waits (unanswered_creates.h).
  static void upsertProductsIn(DbJobContext& c, const SessionTicket& asked,
                               const std::vector<LocalProductsCompanion>& products);
  static void upsertCategoriesIn(DbJobContext& c, const SessionTicket& asked,
                                 const std::vector<LocalProductCategoriesCompanion>& categories);
  static void insertMovementIn(DbJobContext& c, const LocalStockMovementsCompanion& movement);
  static void incrementStockIn(DbJobContext& c, const QString& productId, double quantity);
  static void decrementStockIn(DbJobContext& c, const QString& productId, double quantity);
  // Reads for the figures of a view, worker side; the caller runs them in one job through `read`.
  // The value of the active stock: each product's stock times cost, rounded to the cent, summed
  // (kept by the database as products change: see stock_value_total.h).
  static double stockValue(DbJobContext& c);
  // How many active products are low on stock (above 0, at most the reorder level), and how many
  // have a stock above 0 and an expiry date before `expiringBefore` (expired or expiring soon).
  struct AttentionCounts {
    int lowStock = 0;
    int expiring = 0;
  };
  static AttentionCounts attentionCountsIn(DbJobContext& c, const QDateTime& expiringBefore);
  static std::string attentionCountsSql();  // for tests of its query plan

  // Keyset pages of the active products in list order (name in byte order, ties by id); `after`
  // is the last row of the previous page.
  struct ProductFilter {
    std::optional<QString> categoryId{};
    // Part of the name or of the SKU, in any case of any script (case folded on both sides).
    std::optional<QString> search{};
    // Only products whose stock is above 0 and at most their reorder level.
    bool lowStock = false;
    // Only products with a stock above 0 whose expiry date is before this instant.
    std::optional<QDateTime> expiringBefore{};
  };
  struct ProductKey {
    QString name;
    QString id;
  };
  QCoro::Task<std::vector<LocalProduct>> getProductPage(ProductFilter filter, std::optional<ProductKey> after,
                                                        int limit);
  QCoro::Task<int> countProducts(ProductFilter filter);
  // Worker-side forms of the two reads above.
  static std::vector<LocalProduct> productPageIn(DbJobContext& c, const ProductFilter& filter,
                                                 const std::optional<ProductKey>& after, int limit);
  // The catalog's figures over every active product, in one statement: how many there are, how
  // many are low (stock above 0, at most the reorder level), out (a stock figure of 0 or less),
  // and have a stock above 0 with an expiry date before `expiringBefore`.
  struct ProductFigures {
    int products = 0;
    int lowStock = 0;
    int outOfStock = 0;
    int expiring = 0;
    bool operator==(const ProductFigures&) const = default;
  };
  static ProductFigures productFiguresIn(DbJobContext& c, const QDateTime& expiringBefore);

  // Runs a read of the caller's as one job in the worker's background lane.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> read(F job) {
    return db_.runInBackground(std::move(job));
  }

  // Re-keys the product row only (order lines and movements keep the device id); queued writes
  // that name the device id follow. When the server's copy is already stored, the device row goes.
  QCoro::Task<void> resolveProductLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  static void rekeyProduct(DbJobContext& c, const QString& localId, const QString& serverId);

 private:
  // Rows stored as given, with no session check: for tests and benchmarks (unchecked_writes.h).
  friend class UncheckedWrites;
  QCoro::Task<void> upsertProduct(LocalProductsCompanion product);
  QCoro::Task<void> upsertProducts(std::vector<LocalProductsCompanion> products);

  template <class Record, class Row>
  std::unique_ptr<Watch<QList<Record>>> watchMapped(const QString& table, std::vector<Row> (*rows)(DbJobContext&),
                                                    Record (*map)(const Row&)) {
    return db_.watch<QList<Record>>({table}, [rows, map](DbJobContext& c) {
      QList<Record> records;
      for (const Row& row : rows(c)) records << map(row);
      return records;
    });
  }

  AppDatabase& db_;
};
