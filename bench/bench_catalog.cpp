// The product catalog at 100,000 products in a real database file, each case beside its floor in
// the same run, the cases interleaved:
//  - opening the catalog cold (a fresh container over the file, as after a restart: the state is
//    made, its first page and its figures read, the tab built and painted), beside the same page
//    and the same figures read with plain SQL on the database worker and shown by a plain
//    QListView with uniform item sizes (the figures as the same four counts over their partial
//    indexes: counted in one scan of every product, the floor was slower than the app);
//  - one keystroke in the search field (a key pressed in the field, the search's first page read
//    in SQL and painted), beside the same read in plain SQLite on the worker (the products that
//    the search index finds, sorted into list order) shown by a plain list;
//  - the worst keystroke: two letters that no product holds, too short for the search index, so
//    every name is scanned; beside the same scan in plain SQLite and a plain list;
//  - a category chip chosen and the whole list chosen again, beside the same page in plain SQL;
//  - a stock movement recorded to the list showing it, beside the same UPDATE and INSERT in one
//    plain transaction and the page read again and painted.
// The plain loop over the 100,000 names in memory (lowered once) is printed beside the SQL search,
// to show what a search held in memory would cost. The longest event-loop block while the
// catalog opens cold, and the keystroke's goal, are printed after the table.
//
//   QT_QPA_PLATFORM=offscreen bench_catalog
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <memory>
#include <random>

#include "bench_support.h"
#include "providers/inventory_provider.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/catalog/products_view.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "sync/sync_engine.h"
#include "utils/ordered_json.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int productCount = 100000;
const QDate today(2026, 12, 14);
// Typed letter by letter: the last keystroke is timed, each way (the letter typed, then taken
// back).
const QString kSearchBefore = QStringLiteral("sugar 1");
const QString kSearch = QStringLiteral("sugar 1k");
// Two letters no product holds: the search scans every name.
const QString kShortBefore = QStringLiteral("z");
const QString kShort = QStringLiteral("zx");
// The catalog's keystroke goal, to the page painted.
constexpr double kKeystrokeGoalMs = 16.0;
const QString kCategory = QStringLiteral("cat-3");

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

// 100,000 active products: some out, a tenth at or below their reorder level, one in seven with
// an expiry date from a month ago to a year ahead.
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
    if (stockClass < 13)
      p.stockQuantity = 0.0;
    else if (stockClass < 23)
      p.stockQuantity = double(1 + pick(int(p.reorderLevel)));
    else
      p.stockQuantity = double(p.reorderLevel + 1 + pick(500));
    if (pick(7) == 0) p.expiryDate = QDateTime(today.addDays(pick(396) - 30), QTime(0, 0));
    out.append(std::move(p));
  }
  return out;
}

// The shop's products and 20 categories, written with plain SQL in one transaction.
struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  CatalogTab* tab = nullptr;
  QStringList lowerNames;  // for the in-memory loop
  double stockOfFirst = 0;

  Shop() {
    const QList<Product> products = makeProducts();
    for (const Product& p : products) lowerNames << p.name.toLower();
    dbJob(world.db(), [&](DbJobContext& c) {
      SQLite::Transaction tx(c.db);
      SQLite::Statement category(c.db, "INSERT INTO local_product_categories (id, name, tenant_id) VALUES (?, ?, 't-1')");
      for (int i = 0; i < 20; ++i) {
        category.reset();
        category.bind(1, "cat-" + std::to_string(i));
        category.bind(2, "Category " + std::to_string(i));
        category.exec();
      }
      SQLite::Statement insert(c.db,
                               "INSERT INTO local_products (id, tenant_id, category_id, sku, name, unit, cost_price, "
                               "selling_price, reorder_level, is_active, stock_quantity, expiry_date) "
                               "VALUES (?, 't-1', ?, ?, ?, 'pcs', ?, ?, ?, 1, ?, ?)");
      for (const Product& p : products) {
        insert.reset();
        insert.bind(1, p.id.toStdString());
        insert.bind(2, p.categoryId->toStdString());
        insert.bind(3, p.sku.toStdString());
        insert.bind(4, p.name.toStdString());
        insert.bind(5, *p.costPrice);
        insert.bind(6, p.sellingPrice);
        insert.bind(7, static_cast<int64_t>(p.reorderLevel));
        insert.bind(8, *p.stockQuantity);
        if (p.expiryDate) insert.bind(9, static_cast<int64_t>(p.expiryDate->toSecsSinceEpoch()));
        else insert.bind(9);
        insert.exec();
      }
      tx.commit();
      return 0;
    });
    showBenchWindow(window);
  }

  // A fresh container over the same file, its session signed in and its database open: the
  // application after a restart, before the catalog is opened.
  void restart() {
    delete tab;
    tab = nullptr;
    world.open();
    installScriptedSession(*world.container).publish(scripted_session::owner());
    // Queued writes stay queued: no pass runs beside the cases.
    world.container->read(syncEngineProvider).dispose();
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  InventoryNotifier& inventory() { return world.container->read(inventoryProvider); }
  ProductListView* list() const { return tab->findChild<ProductListView*>(QStringLiteral("catalogProductList")); }
  QLineEdit* field() const { return tab->findChild<QLineEdit*>(QStringLiteral("catalogSearchField")); }
  // The list shows the first page of the current filters, with the figures over every product.
  bool settled() {
    const InventoryState& s = inventory().state();
    return !s.isLoading && s.productCount == productCount && s.productsQuery == s.query() &&
           list()->gridModel()->productCount() == s.products.size() && !s.products.isEmpty();
  }

  void open() {
    tab = new CatalogTab(*world.container);
    window.layout()->addWidget(tab);
    tab->show();
    spinUntil([this] { return settled(); });
    window.repaint();
  }
  void ensureOpen() {
    if (tab) return;
    restart();
    open();
  }

  // The field's text set at once, to the list painted (untimed setting up).
  void type(const QString& text) {
    field()->setText(text);
    spinUntil([this] { return settled(); });
    window.repaint();
  }
  // One key pressed in the field, to the list painted for the new text (which may find nothing).
  template <class Key>
  void press(Key key, const QString& expectedText) {
    QTest::keyClick(field(), key);
    spinUntil([&] {
      const InventoryState& s = inventory().state();
      return s.searchQuery == expectedText && s.productsQuery == s.query() &&
             list()->gridModel()->productCount() == s.products.size();
    });
    window.repaint();
  }
  // The field holding `before`, its caret at the end, then `last` typed and taken back in turn.
  void typeLastKey(benchmark::State& state, const QString& before, const QString& text, char last) {
    ensureOpen();
    type(before);
    field()->setFocus();
    field()->setCursorPosition(int(before.size()));
    bool forward = true;
    for (auto _ : state) {
      if (forward)
        press(last, text);
      else
        press(Qt::Key_Backspace, before);
      forward = !forward;
    }
    type({});  // after the loop: not timed
  }
  void chooseCategory(std::optional<QString> id) {
    inventory().filterByCategory(std::move(id));
    spinUntil([this] { return settled(); });
    window.repaint();
  }
  // One stock movement into the first product shown, to the list showing its new stock.
  void recordStock() {
    const Product first = inventory().state().products.first();
    // The floor's plain writes to the same row are not announced: the stock read back after this
    // write may be more than one above the one shown.
    const std::optional<double> before = first.stockQuantity;
    OrderedJsonObject movement;
    movement.insert(QStringLiteral("product_id"), first.id);
    movement.insert(QStringLiteral("movement_type"), QStringLiteral("in"));
    movement.insert(QStringLiteral("quantity"), 1);
    QCoro::waitFor(inventory().addStockMovement(std::move(movement)));
    spinUntil([&] {
      const Product* shown = list()->gridModel()->productAt(0, 0);
      return shown && shown->id == first.id && shown->stockQuantity != before;
    });
    window.repaint();
  }
};

LazyFixture<Shop> shops;
Shop& shop() { return shops.get(); }

// The floor: the same reads with plain SQL on the database worker, shown by a plain list view
// with uniform item sizes.
struct Floor {
  QWidget window;
  QListView* view = new QListView(&window);
  QStringListModel model;
  Floor() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    view->setUniformItemSizes(true);
    view->setModel(&model);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
  static QStringList page(DbJobContext& c, const QString& search, const std::optional<QString>& category) {
    std::string sql = "SELECT name, stock_quantity FROM local_products";
    // The search's products from its index by rowid, sorted (the texts timed are ASCII: folded by
    // lower(); no double quote to write twice).
    if (search.size() >= 3)
      sql += " NOT INDEXED WHERE rowid IN (SELECT rowid FROM local_product_search WHERE local_product_search "
             "MATCH '\"' || lower(?1) || '\"') AND is_active = 1";
    else if (!search.isEmpty())
      sql += " WHERE is_active = 1 AND (instr(lower(name), lower(?1)) > 0 OR instr(lower(sku), lower(?1)) > 0)";
    else
      sql += " WHERE is_active = 1";
    if (category) sql += " AND category_id = ?2";
    SQLite::Statement select(c.db, sql + " ORDER BY name, id LIMIT 101");
    if (!search.isEmpty()) select.bind(1, search.toStdString());
    if (category) select.bind(2, category->toStdString());
    QStringList out;
    while (select.executeStep()) out << QString::fromStdString(select.getColumn(0).getString());
    return out;
  }
  static void figures(DbJobContext& c) {
    // The same four counts as the catalog's, each over its partial index (one scan of every
    // product would be a slower floor than the app's own read).
    SQLite::Statement count(
        c.db,
        "SELECT (SELECT COUNT(*) FROM local_products) - (SELECT COUNT(*) FROM local_products WHERE is_active IS NOT 1), "
        "(SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity > 0 AND "
        "stock_quantity <= reorder_level), (SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND "
        "stock_quantity <= 0), (SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity > 0 AND "
        "expiry_date IS NOT NULL AND expiry_date < ?)");
    count.bind(1, static_cast<int64_t>(QDateTime(today.addDays(31), QTime(0, 0)).toSecsSinceEpoch()));
    count.executeStep();
  }
  void show(const QStringList& names) {
    model.setStringList(names);
    window.repaint();
  }
  void open(AppDatabase& db) {
    show(dbJob(db, [](DbJobContext& c) {
      figures(c);
      return page(c, {}, std::nullopt);
    }));
  }
  void search(AppDatabase& db, const QString& text) {
    show(dbJob(db, [text](DbJobContext& c) { return page(c, text, std::nullopt); }));
  }
  void category(AppDatabase& db, const std::optional<QString>& id) {
    show(dbJob(db, [id](DbJobContext& c) { return page(c, {}, id); }));
  }
  void recordStock(AppDatabase& db) {
    show(dbJob(db, [](DbJobContext& c) {
      {
        SQLite::Transaction tx(c.db);
        c.db.exec(
            "UPDATE local_products SET stock_quantity = ROUND(stock_quantity + 1, 6) WHERE id = (SELECT id FROM "
            "local_products WHERE is_active = 1 ORDER BY name, id LIMIT 1)");
        c.db.exec("INSERT INTO local_stock_movements (id, tenant_id, product_id, movement_type, quantity, moved_at) "
                  "VALUES (lower(hex(randomblob(16))), 't-1', 'p-0', 'in', 1, strftime('%s', 'now'))");
        c.db.exec("INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, "
                  "payload_json, created_at, next_retry_at) VALUES (lower(hex(randomblob(16))), 'stock_movement', "
                  "'p-0', 'POST', '/inventory/movements', '{\"product_id\":\"p-0\",\"movement_type\":\"in\","
                  "\"quantity\":1}', strftime('%s', 'now'), strftime('%s', 'now'))");
        tx.commit();
      }
      return page(c, {}, std::nullopt);
    }));
  }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

void catalogOpen(benchmark::State& state) {
  Shop& s = shop();
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
  }
}

void floorOpen(benchmark::State& state) {
  for (auto _ : state) floorStage().open(shop().world.db());
}

// The search's last letter typed, or taken back: one keystroke either way.
void catalogSearch(benchmark::State& state) { shop().typeLastKey(state, kSearchBefore, kSearch, 'k'); }

void floorSearch(benchmark::State& state) {
  bool forward = true;
  for (auto _ : state) {
    floorStage().search(shop().world.db(), forward ? kSearch : kSearchBefore);
    forward = !forward;
  }
}

void catalogShortSearch(benchmark::State& state) { shop().typeLastKey(state, kShortBefore, kShort, 'x'); }

void floorShortSearch(benchmark::State& state) {
  bool forward = true;
  for (auto _ : state) {
    floorStage().search(shop().world.db(), forward ? kShort : kShortBefore);
    forward = !forward;
  }
}

// The plain loop in memory over the same names, lowered once (what a search held in memory costs).
void memorySearch(benchmark::State& state) {
  const QStringList& names = shop().lowerNames;
  bool forward = true;
  for (auto _ : state) {
    const QString needle = (forward ? kSearch : kSearchBefore).toLower();
    std::vector<int> hits;
    for (qsizetype i = 0; i < names.size(); ++i)
      if (names.at(i).contains(needle)) hits.push_back(int(i));
    benchmark::DoNotOptimize(hits);
    forward = !forward;
  }
}

void catalogChip(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  bool forward = true;
  for (auto _ : state) {
    s.chooseCategory(forward ? std::optional<QString>(kCategory) : std::nullopt);
    forward = !forward;
  }
  s.chooseCategory(std::nullopt);  // after the loop: not timed
}

void floorChip(benchmark::State& state) {
  bool forward = true;
  for (auto _ : state) {
    floorStage().category(shop().world.db(), forward ? std::optional<QString>(kCategory) : std::nullopt);
    forward = !forward;
  }
}

void catalogStock(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  for (auto _ : state) s.recordStock();
}

void floorStock(benchmark::State& state) {
  for (auto _ : state) floorStage().recordStock(shop().world.db());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  struct Pair {
    std::string label, ours, floor;
  };
  const std::vector<Pair> pairs{
      {"open cold", "catalog: open cold to first page painted", "plain: page and figures read, painted"},
      {"search key", "catalog: one search keystroke to page painted", "plain: indexed search read, painted"},
      {"search key", "catalog: one search keystroke to page painted", "plain: loop over names in memory"},
      {"short key", "catalog: two letters nothing holds, painted", "plain: scan of every name, painted"},
      {"chip switch", "catalog: category chip to page painted", "plain: category page read, painted"},
      {"stock write", "catalog: stock movement to row painted", "plain: update+insert, page read, painted"},
  };
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), catalogOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), floorOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), catalogSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), floorSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].floor.c_str(), memorySearch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[3].ours.c_str(), catalogShortSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[3].floor.c_str(), floorShortSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[4].ours.c_str(), catalogChip)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[4].floor.c_str(), floorChip)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[5].ours.c_str(), catalogStock)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[5].floor.c_str(), floorStock)->Unit(benchmark::kMillisecond)->UseRealTime();
  shop();
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest block of the event loop while the catalog opens cold.
  Shop& s = shop();
  s.restart();
  {
    const OpeningBlock block = longestBlockOpening([&s] { s.open(); });
    std::printf("\nlongest block opening the catalog at %d: %.2f ms (idle before: %.2f ms; target < 16)\n",
                productCount, block.longestMs, block.idleMs);
  }
  floors.reset();  // widgets go before the application
  shops.reset();
  for (const int i : {1, 3})
    if (reporter.ms.count(pairs[size_t(i)].ours))
      std::printf("%s: %.2f ms (goal < %.0f)\n", pairs[size_t(i)].ours.c_str(), reporter.ms[pairs[size_t(i)].ours],
                  kKeystrokeGoalMs);
  std::printf("%d products; load %s\n", productCount, qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.floor];
    std::printf("%-12s %9.3f ms; %-42s %9.3f ms; ratio %6.2f\n", p.label.c_str(), o, p.floor.c_str(), f, o / f);
  }
  return 0;
}
