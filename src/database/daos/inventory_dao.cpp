#include "database/daos/inventory_dao.h"

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/daos/unanswered_creates.h"
#include "database/product_search.h"
#include "database/product_search_page.h"
#include "database/stock_value_total.h"

#include <QHash>
#include <QScopeGuard>

#include <functional>

#include "utils/quantity.h"

namespace {

// What the merge rule needs of a stored product.
struct StoredMergeState {
  bool isDirty = false;
  std::optional<QDateTime> updatedAt;
};

std::optional<StoredMergeState> storedMergeState(DbJobContext& c, const QString& id) {
  auto& st = c.prepareKeyed("local_products.merge_state", [] {
    return std::string("SELECT \"is_dirty\", \"updated_at\" FROM \"local_products\" WHERE \"id\" = ?");
  });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  st.bind(1, id.toStdString());
  if (!st.executeStep()) return std::nullopt;
  StoredMergeState state;
  table_detail::readField(st, 0, "is_dirty", state.isDirty);
  table_detail::readField(st, 1, "updated_at", state.updatedAt);
  return state;
}

// The merge rule for one server copy of a product.
bool keepStoredRow(const std::optional<StoredMergeState>& stored, const LocalProductsCompanion& record) {
  if (!stored || !stored->isDirty || !stored->updatedAt) return false;
  if (!record.updatedAt.present() || !record.updatedAt.value()) return false;
  return *stored->updatedAt > *record.updatedAt.value();
}

// The merge state of the dirty products, read once for a batch and kept as the batch writes: only
// a dirty row can keep its place, and a shop has few, so a batch of copies (a first pull of a
// whole catalog) costs no lookup per copy.
class DirtyProducts {
 public:
  explicit DirtyProducts(DbJobContext& c) : c_(c) {
    SQLite::Statement st(c.db, "SELECT \"id\", \"updated_at\" FROM \"local_products\" WHERE \"is_dirty\" = 1");
    while (st.executeStep()) {
      std::optional<QDateTime> updatedAt;
      table_detail::readField(st, 1, "updated_at", updatedAt);
      updatedAt_.insert(QString::fromStdString(st.getColumn(0).getString()), updatedAt);
    }
  }
  std::optional<StoredMergeState> of(const QString& id) const {
    const auto it = updatedAt_.constFind(id);
    if (it == updatedAt_.constEnd()) return std::nullopt;  // clean, or not stored: the same to the rule
    return StoredMergeState{true, *it};
  }
  // After `record` was written: a copy that says clean leaves the row clean; any other is read back.
  void written(const LocalProductsCompanion& record) {
    const QString& id = record.id.value();
    if (record.isDirty.present() && !record.isDirty.value()) {
      updatedAt_.remove(id);
      return;
    }
    const std::optional<StoredMergeState> stored = storedMergeState(c_, id);
    if (stored && stored->isDirty)
      updatedAt_.insert(id, stored->updatedAt);
    else
      updatedAt_.remove(id);
  }

 private:
  DbJobContext& c_;
  QHash<QString, std::optional<QDateTime>> updatedAt_;
};

// A product record as it is stored: its stock (when given) to six decimals, as every stock
// change leaves it.
LocalProductsCompanion withRoundedStock(LocalProductsCompanion record) {
  if (record.stockQuantity.present()) record.stockQuantity = roundQuantity(record.stockQuantity.value());
  return record;
}

std::vector<LocalProductsCompanion> withRoundedStock(std::vector<LocalProductsCompanion> records) {
  for (auto& record : records) record = withRoundedStock(std::move(record));
  return records;
}

// Whether a server copy holds what a create of the device's sent, as the server keeps it: a copy
// of an id the device does not know yet waits until that create is answered (see
// unanswered_creates.h).
bool holdsSentProduct(const QJsonObject& sent, const LocalProductsCompanion& copy) {
  using namespace sent_fields;
  return sameText(sent, "name", copy.name) && sameMoney(sent, "selling_price", copy.sellingPrice) &&
         sameTextIfSent(sent, "sku", copy.sku) && sameTextIfSent(sent, "unit", copy.unit) &&
         sameTextIfSent(sent, "category_id", copy.categoryId);
}

void deferCopiesOfUnansweredProducts(DbJobContext& c, std::vector<LocalProductsCompanion>& copies) {
  deferCopiesOfUnansweredCreates(c, QStringLiteral("product"), "local_products", copies, &holdsSentProduct);
}

// A batch larger than the catalog (a first pull, a seed) is stored into search bands drawn for it.
void prepareSearchFor(DbJobContext& c, const std::vector<LocalProductsCompanion>& batch) {
  if (qint64(batch.size()) <= product_search::kBuiltAtOpen) return;
  std::vector<QString> names;
  names.reserve(batch.size());
  for (const auto& record : batch)
    if (record.name.present()) names.push_back(record.name.value());
  product_search::prepareForBatch(c.db, names);
}

// A batch's products go into the search index in its own transaction, in a few statements (the
// index's builder would take them in a commit per step).
void storeBatch(DbJobContext& c, const std::vector<LocalProductsCompanion>& batch, const std::function<void()>& store) {
  prepareSearchFor(c, batch);
  product_search::storeBatch(c.db, store);
}

}  // namespace

QCoro::Task<std::optional<LocalProduct>> InventoryDao::getProductById(QString id) {
  auto job = [id](DbJobContext& c) { return query::selectByKey<LocalProduct>(c, id); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<LocalProduct>> InventoryDao::getAllProducts() {
  auto job = [](DbJobContext& c) { return query::select<LocalProduct>(c, "WHERE \"is_active\" = 1"); };
  co_return co_await db_.run(std::move(job));
}

std::vector<LocalProduct> InventoryDao::activeProductsByName(DbJobContext& c) {
  return query::select<LocalProduct>(c, "WHERE \"is_active\" = 1 ORDER BY \"name\"");
}

std::vector<LocalProductCategory> InventoryDao::categoriesByName(DbJobContext& c) {
  return query::select<LocalProductCategory>(c, "ORDER BY \"name\"");
}

std::unique_ptr<Watch<std::vector<LocalProduct>>> InventoryDao::watchAllProducts() {
  return db_.watch<std::vector<LocalProduct>>({QStringLiteral("local_products")}, &activeProductsByName);
}

std::unique_ptr<Watch<std::vector<LocalProductCategory>>> InventoryDao::watchAllCategories() {
  return db_.watch<std::vector<LocalProductCategory>>({QStringLiteral("local_product_categories")}, &categoriesByName);
}

QCoro::Task<void> InventoryDao::upsertProduct(LocalProductsCompanion product) {
  auto job = [product](DbJobContext& c) { upsertProductIn(c, product); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::upsertProducts(std::vector<LocalProductsCompanion> products) {
  if (products.empty()) co_return;
  auto job = [products = withRoundedStock(std::move(products))](DbJobContext& c) {
    c.transaction([&] { storeBatch(c, products, [&] { dao::upsertBatch(c, products); }); });
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::upsertCategories(SessionTicket asked,
                                                 std::vector<LocalProductCategoriesCompanion> categories) {
  if (categories.empty()) co_return;
  auto job = [asked, categories = std::move(categories)](DbJobContext& c) { upsertCategoriesIn(c, asked, categories); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::upsertProductsRespectingDirty(SessionTicket asked,
                                                              std::vector<LocalProductsCompanion> products) {
  if (products.empty()) co_return;
  auto job = [asked, products = std::move(products)](DbJobContext& c) mutable {
    asked.require();
    deferCopiesOfUnansweredProducts(c, products);
    // One transaction instead of one commit per record; a failing record keeps the ones before
    // it (they are committed) and stops the run, as applying them one by one would. IMMEDIATE,
    // so that a file another program writes is waited for (see DbJobContext::transaction).
    c.db.exec("BEGIN IMMEDIATE");
    try {
      storeBatch(c, products, [&] {
        DirtyProducts dirty(c);
        for (const auto& record : products) {
          if (!record.id.present()) {  // refused by the integrity test
            query::insert(c, withRoundedStock(record), query::Mode::Upsert);
            continue;
          }
          if (keepStoredRow(dirty.of(record.id.value()), record)) continue;
          query::insert(c, withRoundedStock(record), query::Mode::Upsert);
          dirty.written(record);
        }
      });
    } catch (...) {
      try {
        c.db.exec("COMMIT");
      } catch (...) {
      }
      throw;
    }
    c.db.exec("COMMIT");
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::decrementStock(QString productId, double quantity) {
  auto job = [productId, quantity](DbJobContext& c) { decrementStockIn(c, productId, quantity); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::incrementStock(QString productId, double quantity) {
  auto job = [productId, quantity](DbJobContext& c) { incrementStockIn(c, productId, quantity); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> InventoryDao::insertMovement(LocalStockMovementsCompanion movement) {
  auto job = [movement](DbJobContext& c) { insertMovementIn(c, movement); };
  co_await db_.run(std::move(job));
}

void InventoryDao::upsertProductIn(DbJobContext& c, const LocalProductsCompanion& product) {
  query::insert(c, withRoundedStock(product), query::Mode::Upsert);
}

void InventoryDao::upsertProductsIn(DbJobContext& c, const SessionTicket& asked,
                                    const std::vector<LocalProductsCompanion>& products) {
  asked.require();
  std::vector<LocalProductsCompanion> copies = withRoundedStock(products);
  deferCopiesOfUnansweredProducts(c, copies);
  c.transaction([&] { storeBatch(c, copies, [&] { dao::upsertBatch(c, copies); }); });
}

void InventoryDao::upsertCategoriesIn(DbJobContext& c, const SessionTicket& asked,
                                      const std::vector<LocalProductCategoriesCompanion>& categories) {
  asked.require();
  dao::upsertBatch(c, categories);
}

void InventoryDao::insertMovementIn(DbJobContext& c, const LocalStockMovementsCompanion& movement) {
  query::insert(c, movement);
}

void InventoryDao::incrementStockIn(DbJobContext& c, const QString& productId, double quantity) {
  query::execute(c, "local_products",
                 "UPDATE \"local_products\" SET \"stock_quantity\" = ROUND(\"stock_quantity\" + ?, 6) + 0.0 "
                 "WHERE \"id\" = ?",
                 {quantity, productId});
}

void InventoryDao::decrementStockIn(DbJobContext& c, const QString& productId, double quantity) {
  query::execute(c, "local_products",
                 "UPDATE \"local_products\" SET \"stock_quantity\" = MAX(0.0, ROUND(\"stock_quantity\" - ?, 6)) + 0.0 "
                 "WHERE \"id\" = ?",
                 {quantity, productId});
}

void InventoryDao::rekeyProduct(DbJobContext& c, const QString& localId, const QString& serverId) {
  if (localId != serverId && rekey::exists(c, "local_products", serverId)) {
    query::execute(c, "local_products", "DELETE FROM \"local_products\" WHERE \"id\" = ?", {localId});
  } else {
    query::updateByKey(c, LocalProductsCompanion{.id = serverId, .isDirty = false}, localId);
  }
  rekey::rewriteQueuedReferences(c, localId, serverId);
}

QCoro::Task<void> InventoryDao::resolveProductLocalId(QString localId, QString serverId) {
  auto job = [localId, serverId](DbJobContext& c) { c.transaction([&] { rekeyProduct(c, localId, serverId); }); };
  co_await db_.run(std::move(job));
}

double InventoryDao::stockValue(DbJobContext& c) { return StockValueTotal::read(c); }

std::string InventoryDao::attentionCountsSql() {
  // Each WHERE is its partial index's (idx_local_products_low, idx_local_products_expiry), the
  // expiry bound added, so each count walks only the products it counts. Every write stores the
  // stock rounded to six decimals, so the stored figure is compared as it is.
  return "SELECT (SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND "
         "\"stock_quantity\" <= \"reorder_level\"), "
         "(SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND "
         "\"expiry_date\" IS NOT NULL AND \"expiry_date\" < ?)";
}

InventoryDao::AttentionCounts InventoryDao::attentionCountsIn(DbJobContext& c, const QDateTime& expiringBefore) {
  auto& st = c.prepareKeyed("local_products.attention", [] { return attentionCountsSql(); });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  query::bindValue(st, 1, dao::seconds(expiringBefore));
  AttentionCounts counts;
  if (st.executeStep()) counts = {st.getColumn(0).getInt(), st.getColumn(1).getInt()};
  return counts;
}

namespace {

// The conditions of a filter after "is_active = 1" but its search, each starting " AND ".
std::string filterConditions(const InventoryDao::ProductFilter& filter, std::vector<SqlValue>& args) {
  std::string where;
  if (filter.categoryId) {
    where += " AND \"category_id\" = ?";
    args.push_back(*filter.categoryId);
  }
  if (filter.lowStock) where += " AND \"stock_quantity\" > 0 AND \"stock_quantity\" <= \"reorder_level\"";
  if (filter.expiringBefore) {
    where += " AND \"stock_quantity\" > 0 AND \"expiry_date\" < ?";
    args.push_back(dao::seconds(*filter.expiringBefore));
  }
  return where;
}

bool searches(const InventoryDao::ProductFilter& filter) { return filter.search && !filter.search->isEmpty(); }

// A page of the products a filter without a search keeps, in list order.
std::vector<LocalProduct> filteredPage(DbJobContext& c, const InventoryDao::ProductFilter& filter,
                                       const std::optional<InventoryDao::ProductKey>& after, int limit) {
  std::vector<SqlValue> args;
  std::string where = "WHERE \"is_active\" = 1" + filterConditions(filter, args);
  if (after) {
    where += " AND (\"name\", \"id\") > (?, ?)";
    args.insert(args.end(), {after->name, after->id});
  }
  args.insert(args.end(), SqlValue(qint64(limit)));
  return query::select<LocalProduct>(c, where + " ORDER BY \"name\", \"id\" LIMIT ?", args);
}

// The products of `rowids`, in list order.
std::vector<LocalProduct> productsByRowid(DbJobContext& c, const std::vector<qint64>& rowids) {
  std::string list;
  for (const qint64 rowid : rowids) list += (list.empty() ? "[" : ",") + std::to_string(rowid);
  const std::vector<SqlValue> args{QString::fromStdString(list + "]")};
  return query::select<LocalProduct>(
      c, "NOT INDEXED WHERE rowid IN (SELECT \"value\" FROM json_each(?)) ORDER BY \"name\", \"id\"", args);
}

// The search's request: the needle is folded once here rather than once per row.
product_search::PageRequest searchRequest(const InventoryDao::ProductFilter& filter) {
  product_search::PageRequest request{.folded = filter.search->toCaseFolded()};
  request.filters = filterConditions(filter, request.filterArgs);
  return request;
}

}  // namespace

std::vector<LocalProduct> InventoryDao::productPageIn(DbJobContext& c, const ProductFilter& filter,
                                                     const std::optional<ProductKey>& after, int limit) {
  if (searches(filter)) {
    product_search::PageRequest request = searchRequest(filter);
    if (after) request.after = std::pair(after->name, after->id);
    request.limit = limit;
    const std::vector<qint64> rowids = product_search::pageOfHolders(c, request);
    if (rowids.empty()) return {};
    return productsByRowid(c, rowids);
  }
  return filteredPage(c, filter, after, limit);
}

QCoro::Task<std::vector<LocalProduct>> InventoryDao::getProductPage(ProductFilter filter,
                                                                    std::optional<ProductKey> after, int limit) {
  auto job = [filter = std::move(filter), after = std::move(after), limit](DbJobContext& c) {
    return productPageIn(c, filter, after, limit);
  };
  co_return co_await db_.runInBackground(std::move(job));
}

InventoryDao::ProductFigures InventoryDao::productFiguresIn(DbJobContext& c, const QDateTime& expiringBefore) {
  auto& st = c.prepareKeyed("local_products.figures", [] {
    // Each figure counts the entries of its own partial index, so a write costs a count of the
    // products it can concern, not of the whole table. The active products are all of them (the
    // table's own count, which SQLite keeps without a scan of rows) less the inactive ones.
    return std::string(
        "SELECT (SELECT COUNT(*) FROM \"local_products\") - "
        "(SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" IS NOT 1), "
        "(SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND "
        "\"stock_quantity\" <= \"reorder_level\"), "
        "(SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1 AND \"stock_quantity\" <= 0), "
        "(SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND "
        "\"expiry_date\" IS NOT NULL AND \"expiry_date\" < ?)");
  });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  query::bindValue(st, 1, dao::seconds(expiringBefore));
  ProductFigures figures;
  if (st.executeStep()) {
    figures.products = st.getColumn(0).getInt();
    figures.lowStock = st.getColumn(1).getInt();
    figures.outOfStock = st.getColumn(2).getInt();
    figures.expiring = st.getColumn(3).getInt();
  }
  return figures;
}

QCoro::Task<int> InventoryDao::countProducts(ProductFilter filter) {
  auto job = [filter = std::move(filter)](DbJobContext& c) {
    if (searches(filter)) return product_search::countHolders(c, searchRequest(filter));
    std::vector<SqlValue> args;
    return int(query::scalar(
        c, "SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1" + filterConditions(filter, args), args));
  };
  co_return co_await db_.runInBackground(std::move(job));
}
