// Figures of the product catalog at 100,000 products: what one keystroke costs in the catalog
// tab's search (search alone; category, low stock and search together) and in the new-sale
// product picker (first 10 name matches), each beside the plain loop over the same names in
// memory (the catalog filters in memory, so that is its fair floor), and the cost of building the catalog when a new list arrives
// (beside one SQL statement that computes the same three counters). Then the seed of the local
// tables from the fake server on loopback (10,000 products, 20 categories) beside a bare
// QNetworkAccessManager fetch, QJsonDocument parsing and prepared SQLite upserts, and the UI
// thread's share when a new list reaches the catalog's state (beside copying its pointers).
// Last, one keystroke in the catalog tab's search field at 100,000 products: the state filtered,
// the card model replaced and the list view laid out and painted (offscreen), beside the plain
// loop of the same search. The cases take turns over three repetitions; medians are compared.
//
//   bench_catalog [Google Benchmark options]      e.g. bench_catalog --benchmark_min_time=0.2
#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVBoxLayout>

#include <SQLiteCpp/SQLiteCpp.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/query.h"
#include "models/product_catalog.h"
#include "providers/inventory_provider.h"
#include "repositories/inventory_repository.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "support/app_world.h"
#include "support/scripted.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"
#include "utils/json_helpers.h"

namespace {

constexpr int productCount = 100000;
const QDate today(2026, 12, 14);

// --- The shop -------------------------------------------------------------------------------

const char* const brands[] = {"Azam",   "Kilimanjaro", "Bakhresa", "Mo",     "Serengeti", "Tanga Fresh", "Kibo",
                              "Safari", "Uhuru",       "Pwani",    "Simba",  "Twiga",     "Nyota",       "Jambo",
                              "Kifaru", "Bora",        "Zanzibar", "Mwanza", "Ruvuma",    "Dodoma",      "Asante",
                              "Imara",  "Mkombozi",    "Tembo",    "Baraka", "Neema",     "Furaha",      "Upendo"};
// Items grouped by category: 20 categories of 5 items.
const char* const items[] = {"Sugar",         "Rice",         "Maize Flour",  "Wheat Flour",   "Beans",
                             "Cooking Oil",   "Margarine",    "Ghee",         "Peanut Butter", "Honey",
                             "Milk",          "Yoghurt",      "Cheese",       "Butter",        "Cream",
                             "Tea Leaves",    "Coffee",       "Cocoa",        "Juice",         "Soda",
                             "Water",         "Energy Drink", "Malt Drink",   "Squash",        "Soap",
                             "Detergent",     "Bleach",       "Dish Liquid",  "Toothpaste",    "Lotion",
                             "Shampoo",       "Deodorant",    "Razor",        "Sanitary Pads", "Diapers",
                             "Baby Wipes",    "Baby Food",    "Matches",      "Candles",       "Paraffin",
                             "Charcoal",      "Battery",      "Torch",        "Bulb",          "Extension Cable",
                             "Phone Charger", "Earphones",    "Airtime Card", "SIM Card",      "Memory Card",
                             "Exercise Book", "Pen",          "Pencil",       "Ruler",         "Envelope",
                             "Panadol",       "Cough Syrup",  "Plaster",      "Vaseline",      "Salt",
                             "Spices",        "Tomato Sauce", "Chilli Sauce", "Vinegar",       "Baking Powder",
                             "Yeast",         "Biscuits",     "Bread",        "Cake",          "Sweets",
                             "Chewing Gum",   "Crisps",       "Peanuts",      "Dates",         "Spaghetti",
                             "Macaroni",      "Noodles",      "Tuna",         "Sardines",      "Corned Beef",
                             "Eggs",          "Sausages",     "Chicken",      "Beef",          "Fish",
                             "Onions",        "Tomatoes",     "Potatoes",     "Cabbage",       "Bananas",
                             "Oranges",       "Mangoes",      "Nails",        "Paint",         "Padlock",
                             "Rope",          "Bucket",       "Basin",        "Jerrycan",      "Mattress"};
const char* const sizes[] = {"100g", "250g", "500g", "1kg", "2kg", "5kg", "250ml", "500ml", "1L", "5L"};
const char* const packs[] = {"", " Pack of 6", " Carton", " Refill", " Family", " Mini"};

// 100,000 active products ordered by name (BINARY order, as the local table gives them): a
// twelfth without a stock figure, some out, a tenth at or below their reorder level, one in
// seven with an expiry date from a month ago to a year ahead.
QList<Product> makeProducts() {
  std::mt19937 random(20261214);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  QList<Product> out;
  out.reserve(productCount);
  for (int i = 0; i < productCount; ++i) {
    const int item = pick(int(std::size(items)));
    Product p;
    p.id = QStringLiteral("p-%1").arg(i);
    p.tenantId = QStringLiteral("t-1");
    p.categoryId = QStringLiteral("cat-%1").arg(item / 5);
    p.name =
        QStringLiteral("%1 %2 %3%4")
            .arg(QLatin1String(brands[pick(int(std::size(brands)))]), QLatin1String(items[item]),
                 QLatin1String(sizes[pick(int(std::size(sizes)))]), QLatin1String(packs[pick(int(std::size(packs)))]));
    p.sku = QStringLiteral("%1-%2").arg(QString::fromLatin1(items[item]).left(3).toUpper()).arg(i, 6, 10, QChar(u'0'));
    p.unit = QStringLiteral("pcs");
    p.sellingPrice = 500.0 + pick(20000);
    p.costPrice = p.sellingPrice * 0.8;
    p.reorderLevel = 2 + pick(19);
    const int stockClass = pick(100);
    if (stockClass < 8)
      p.stockQuantity = std::nullopt;
    else if (stockClass < 13)
      p.stockQuantity = 0.0;
    else if (stockClass < 23)
      p.stockQuantity = double(1 + pick(int(p.reorderLevel)));
    else
      p.stockQuantity = double(p.reorderLevel + 1 + pick(500));
    if (pick(7) == 0) p.expiryDate = QDateTime(today.addDays(pick(396) - 30), QTime(0, 0));
    out.append(std::move(p));
  }
  std::sort(out.begin(), out.end(), [](const Product& a, const Product& b) { return a.name < b.name; });
  return out;
}

struct Shop {
  QList<Product> products = makeProducts();
  std::shared_ptr<const ProductCatalog> catalog = ProductCatalog::build(products, today);
  sqlite3* db = nullptr;

  Shop() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(
        db,
        "CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT NOT NULL, sku TEXT NOT NULL, category_id TEXT, "
        "stock_quantity REAL, reorder_level INTEGER NOT NULL, is_active INTEGER NOT NULL, expiry_date INTEGER);"
        "CREATE INDEX products_name ON products (name);",
        nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO products VALUES (?, ?, ?, ?, ?, ?, 1, ?)", -1, &st, nullptr);
    for (const Product& p : std::as_const(products)) {
      const QByteArray id = p.id.toUtf8(), name = p.name.toUtf8(), sku = p.sku.toUtf8(), cat = p.categoryId->toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, sku.constData(), int(sku.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, cat.constData(), int(cat.size()), SQLITE_TRANSIENT);
      if (p.stockQuantity)
        sqlite3_bind_double(st, 5, *p.stockQuantity);
      else
        sqlite3_bind_null(st, 5);
      sqlite3_bind_int64(st, 6, p.reorderLevel);
      if (p.expiryDate)
        sqlite3_bind_int64(st, 7, p.expiryDate->toSecsSinceEpoch());
      else
        sqlite3_bind_null(st, 7);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Shop() { sqlite3_close(db); }
};

Shop& shop() {
  static Shop s;
  return s;
}

// --- Plain in-memory floors ------------------------------------------------------------------

// The catalog filters in memory, so its fair floor is the plain loop over the same rows: names
// and SKUs lowered once, a text search by `contains`, the matches' positions collected.
struct PlainRow {
  QString lowerName, lowerSku, categoryId;
  std::optional<double> stock;
  qint64 reorderLevel = 0;
};

const std::vector<PlainRow>& plainRows() {
  static const std::vector<PlainRow> rows = [] {
    std::vector<PlainRow> out;
    out.reserve(size_t(shop().products.size()));
    for (const Product& p : shop().products)
      out.push_back({p.name.toLower(), p.sku.toLower(), p.categoryId.value_or(QString()), p.stockQuantity,
                     p.reorderLevel});
    return out;
  }();
  return rows;
}

std::vector<int> plainSearch(const QString& query) {
  const QString needle = query.toLower();
  std::vector<int> found;
  const auto& rows = plainRows();
  for (int i = 0; i < int(rows.size()); ++i)
    if (rows[size_t(i)].lowerName.contains(needle) || rows[size_t(i)].lowerSku.contains(needle)) found.push_back(i);
  return found;
}

std::vector<int> plainNarrow(const QString& query, const QString& categoryId) {
  const QString needle = query.toLower();
  std::vector<int> found;
  const auto& rows = plainRows();
  for (int i = 0; i < int(rows.size()); ++i) {
    const PlainRow& r = rows[size_t(i)];
    if (r.categoryId != categoryId || !r.stock || *r.stock <= 0 || *r.stock > double(r.reorderLevel)) continue;
    if (r.lowerName.contains(needle) || r.lowerSku.contains(needle)) found.push_back(i);
  }
  return found;
}

std::vector<int> plainFirstNames(const QString& query, int n) {
  const QString needle = query.toLower();
  std::vector<int> found;
  const auto& rows = plainRows();
  for (int i = 0; i < int(rows.size()) && int(found.size()) < n; ++i)
    if (needle.isEmpty() || rows[size_t(i)].lowerName.contains(needle)) found.push_back(i);
  return found;
}

// --- Plain SQL floors -----------------------------------------------------------------------

const char* const countersSql =
    "SELECT SUM(stock_quantity > 0 AND stock_quantity <= reorder_level), SUM(stock_quantity <= 0), "
    "SUM(is_active = 1 AND stock_quantity > 0 AND expiry_date IS NOT NULL AND expiry_date <= ?1) FROM products";

// --- Seeding the local tables from the server ----------------------------------------------

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

constexpr int seedProductCount = 10000;
const char* const categoryNames[] = {"Dry Foods",  "Oils & Fats", "Dairy",      "Beverages",     "Soft Drinks",
                                     "Household",  "Toiletries",  "Personal",   "Baby",          "Home Energy",
                                     "Electrical", "Phones",      "Stationery", "Pharmacy",      "Condiments",
                                     "Bakery",     "Snacks",      "Tins",       "Fresh Produce", "Hardware"};

struct SeedAnswers {
  QByteArray products, categories;
};

QJsonValue textOrNull(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

// Every tenth product of the shop as the server sends it, and its 20 categories. The seed asks
// for 500 products; this server answers 10,000 whatever the limit, so the figure is the cost per
// product at a larger answer.
SeedAnswers makeSeedAnswers() {
  const QList<Product>& all = shop().products;
  QJsonArray products;
  for (qsizetype i = 0; i < all.size(); i += productCount / seedProductCount) {
    const Product& p = all[i];
    products.append(QJsonObject{{"id", p.id},
                                {"tenant_id", p.tenantId},
                                {"category_id", textOrNull(p.categoryId)},
                                {"sku", p.sku},
                                {"name", p.name},
                                {"unit", p.unit},
                                {"cost_price", *p.costPrice},
                                {"selling_price", p.sellingPrice},
                                {"reorder_level", p.reorderLevel},
                                {"stock_quantity", p.stockQuantity ? QJsonValue(*p.stockQuantity) : QJsonValue()},
                                {"is_active", p.isActive},
                                {"expiry_date", textOrNull(dateToApi(p.expiryDate))}});
  }
  QJsonArray categories;
  for (int c = 0; c < int(std::size(categoryNames)); ++c)
    categories.append(QJsonObject{
        {"id", QStringLiteral("cat-%1").arg(c)}, {"tenant_id", "t-1"}, {"name", QLatin1String(categoryNames[c])}});
  auto page = [](const QJsonArray& items) {
    return QJsonDocument(QJsonObject{{"items", items}, {"total", items.size()}}).toJson(QJsonDocument::Compact);
  };
  return {page(products), page(categories)};
}

const SeedAnswers& seedAnswers() {
  static const SeedAnswers answers = makeSeedAnswers();
  return answers;
}

// The app over a new database file, with the fake server answering the seed's two reads.
struct SeedWorld : AppWorld {
  SeedWorld() : AppWorld(Options{.timeout = std::chrono::seconds(60)}) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    auto answer = [](const QByteArray& body) {
      return FakeResponse{200, body, QStringLiteral("application/json"), {}, {}, false, false};
    };
    server.onResponse("GET", "/api/v1/inventory/products", answer(seedAnswers().products));
    server.onResponse("GET", "/api/v1/inventory/categories", answer(seedAnswers().categories));
  }
  qint64 rows(const char* table) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    return QCoro::waitFor(job(db(), [sql](DbJobContext& c) { return query::scalar(c, sql); }));
  }
};

// The floor of a seed: the same two GETs with a bare QNetworkAccessManager, QJsonDocument
// parsing, and prepared upserts of the same columns into tables of the same shape in one
// transaction.
class PlainSeed {
 public:
  PlainSeed(const QString& baseUrl, const QString& path)
      : productsUrl_(baseUrl + QStringLiteral("/api/v1/inventory/products?skip=0&limit=500")),
        categoriesUrl_(baseUrl + QStringLiteral("/api/v1/inventory/categories")),
        db_(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    db_.exec(LocalProductsTable::info().createSql(AppDatabase::schemaVersion));
    db_.exec(LocalProductCategoriesTable::info().createSql(AppDatabase::schemaVersion));
    db_.exec("CREATE INDEX idx_local_products_name ON local_products (name, id)");
  }

  void run() {
    const QJsonArray products = fetch(productsUrl_).value(QLatin1String("items")).toArray();
    const QJsonArray categories = fetch(categoriesUrl_).value(QLatin1String("items")).toArray();
    SQLite::Statement product(
        db_,
        "INSERT INTO local_products (id, tenant_id, category_id, supplier_id, sku, name, unit, cost_price, "
        "selling_price, reorder_level, is_active, stock_quantity, is_dirty, expiry_date) "
        "VALUES (?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?) ON CONFLICT(id) DO UPDATE SET "
        "tenant_id = excluded.tenant_id, category_id = excluded.category_id, supplier_id = excluded.supplier_id, "
        "sku = excluded.sku, name = excluded.name, unit = excluded.unit, cost_price = excluded.cost_price, "
        "selling_price = excluded.selling_price, reorder_level = excluded.reorder_level, "
        "is_active = excluded.is_active, stock_quantity = excluded.stock_quantity, is_dirty = excluded.is_dirty, "
        "expiry_date = excluded.expiry_date");
    SQLite::Statement category(db_,
                               "INSERT INTO local_product_categories (id, tenant_id, name) VALUES (?, ?, ?) "
                               "ON CONFLICT(id) DO UPDATE SET tenant_id = excluded.tenant_id, name = excluded.name");
    SQLite::Transaction transaction(db_);
    for (const QJsonValue& element : products) {
      const QJsonObject p = element.toObject();
      int column = 1;
      for (const char* key : {"id", "tenant_id", "category_id", "sku", "name", "unit"})
        bindText(product, column++, p.value(QLatin1String(key)));
      product.bind(7, p.value(QLatin1String("cost_price")).toDouble());
      product.bind(8, p.value(QLatin1String("selling_price")).toDouble());
      product.bind(9, int64_t(p.value(QLatin1String("reorder_level")).toInteger()));
      product.bind(10, p.value(QLatin1String("is_active")).toBool(true) ? 1 : 0);
      product.bind(11, p.value(QLatin1String("stock_quantity")).toDouble());
      const QJsonValue expiry = p.value(QLatin1String("expiry_date"));
      if (expiry.isString())
        product.bind(12, int64_t(QDate::fromString(expiry.toString(), Qt::ISODate).startOfDay().toSecsSinceEpoch()));
      else
        product.bind(12);
      product.exec();
      product.reset();
    }
    for (const QJsonValue& element : categories) {
      const QJsonObject c = element.toObject();
      int column = 1;
      for (const char* key : {"id", "tenant_id", "name"}) bindText(category, column++, c.value(QLatin1String(key)));
      category.exec();
      category.reset();
    }
    transaction.commit();
  }

 private:
  static void bindText(SQLite::Statement& st, int column, const QJsonValue& value) {
    if (value.isString())
      st.bind(column, value.toString().toUtf8().constData());
    else
      st.bind(column);
  }

  QJsonObject fetch(const QString& url) {
    std::unique_ptr<QNetworkReply> reply(network_.get(QNetworkRequest(QUrl(url))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return QJsonDocument::fromJson(reply->readAll()).object();
  }

  QString productsUrl_, categoriesUrl_;
  QNetworkAccessManager network_;
  SQLite::Database db_;
};

// --- The UI thread's share of a new list -----------------------------------------------------

// A copy whose texts share nothing with another list, as each list read from the table is: the
// list a new one replaces is freed with its last state, on the UI thread.
QList<Product> separateCopy(const QList<Product>& products) {
  auto own = [](const QString& text) { return QString(text.constData(), text.size()); };
  QList<Product> out;
  out.reserve(products.size());
  for (const Product& p : products) {
    Product copy = p;
    copy.id = own(p.id);
    copy.tenantId = own(p.tenantId);
    if (p.categoryId) copy.categoryId = own(*p.categoryId);
    copy.sku = own(p.sku);
    copy.name = own(p.name);
    copy.unit = own(p.unit);
    out.append(std::move(copy));
  }
  return out;
}

std::shared_ptr<const ProductCatalog> newCatalog() {
  return ProductCatalog::build(separateCopy(shop().products), today);
}

// --- Cases, each beside its floor -----------------------------------------------------------

struct Pair {
  std::string label, ours, floor, floorKind;
};
std::vector<Pair>& pairs() {
  static std::vector<Pair> p;
  return p;
}

// `floorKind` names what the floor is made of; `iterations` (when not 0) fixes the count of our
// case, for those whose setup outside the clock is much longer than the part measured.
template <class Ours, class Floor>
void compare(const std::string& label, Ours ours, Floor floor, benchmark::TimeUnit unit = benchmark::kMillisecond,
             const std::string& floorKind = "plain SQL", benchmark::IterationCount iterations = 0) {
  const std::string oursName = "catalog: " + label, floorName = floorKind + ": " + label;
  auto* oursCase = benchmark::RegisterBenchmark(oursName.c_str(), ours)->Unit(unit);
  benchmark::RegisterBenchmark(floorName.c_str(), floor)->Unit(unit);
  if (iterations > 0) oursCase->Iterations(iterations);
  pairs().push_back({label, oursName, floorName, floorKind});
}

// The floor of a publish: the 100,000 product pointers copied into a list.
void copyPointers(benchmark::State& state) {
  const QList<Product>& products = shop().products;
  for (auto _ : state) {
    QList<const Product*> pointers;
    pointers.reserve(products.size());
    for (const Product& p : products) pointers.append(&p);
    benchmark::DoNotOptimize(pointers.constData());
  }
}

void registerCases() {
  // A search typed letter by letter, a search with a blank, and one that matches nothing.
  const std::vector<std::string> keystrokes = {"s", "su", "sug", "suga", "sugar", "sugar 1", "qqq"};
  for (const std::string& q : keystrokes) {
    compare(
        "search '" + q + "'",
        [q](benchmark::State& state) {
          const ProductFilter filter{.search = QString::fromStdString(q)};
          qsizetype hits = 0;
          for (auto _ : state) hits = shop().catalog->filtered(filter).size();
          state.counters["hits"] = double(hits);
        },
        [q](benchmark::State& state) {
          const QString query = QString::fromStdString(q);
          size_t hits = 0;
          for (auto _ : state) hits = plainSearch(query).size();
          state.counters["hits"] = double(hits);
        },
        benchmark::kMillisecond, "plain loop");
  }
  for (const std::string& q : {std::string("s"), std::string("sug"), std::string("qqq")}) {
    compare(
        "category + lowStock + search '" + q + "'",
        [q](benchmark::State& state) {
          const ProductFilter filter{.categoryId = QStringLiteral("cat-0"),
                                     .stock = ProductStockFilter::lowStock,
                                     .search = QString::fromStdString(q)};
          qsizetype hits = 0;
          for (auto _ : state) hits = shop().catalog->filtered(filter).size();
          state.counters["hits"] = double(hits);
        },
        [q](benchmark::State& state) {
          const QString query = QString::fromStdString(q), category = QStringLiteral("cat-0");
          size_t hits = 0;
          for (auto _ : state) hits = plainNarrow(query, category).size();
          state.counters["hits"] = double(hits);
        },
        benchmark::kMillisecond, "plain loop");
  }
  for (const std::string& q : {std::string(""), std::string("s"), std::string("sugar 1"), std::string("qqq")}) {
    compare(
        "firstNameMatches '" + q + "', 10",
        [q](benchmark::State& state) {
          const QString query = QString::fromStdString(q);
          qsizetype hits = 0;
          for (auto _ : state) hits = shop().catalog->firstNameMatches(query, 10).size();
          state.counters["hits"] = double(hits);
        },
        [q](benchmark::State& state) {
          const QString query = QString::fromStdString(q);
          size_t hits = 0;
          for (auto _ : state) hits = plainFirstNames(query, 10).size();
          state.counters["hits"] = double(hits);
        },
        benchmark::kMicrosecond, "plain loop");
  }
  compare(
      "build at 100,000 products",
      [](benchmark::State& state) {
        const QList<Product>& products = shop().products;
        for (auto _ : state) {
          auto catalog = ProductCatalog::build(products, today);
          benchmark::DoNotOptimize(catalog->expiringCount());
          state.PauseTiming();
          catalog.reset();  // the previous list's catalog goes with the state it belonged to
          state.ResumeTiming();
        }
        const auto catalog = shop().catalog;
        state.counters["low"] = catalog->lowStockCount();
        state.counters["out"] = catalog->outOfStockCount();
        state.counters["expiring"] = catalog->expiringCount();
      },
      [](benchmark::State& state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(shop().db, countersSql, -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, QDateTime(today.addDays(30), QTime(0, 0)).toSecsSinceEpoch());
        for (auto _ : state) {
          sqlite3_step(st);
          state.counters["low"] = sqlite3_column_int(st, 0);
          state.counters["out"] = sqlite3_column_int(st, 1);
          state.counters["expiring"] = sqlite3_column_int(st, 2);
          sqlite3_reset(st);
        }
        sqlite3_finalize(st);
      });

  // --- Seed: ten thousand products and twenty categories from the server into the local tables.
  compare(
      "seed 10,000 products + 20 categories",
      [](benchmark::State& state) {
        SeedWorld world;
        InventoryRepository& repository = world.container->read(inventoryRepositoryProvider);
        QCoro::waitFor(repository.seedFromService());  // every timed seed then updates the same rows
        for (auto _ : state) QCoro::waitFor(repository.seedFromService());
        state.counters["products"] = double(world.rows("local_products"));
        state.counters["categories"] = double(world.rows("local_product_categories"));
      },
      [](benchmark::State& state) {
        SeedWorld world;
        PlainSeed seed(world.server.baseUrl(), world.dir.file(QStringLiteral("plain.db")));
        seed.run();
        for (auto _ : state) seed.run();
      },
      benchmark::kMillisecond, "plain Qt + SQLite");

  // --- What the UI thread does when a new list of 100,000 products is published: the watch
  // hands the catalog built on the worker over (a pointer move), the notifier makes the next
  // state, and the catalog tab reads the list with no filter. The catalog is built outside the
  // clock; the previous one is freed inside it, with the state it belonged to.
  compare(
      "publish 100,000 products (first list)",
      [](benchmark::State& state) {
        std::optional<InventoryState> published;
        for (auto _ : state) {
          state.PauseTiming();
          published.reset();
          auto catalog = newCatalog();
          state.ResumeTiming();
          published = InventoryState{}.copyWith({.catalog = std::move(catalog), .isLoading = false});
          benchmark::DoNotOptimize(published->filteredProducts().size());
        }
        state.counters["shown"] = double(published->filteredProducts().size());
      },
      [](benchmark::State& state) { copyPointers(state); }, benchmark::kMillisecond, "plain Qt", 30);
  compare(
      "publish 100,000 products (replacing a list)",
      [](benchmark::State& state) {
        InventoryState published = InventoryState{}.copyWith({.catalog = newCatalog(), .isLoading = false});
        for (auto _ : state) {
          state.PauseTiming();
          auto catalog = newCatalog();
          state.ResumeTiming();
          published = published.copyWith({.catalog = std::move(catalog), .isLoading = false});
          benchmark::DoNotOptimize(published.filteredProducts().size());
        }
        state.counters["shown"] = double(published.filteredProducts().size());
      },
      [](benchmark::State& state) { copyPointers(state); }, benchmark::kMillisecond, "plain Qt", 30);
}

// --- The catalog tab's search field -------------------------------------------------------

using ScriptedInventory = Scripted<InventoryNotifier>;

// The catalog tab of an owner in a window 1300 wide (two cards a row), its inventory state
// holding the shop's 100,000 products and 20 categories.
struct TabStage {
  AppWorld world;
  ScopedInstantMotion instant;
  ScriptedInventory* inventory = nullptr;
  QWidget window;
  CatalogTab* tab = nullptr;
  QLineEdit* search = nullptr;
  ProductListView* list = nullptr;

  TabStage() {
    installScriptedSession(*world.container).publish(scripted_session::owner());
    inventory = &installScripted(*world.container, inventoryProvider, [](ProviderContainer& c) {
      return std::make_shared<ScriptedInventory>(c.read(inventoryRepositoryProvider));
    });
    // The empty table's seed fails at once (the server has no routes): the state settles first.
    waitUntil([this] { return !inventory->state().isLoading; });
    QList<Category> categories;
    for (int c = 0; c < int(std::size(categoryNames)); ++c)
      categories << Category{QStringLiteral("cat-%1").arg(c), QLatin1String(categoryNames[c]), QStringLiteral("t-1")};
    inventory->publish(
        InventoryState{}.copyWith({.catalog = shop().catalog, .categories = categories, .isLoading = false}));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    tab = new CatalogTab(*world.container);
    column->addWidget(tab);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
    search = window.findChild<QLineEdit*>(QStringLiteral("catalogSearchField"));
    list = window.findChild<ProductListView*>(QStringLiteral("catalogProductList"));
  }
  // One keystroke: the field's text changes, the list is laid out and the window painted.
  void type(const QString& text) {
    search->setText(text);
    list->doItemsLayout();
    window.repaint();
  }
};

// Made on first use and ended before the application (widgets die before it).
std::unique_ptr<TabStage>& tabStageHolder() {
  static std::unique_ptr<TabStage> stage;
  return stage;
}

TabStage& tabStage() {
  if (!tabStageHolder()) tabStageHolder() = std::make_unique<TabStage>();
  return *tabStageHolder();
}

void registerTabCases() {
  // Each iteration types the query's last letter or takes it back: one keystroke either way.
  for (const std::string& q : {std::string("s"), std::string("sug"), std::string("sugar 1"), std::string("qqq")}) {
    const std::string before = q.substr(0, q.size() - 1);
    compare(
        "tab keystroke '" + before + "' <-> '" + q + "'",
        [q, before](benchmark::State& state) {
          TabStage& s = tabStage();
          s.type(QString::fromStdString(before));
          bool typed = false;
          for (auto _ : state) {
            typed = !typed;
            s.type(QString::fromStdString(typed ? q : before));
          }
          s.type(QString::fromStdString(q));
          state.counters["hits"] = double(s.list->gridModel()->productCount());
          state.counters["rows"] = double(s.list->gridModel()->rowCount());
          s.type({});
        },
        [q, before](benchmark::State& state) {
          const QString typedText = QString::fromStdString(q), beforeText = QString::fromStdString(before);
          bool typed = false;
          size_t hits = 0;
          for (auto _ : state) {
            typed = !typed;
            hits = plainSearch(typed ? typedText : beforeText).size();
          }
          state.counters["hits"] = double(plainSearch(typedText).size());
          benchmark::DoNotOptimize(hits);
        },
        benchmark::kMillisecond, "plain loop");
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 3);
  registerCases();
  registerTabCases();
  shop();  // built before the clock starts
  plainRows();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  tabStageHolder().reset();
  std::printf("\n%d products; load %s\n", productCount, qPrintable(loadAverage()));
  for (const Pair& p : pairs()) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;  // filtered out
    const double ours = reporter.ms[p.ours], floor = reporter.ms[p.floor];
    std::printf("%-50s %10.4f ms; %s %10.4f ms; ratio %6.2f\n", p.label.c_str(), ours, p.floorKind.c_str(), floor,
                ours / floor);
  }
  return 0;
}
