/*
 * Offline-first inventory storage over the local database: reads turn local_products and
 * local_product_categories rows into Product and Category values, and writes run as jobs on the
 * DAO. A new product or stock movement first reads the caller's map into a form struct, then
 * builds the local row and a sync queue row, and hands both to writeWithQueueRow. Inside that job
 * the ids are swapped for their current ones through CurrentIds. Server data (a seed or a stored
 * answer) is written with the SessionTicket taken before the server call. Product pages read one
 * row more than asked so the caller knows whether another page follows.
 */
#include "repositories/inventory_repository.h"

#include <QUuid>

#include <cmath>

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/product_search.h"
#include "database/query.h"
#include "repositories/queued_write.h"
#include "platform/clock.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"
#include "utils/quantity.h"

namespace {

// Endpoint paths written into the queued sync rows for new products and stock movements.
const QString kProductEndpoint = QStringLiteral("/inventory/products");
const QString kMovementEndpoint = QStringLiteral("/inventory/movements");

// Device id for new rows: a random UUID without braces, so its first 8 characters are hex digits,
// which createProduct uses for the pending SKU.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The product form's map, read before anything is written (a value of another type throws).
struct ProductForm {
  QString name;
  QString unit;
  double sellingPrice = 0.0;
  double costPrice = 0.0;
  double initialQuantity = 0.0;
  qint64 reorderLevel = 0;
  std::optional<QString> categoryId;
  bool isActive = true;
  std::optional<QDateTime> expiryDate;

  // Absent keys fall back to defaults: prices, opening quantity and reorder level 0, is_active
  // true, name and unit empty. The name is trimmed, so "  Rice " is stored as "Rice".
  static ProductForm read(const QJsonObject& map) {
    constexpr const char* where = "Product";
    ProductForm f;
    f.name = json::stringOr(map, QStringLiteral("name"), {}, where).trimmed();
    f.unit = json::stringOr(map, QStringLiteral("unit"), {}, where);
    f.sellingPrice = json::optionalNumber(map, QStringLiteral("selling_price"), where).value_or(0.0);
    f.costPrice = json::optionalNumber(map, QStringLiteral("cost_price"), where).value_or(0.0);
    f.initialQuantity = json::optionalNumber(map, QStringLiteral("initial_quantity"), where).value_or(0.0);
    // The reorder level is truncated toward zero, so 4.9 gives 4 and -1.5 gives -1.
    f.reorderLevel = qint64(std::trunc(json::optionalNumber(map, QStringLiteral("reorder_level"), where).value_or(0)));
    f.categoryId = json::optionalString(map, QStringLiteral("category_id"), where);
    f.isActive = json::boolOr(map, QStringLiteral("is_active"), true, where);
    if (const auto expiry = json::optionalString(map, QStringLiteral("expiry_date"), where))
      f.expiryDate = parseDate(QJsonValue(*expiry));
    return f;
  }
};

// The stock adjustment sheet's map, read the same way.
struct MovementForm {
  QString productId;
  QString movementType;
  double quantity = 0.0;
  std::optional<double> unitCost;
  std::optional<QString> notes;

  // The members are filled in declaration order: the three required fields first, then unit_cost
  // and notes, which stay empty when absent.
  static MovementForm read(const QJsonObject& map) {
    constexpr const char* where = "Stock movement";
    return MovementForm{json::requireString(map, QStringLiteral("product_id"), where),
                        json::requireString(map, QStringLiteral("movement_type"), where),
                        json::requireNumber(map, QStringLiteral("quantity"), where),
                        json::optionalNumber(map, QStringLiteral("unit_cost"), where),
                        json::optionalString(map, QStringLiteral("notes"), where)};
  }
};

// A server product as a local row: a missing cost price or stock becomes 0, isDirty is false, and
// updatedAt is left unset.
LocalProductsCompanion seedRow(const Product& p) {
  return LocalProductsCompanion{.id = p.id,
                                .tenantId = p.tenantId,
                                .categoryId = p.categoryId,
                                .supplierId = p.supplierId,
                                .sku = p.sku,
                                .name = p.name,
                                .unit = p.unit,
                                .costPrice = p.costPrice.value_or(0.0),
                                .sellingPrice = p.sellingPrice,
                                .reorderLevel = p.reorderLevel,
                                .isActive = p.isActive,
                                .stockQuantity = p.stockQuantity.value_or(0.0),
                                .isDirty = false,
                                .expiryDate = p.expiryDate};
}

LocalProductCategoriesCompanion categoryRow(const Category& category) {
  return LocalProductCategoriesCompanion{.id = category.id, .tenantId = category.tenantId, .name = category.name};
}

}  // namespace

// The DAOs are held by reference, so they must outlive the repository.
InventoryRepository::InventoryRepository(InventoryDao& dao, SyncDao& syncDao, SecureStorageService storage,
                                         std::shared_ptr<InventoryService> service)
    : dao_(dao), syncDao_(syncDao), storage_(std::move(storage)), service_(std::move(service)) {}

// Category's members are built in the order id, name, tenant id.
Category InventoryRepository::mapCategory(const LocalProductCategory& row) {
  return Category{row.id, row.name, row.tenantId};
}

// Each row of each new list is mapped through mapProduct, so stocks come back rounded.
std::unique_ptr<Watch<QList<Product>>> InventoryRepository::watchProducts() {
  return dao_.watchAllProductsAs<Product>(&mapProduct);
}

QDate InventoryRepository::today() { return Clock::instance().now().toLocalTime().date(); }

// An empty search leaves filter.search unset, so no name condition applies. Example: today is 1
// March, so the bound is 1 April 00:00, and expiry days up to 31 March are kept.
InventoryDao::ProductFilter InventoryRepository::daoFilter(const ProductQuery& query, QDate today) {
  InventoryDao::ProductFilter filter;
  filter.categoryId = query.categoryId;
  if (!query.search.isEmpty()) filter.search = query.search;
  filter.lowStock = query.stock == ProductStockFilter::lowStock;
  // Expired or expiring within 30 days: an expiry day before the 31st day from today.
  if (query.stock == ProductStockFilter::expiring) filter.expiringBefore = QDateTime(today.addDays(31), QTime(0, 0));
  return filter;
}

namespace {
// One more row than asked tells whether another page follows.
InventoryRepository::ProductPage productPageOf(DbJobContext& c, const InventoryRepository::ProductQuery& query,
                                               const std::optional<InventoryDao::ProductKey>& after, int limit,
                                               QDate today) {
  InventoryRepository::ProductPage page;
  page.query = query;
  page.today = today;
  const std::vector<LocalProduct> rows =
      InventoryDao::productPageIn(c, InventoryRepository::daoFilter(query, today), after, limit + 1);
  page.hasMore = int(rows.size()) > limit;
  // Only set when there is search text; a browse without search never depends on the index.
  page.searchedWithoutIndex = !query.search.isEmpty() && !product_search::isComplete(c.db);
  // A limit of 0 or below keeps no product.
  const size_t kept = std::min(rows.size(), size_t(std::max(limit, 0)));
  page.products.reserve(qsizetype(kept));
  for (size_t i = 0; i < kept; ++i) page.products.push_back(InventoryRepository::mapProduct(rows[i]));
  return page;
}
}  // namespace

std::unique_ptr<Watch<InventoryRepository::ProductPage>> InventoryRepository::watchProductWindow(
    std::shared_ptr<const ProductWindow> window) {
  // The extra table in the list makes the page read again as the search index is filled, not only
  // on product writes.
  return dao_.watchProductsWith<ProductPage>(
      [window = std::move(window)](DbJobContext& c) {
        // Query and limit come from one locked snapshot, so a set() on the UI thread between the
        // two reads cannot mix an old query with a new limit.
        const auto [query, limit] = window->get();
        // The first page has no key, and today() is taken on every run, so a rerun after midnight
        // moves the expiry bound.
        return productPageOf(c, query, std::nullopt, limit, today());
      },
      {QString::fromLatin1(product_search::kTable)});
}

// The caller passes the first page's day, so later pages keep the same expiry bound even after
// midnight.
QCoro::Task<InventoryRepository::ProductPage> InventoryRepository::productPage(ProductQuery query,
                                                                               InventoryDao::ProductKey after,
                                                                               int limit, QDate today) {
  auto job = [query = std::move(query), after = std::move(after), limit, today](DbJobContext& c) {
    return productPageOf(c, query, after, limit, today);
  };
  co_return co_await dao_.read(std::move(job));
}

std::unique_ptr<Watch<InventoryRepository::ProductFigures>> InventoryRepository::watchProductFigures() {
  // The bound comes from daoFilter for the expiring class, which always sets expiringBefore, so
  // the figures and the expiring list count the same products.
  return dao_.watchProductsWith<ProductFigures>([](DbJobContext& c) {
    const QDate day = today();
    const ProductQuery expiring{.stock = ProductStockFilter::expiring};
    return ProductFigures{InventoryDao::productFiguresIn(c, *daoFilter(expiring, day).expiringBefore), day};
  });
}

QCoro::Task<InventoryRepository::NameMatches> InventoryRepository::firstNameMatches(QString query, int n) {
  // The needle is case-folded once here and compared with fold_case of each name, so "RICE" finds
  // "Brown rice" anywhere in the name.
  auto job = [needle = query.toCaseFolded(), n](DbJobContext& c) {
    NameMatches matches;
    std::vector<SqlValue> args;
    std::string where = "WHERE \"is_active\" = 1";
    // An empty query adds no name condition, so the first n active products by name are returned.
    if (!needle.isEmpty()) {
      where += " AND instr(fold_case(\"name\"), ?) > 0";
      args.push_back(needle);
    }
    // Placeholders are bound in order: the needle, if any, before the limit, so this must be
    // pushed last.
    args.push_back(qint64(n));
    for (const LocalProduct& row :
         query::select<LocalProduct>(c, where + " ORDER BY \"name\", \"id\" LIMIT ?", args))
      matches.products << mapProduct(row);
    // The EXISTS query runs only when nothing matched, and tells "no match" apart from "no active
    // product on the device".
    matches.anyStored = !matches.products.isEmpty() ||
                        query::scalar(c, "SELECT EXISTS (SELECT 1 FROM \"local_products\" WHERE \"is_active\" = 1)") != 0;
    return matches;
  };
  co_return co_await dao_.read(std::move(job));
}

std::unique_ptr<Watch<QList<Category>>> InventoryRepository::watchCategories() {
  return dao_.watchAllCategoriesAs<Category>(&mapCategory);
}

// Returns nullopt when no row has that id.
QCoro::Task<std::optional<Product>> InventoryRepository::getProductById(QString id) {
  auto read = dao_.getProductById(std::move(id));
  const std::optional<LocalProduct> row = co_await std::move(read);
  if (!row) co_return std::nullopt;
  co_return mapProduct(*row);
}

template <class Change>
QCoro::Task<void> InventoryRepository::writeWithQueueRow(Change change, SyncQueueCompanion entry) {
  // If the write throws, the coroutine stops here and the queue is never announced.
  auto write = dao_.write(withQueuedWrite(std::move(change), std::move(entry)));
  co_await std::move(write);
  // Announced only after the write finished, so the sync side never looks for a queue row that is
  // not stored yet.
  syncDao_.announceEnqueued();
}

QCoro::Task<Product> InventoryRepository::createProduct(OrderedJsonObject map) {
  // An empty tenant id is stored when the secure store holds none.
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  const QString localId = newUuid();
  const QDateTime now = dao::now();
  // The map is read before any write, so a wrongly typed value throws before a row or queue entry
  // exists.
  const ProductForm form = ProductForm::read(map.toObject());
  // Example: a local id starting "3f2a9c1e" gives the SKU "PENDING-3f2a9c1e".
  const QString sku = QStringLiteral("PENDING-") + localId.left(8);
  const LocalProductsCompanion row{.id = localId,
                                   .tenantId = tenantId,
                                   .categoryId = form.categoryId,
                                   .sku = sku,
                                   .name = form.name,
                                   .unit = form.unit,
                                   .costPrice = form.costPrice,
                                   .sellingPrice = form.sellingPrice,
                                   .reorderLevel = form.reorderLevel,
                                   .isActive = form.isActive,
                                   .stockQuantity = form.initialQuantity,
                                   .updatedAt = now,
                                   .isDirty = true,
                                   .expiryDate = form.expiryDate};
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // The queued body is the caller's map with the local id added through bodyWithLocalId.
  const SyncQueueCompanion entry = QueuedWrite{branchId,         QStringLiteral("product"),
                                               localId,          QStringLiteral("POST"),
                                               kProductEndpoint, bodyWithLocalId(std::move(map), localId)}
                                       .row(now);
  // The category id is swapped for its current id inside the write job, so a category re-keyed
  // before the job runs is still referenced correctly.
  auto upsert = [row](DbJobContext& c, CurrentIds& ids) {
    LocalProductsCompanion named = row;
    named.categoryId = ids.of(*row.categoryId);
    InventoryDao::upsertProductIn(c, named);
  };
  auto write = writeWithQueueRow(upsert, entry);
  co_await std::move(write);
  // The result is built from the form, not read back from the store. The stored row keeps the
  // unrounded opening quantity, while the result is rounded as mapProduct would round it.
  Product product;
  product.id = localId;
  product.tenantId = tenantId;
  product.categoryId = form.categoryId;
  product.sku = sku;
  product.name = form.name;
  product.unit = form.unit;
  product.costPrice = form.costPrice;
  product.sellingPrice = form.sellingPrice;
  product.reorderLevel = form.reorderLevel;
  product.isActive = form.isActive;
  product.stockQuantity = roundQuantity(form.initialQuantity);
  product.expiryDate = form.expiryDate;
  co_return product;
}

QCoro::Task<StockMovement> InventoryRepository::addStockMovement(OrderedJsonObject map) {
  // The tenant falls back to empty, as in createProduct.
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  const QString localId = newUuid();
  const QDateTime now = dao::now();
  // The map is read before any write, so a type error leaves nothing stored or queued.
  const MovementForm form = MovementForm::read(map.toObject());
  const LocalStockMovementsCompanion row{.id = localId,
                                         .tenantId = tenantId,
                                         .productId = form.productId,
                                         .movementType = form.movementType,
                                         .quantity = form.quantity,
                                         .unitCost = form.unitCost,
                                         .referenceType = QStringLiteral("manual"),
                                         .notes = form.notes,
                                         .movedAt = now,
                                         .syncStatus = qint64(1)};
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  const SyncQueueCompanion entry =
      QueuedWrite{branchId,          QStringLiteral("stock_movement"),        localId, QStringLiteral("POST"),
                  kMovementEndpoint, bodyWithLocalId(std::move(map), localId)}
          .row(now);
  // A count correction subtracts like an issue until the server's figure arrives with a pull.
  auto record = [row, form](DbJobContext& c, CurrentIds& ids) {
    // The product id is resolved inside the job, so the movement row and the stock change both
    // name the product's current id.
    const QString productId = ids.of(form.productId);
    LocalStockMovementsCompanion named = row;
    named.productId = productId;
    InventoryDao::insertMovementIn(c, named);
    // Any other movement type still stores the movement and its queue row but leaves the stock
    // unchanged.
    if (form.movementType == QLatin1String("in"))
      InventoryDao::incrementStockIn(c, productId, form.quantity);
    else if (form.movementType == QLatin1String("out") || form.movementType == QLatin1String("adjustment"))
      InventoryDao::decrementStockIn(c, productId, form.quantity);
  };
  auto write = writeWithQueueRow(record, entry);
  co_await std::move(write);
  co_return StockMovement{localId};
}

QCoro::Task<void> InventoryRepository::seedFromService() {
  // The session is taken before the server calls, so rows answered for a session that ended
  // meanwhile are refused by the upserts.
  const SessionTicket asked = storage_.session();
  auto readProducts = service_->getProducts(500);
  // Products and categories are both fetched before any row is built, so a failed fetch writes
  // nothing.
  const QList<Product> products = co_await owned(this, std::move(readProducts));
  auto readCategories = service_->getCategories();
  const QList<Category> categories = co_await owned(this, std::move(readCategories));
  std::vector<LocalProductsCompanion> productRows;
  productRows.reserve(size_t(products.size()));
  for (const Product& p : products) productRows.push_back(seedRow(p));
  std::vector<LocalProductCategoriesCompanion> categoryRows;
  categoryRows.reserve(size_t(categories.size()));
  for (const Category& category : categories) categoryRows.push_back(categoryRow(category));
  // An empty answer from both calls returns without starting a write job.
  if (productRows.empty() && categoryRows.empty()) co_return;
  auto job = [asked, productRows = std::move(productRows), categoryRows = std::move(categoryRows)](DbJobContext& c) {
    // Both upserts run in one transaction: either both sets of rows are stored or neither is.
    c.transaction([&] {
      InventoryDao::upsertProductsIn(c, asked, productRows);
      InventoryDao::upsertCategoriesIn(c, asked, categoryRows);
    });
  };
  auto write = dao_.write(std::move(job));
  co_await std::move(write);
}

QCoro::Task<void> InventoryRepository::storeServerProduct(SessionTicket asked, Product product) {
  // The row is copied into the job as mutable, because the stock column may be cleared below.
  auto job = [asked, copy = seedRow(product)](DbJobContext& c) mutable {
    c.transaction([&] {
      asked.require();  // before the read below: an ended session reads nothing either
      // An existing row keeps its local stock (the column is absent from the upsert); a product
      // new to the device takes the server's stock.
      if (rekey::exists(c, "local_products", copy.id.value())) copy.stockQuantity = Value<double>::absent();
      InventoryDao::upsertProductsIn(c, asked, {copy});
    });
  };
  auto write = dao_.write(std::move(job));
  co_await std::move(write);
}

QCoro::Task<void> InventoryRepository::upsertCategory(SessionTicket asked, Category category) {
  // Stores the single category through the DAO's batch upsert, checked against the same session
  // ticket.
  auto write = dao_.upsertCategories(std::move(asked), {categoryRow(category)});
  co_await std::move(write);
}

// A plain column-by-column copy; only the stock is changed on the way out.
Product InventoryRepository::mapProduct(const LocalProduct& row) {
  Product p;
  p.id = row.id;
  p.tenantId = row.tenantId;
  p.categoryId = row.categoryId;
  p.supplierId = row.supplierId;
  p.sku = row.sku;
  p.name = row.name;
  p.unit = row.unit;
  p.costPrice = row.costPrice;
  p.sellingPrice = row.sellingPrice;
  p.reorderLevel = row.reorderLevel;
  p.isActive = row.isActive;
  p.stockQuantity = roundQuantity(row.stockQuantity);  // rows stored before stocks were rounded
  p.expiryDate = row.expiryDate;
  return p;
}

QCoro::Task<InventoryRepository::StockFigures> InventoryRepository::stockFigures(QDateTime expiringBefore) {
  // Both reads run in one job, so the stock value and the two counts come from the same state of
  // the table.
  auto job = [expiringBefore](DbJobContext& c) {
    const InventoryDao::AttentionCounts counts = InventoryDao::attentionCountsIn(c, expiringBefore);
    // lowStock and expiring come from one counts query; the stock value is read separately within
    // the same job.
    return StockFigures{InventoryDao::stockValue(c), counts.lowStock, counts.expiring};
  };
  co_return co_await dao_.read(std::move(job));
}

QCoro::Task<QList<Product>> InventoryRepository::page(InventoryDao::ProductFilter filter,
                                                      std::optional<InventoryDao::ProductKey> after, int limit) {
  // Unlike productPage, the raw DAO filter is used as given: no extra row is read and there is no
  // hasMore flag.
  auto read = dao_.getProductPage(std::move(filter), std::move(after), limit);
  const std::vector<LocalProduct> rows = co_await std::move(read);
  QList<Product> products;
  products.reserve(qsizetype(rows.size()));
  // Each row goes through mapProduct, so the stocks are rounded.
  for (const auto& row : rows) products << mapProduct(row);
  co_return products;
}

QCoro::Task<int> InventoryRepository::count(InventoryDao::ProductFilter filter) {
  // Takes the same filter type as page(), so the count and the rows agree when both are given one
  // filter.
  auto read = dao_.countProducts(std::move(filter));
  co_return co_await std::move(read);
}
