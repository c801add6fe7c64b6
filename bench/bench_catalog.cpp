// The product catalog on the busy shop's file (bench/fill-shop: 100,000 products of 20 brands, each
// brand held by 5,000 products and starting all their names), each case beside its floor in the
// same run, the cases interleaved:
//  - opening the catalog cold (a fresh container over the file, as after a restart: the state is
//    made, its first page and its figures read, the tab built and painted), beside the same page
//    and the same figures read with plain SQL on the database worker and shown by a plain
//    QListView with uniform item sizes (the figures as the same four counts over their partial
//    indexes: counted in one scan of every product, the floor was slower than the app);
//  - the last keystroke of a text in the search field (the key pressed in the field, the search's
//    first page read and painted; the key taken back untimed), for each kind of text: one few products hold; a brand, held by 5,000 products
//    that all come late in the list; one letter; two letters of a brand; two letters that no
//    product holds. Each beside the plain read SQLite would make of it on the worker, shown by a
//    plain list: through the search index and sorted for texts of three letters or more, the
//    scan in name order for shorter ones;
//  - a category chip chosen and the whole list chosen again, beside the same page in plain SQL;
//  - a stock movement recorded to the list showing it, beside the same UPDATE and INSERT in one
//    plain transaction and the page read again and painted;
//  - the first start after an update, on the file as the previous version left it (its search
//    index of another shape, which this version builds anew in the background): from the window
//    shown to home's figures painted, beside the same start on the file with its index complete.
// Every case checks the rows it painted against the search rule applied to the names in memory,
// every floor the rows it read; a case that did not do its work fails the program.
// The plain loop over the 100,000 names in memory (lowered once) is printed beside the SQL search,
// to show what a search held in memory would cost. The longest event-loop block while the
// catalog opens cold, and the goals, are printed after the table.
//
//   QT_QPA_PLATFORM=offscreen bench_catalog
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "database/product_search.h"
#include "providers/dashboard_provider.h"
#include "providers/inventory_provider.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/catalog/products_view.h"
#include "screens/shell/main_layout.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "sync/sync_engine.h"
#include "utils/ordered_json.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int productCount = 100000;
// The account the fill writes for: the scripted owner's business and user.
constexpr const char* kTenant = "t-1";
constexpr const char* kUser = "asha@duka.co.tz";
const QString kCategory = QStringLiteral("fill-cat-3");
// The catalog's keystroke goal, to the page painted; home's figures on the first start after an
// update, from the window shown.
constexpr double kKeystrokeGoalMs = 16.0;
constexpr double kUpdateStartGoalMs = 500.0;

// A text typed letter by letter: its last keystroke is timed.
struct Typed {
  const char* label;
  QString before;
  QString text;
  char last;
};
const Typed kTyped[] = {
    {"few hold it", QStringLiteral("rice 5kg 12"), QStringLiteral("rice 5kg 123"), '3'},
    {"brand, 5000", QStringLiteral("zanziba"), QStringLiteral("zanzibar"), 'r'},
    {"one letter", QString(), QStringLiteral("x"), 'x'},
    {"two letters", QStringLiteral("t"), QStringLiteral("tw"), 'w'},
    {"none holds", QStringLiteral("z"), QStringLiteral("zx"), 'x'},
};

// A product as the checks need it.
struct Listed {
  QString id, name, sku;
  bool active;
};

// The search rule over the names in memory: the ids of the first `count` active products whose
// name or SKU, case folded, holds the case-folded text, in list order.
QStringList firstHolders(const QList<Listed>& products, const QString& search, int count) {
  const QString needle = search.toCaseFolded();
  QStringList ids;
  for (const Listed& p : products) {
    if (int(ids.size()) == count) break;
    if (p.active && (p.name.toCaseFolded().contains(needle) || p.sku.toCaseFolded().contains(needle))) ids << p.id;
  }
  return ids;
}

QList<Listed> readListed(AppDatabase& db) {
  return dbJob(db, [](DbJobContext& c) {
    QList<Listed> out;
    SQLite::Statement st(c.db, "SELECT id, name, sku, is_active FROM local_products ORDER BY name, id");
    while (st.executeStep())
      out << Listed{QString::fromStdString(st.getColumn(0).getString()),
                    QString::fromStdString(st.getColumn(1).getString()),
                    QString::fromStdString(st.getColumn(2).getString()), st.getColumn(3).getInt() == 1};
    return out;
  });
}

// The shop's file: the app makes its tables, bench/fill-shop fills them.
bool fillShop(AppWorld& world) {
  dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  QProcess fill;
  fill.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  fill.start(QStringLiteral(ZORVEK_BENCH_SOURCE_DIR "/fill-shop"),
             {world.path, QLatin1String(kTenant), QLatin1String(kUser)});
  return fill.waitForFinished(600000) && fill.exitCode() == 0;
}

struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  CatalogTab* tab = nullptr;
  QList<Listed> products;  // in list order
  QStringList lowerNames;  // for the in-memory loop

  Shop() {
    requireWork(fillShop(world), "the shop filled by fill-shop");
    world.open();
    products = readListed(world.db());
    requireWork(products.size() == productCount, "the shop's 100,000 products");
    requireWork(dbJob(world.db(),
                      [](DbJobContext& c) {
                        return product_search::isCaughtUp(c.db) &&
                               c.db.execAndGet("SELECT COUNT(*) FROM local_product_search").getInt() == productCount;
                      }),
                "the shop's search index complete");
    for (const Listed& p : products) lowerNames << p.name.toLower();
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
  // The ids the list shows.
  QStringList shown() {
    QStringList ids;
    for (const Product& p : inventory().state().products) ids << p.id;
    return list()->gridModel()->productCount() == ids.size() ? ids : QStringList{QStringLiteral("(not painted)")};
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
    spinUntil([&] {
      const InventoryState& s = inventory().state();
      return !s.isLoading && s.searchQuery == text && s.productsQuery == s.query() &&
             list()->gridModel()->productCount() == s.products.size();
    });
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
  // The field holding `before`, its caret at the end, then `last` typed (timed) and taken back
  // (not timed); every page painted for the text is checked against the rule.
  void typeLastKey(benchmark::State& state, const Typed& typed) {
    ensureOpen();
    type(typed.before);
    field()->setFocus();
    field()->setCursorPosition(int(typed.before.size()));
    const QStringList expected = firstHolders(products, typed.text, InventoryNotifier::kPageSize);
    bool right = true;
    for (auto _ : state) {
      press(typed.last, typed.text);
      state.PauseTiming();
      right = right && shown() == expected;
      press(Qt::Key_Backspace, typed.before);
      state.ResumeTiming();
    }
    requireWork(state, right, std::string("the rows painted for \"") + typed.text.toStdString() + "\"");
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

// The search index's query for the products holding every trigram of an ASCII text.
std::string trigramQuery(const QString& text) {
  std::string query;
  const std::string t = text.toLower().toStdString();
  for (std::size_t i = 0; i + 3 <= t.size(); ++i) query += (query.empty() ? "\"" : " AND \"") + t.substr(i, 3) + "\"";
  return query;
}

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
  // Ids then names: the ids for the check, the names for the list.
  static std::pair<QStringList, QStringList> page(DbJobContext& c, const QString& search,
                                                  const std::optional<QString>& category) {
    std::string sql = "SELECT id, name, stock_quantity FROM local_products";
    // The texts timed are ASCII: folded by lower().
    if (search.size() >= 3)
      // The products whose trigrams the index holds, by rowid, checked and sorted.
      // (The index's keys hold the product's rowid in their low 40 bits.)
      sql += " NOT INDEXED WHERE rowid IN (SELECT rowid & 1099511627775 FROM local_product_search WHERE "
             "local_product_search MATCH ?3) AND is_active = 1 AND (instr(lower(name), lower(?1)) > 0 OR "
             "instr(lower(sku), lower(?1)) > 0)";
    else if (!search.isEmpty())
      sql += " WHERE is_active = 1 AND (instr(lower(name), lower(?1)) > 0 OR instr(lower(sku), lower(?1)) > 0)";
    else
      sql += " WHERE is_active = 1";
    if (category) sql += " AND category_id = ?2";
    SQLite::Statement select(c.db, sql + " ORDER BY name, id LIMIT 101");
    if (!search.isEmpty()) select.bind(1, search.toStdString());
    if (category) select.bind(2, category->toStdString());
    if (search.size() >= 3) select.bind(3, trigramQuery(search));
    std::pair<QStringList, QStringList> out;
    while (select.executeStep()) {
      out.first << QString::fromStdString(select.getColumn(0).getString());
      out.second << QString::fromStdString(select.getColumn(1).getString());
    }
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
    count.bind(1, static_cast<int64_t>(QDateTime::currentDateTime().addDays(31).toSecsSinceEpoch()));
    count.executeStep();
  }
  // Shows the page; answers its ids.
  QStringList show(const std::pair<QStringList, QStringList>& page) {
    model.setStringList(page.second);
    window.repaint();
    return page.first;
  }
  QStringList open(AppDatabase& db) {
    return show(dbJob(db, [](DbJobContext& c) {
      figures(c);
      return page(c, {}, std::nullopt);
    }));
  }
  QStringList search(AppDatabase& db, const QString& text) {
    return show(dbJob(db, [text](DbJobContext& c) { return page(c, text, std::nullopt); }));
  }
  QStringList category(AppDatabase& db, const std::optional<QString>& id) {
    return show(dbJob(db, [id](DbJobContext& c) { return page(c, {}, id); }));
  }
  QStringList recordStock(AppDatabase& db) {
    return show(dbJob(db, [](DbJobContext& c) {
      {
        SQLite::Transaction tx(c.db);
        c.db.exec(
            "UPDATE local_products SET stock_quantity = ROUND(stock_quantity + 1, 6) WHERE id = (SELECT id FROM "
            "local_products WHERE is_active = 1 ORDER BY name, id LIMIT 1)");
        c.db.exec("INSERT INTO local_stock_movements (id, tenant_id, product_id, movement_type, quantity, moved_at) "
                  "VALUES (lower(hex(randomblob(16))), 't-1', 'fill-p-0', 'in', 1, strftime('%s', 'now'))");
        c.db.exec("INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, http_method, endpoint, "
                  "payload_json, created_at, next_retry_at) VALUES (lower(hex(randomblob(16))), 'stock_movement', "
                  "'fill-p-0', 'POST', '/inventory/movements', '{\"product_id\":\"fill-p-0\",\"movement_type\":\"in\","
                  "\"quantity\":1}', strftime('%s', 'now'), strftime('%s', 'now'))");
        tx.commit();
      }
      return page(c, {}, std::nullopt);
    }));
  }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

// The rule's first 101 products for a text, as the floors read them.
QStringList floorPage(const QString& text) { return firstHolders(shop().products, text, 101); }

void catalogOpen(benchmark::State& state) {
  Shop& s = shop();
  bool right = true;
  const QStringList expected = firstHolders(s.products, {}, InventoryNotifier::kPageSize);
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    state.PauseTiming();
    right = right && s.shown() == expected;
    state.ResumeTiming();
  }
  requireWork(state, right, "the catalog's first page painted");
}

void floorOpen(benchmark::State& state) {
  const QStringList expected = floorPage({});
  bool right = true;
  for (auto _ : state) right = floorStage().open(shop().world.db()) == expected && right;
  requireWork(state, right, "the floor's first page");
}

void catalogSearch(benchmark::State& state, const Typed* typed) { shop().typeLastKey(state, *typed); }

void floorSearch(benchmark::State& state, const Typed* typed) {
  const QStringList expected = floorPage(typed->text);
  bool right = true;
  for (auto _ : state) right = floorStage().search(shop().world.db(), typed->text) == expected && right;
  requireWork(state, right, std::string("the floor's rows for \"") + typed->text.toStdString() + "\"");
}

// The plain loop in memory over the same names, lowered once (what a search held in memory costs).
void memorySearch(benchmark::State& state) {
  const QStringList& names = shop().lowerNames;
  qsizetype found = 0;
  for (auto _ : state) {
    const QString needle = kTyped[0].text.toLower();
    std::vector<int> hits;
    for (qsizetype i = 0; i < names.size(); ++i)
      if (names.at(i).contains(needle)) hits.push_back(int(i));
    benchmark::DoNotOptimize(hits);
    found += qsizetype(hits.size());
  }
  requireWork(state, found > 0, "the names found in memory");
}

void catalogChip(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  bool forward = true;
  bool right = true;
  for (auto _ : state) {
    s.chooseCategory(forward ? std::optional<QString>(kCategory) : std::nullopt);
    state.PauseTiming();
    right = right && !s.shown().isEmpty() &&
            std::all_of(s.inventory().state().products.begin(), s.inventory().state().products.end(),
                        [&](const Product& p) { return !forward || p.categoryId == kCategory; });
    state.ResumeTiming();
    forward = !forward;
  }
  requireWork(state, right, "the category's page painted");
  s.chooseCategory(std::nullopt);  // after the loop: not timed
}

void floorChip(benchmark::State& state) {
  bool forward = true;
  bool right = true;
  for (auto _ : state) {
    right = floorStage().category(shop().world.db(), forward ? std::optional<QString>(kCategory) : std::nullopt)
                    .size() == 101 &&
            right;
    forward = !forward;
  }
  requireWork(state, right, "the floor's category page");
}

void catalogStock(benchmark::State& state) {
  Shop& s = shop();
  s.ensureOpen();
  for (auto _ : state) s.recordStock();
  requireWork(state, !s.shown().isEmpty(), "the stock written and painted");
}

void floorStock(benchmark::State& state) {
  bool right = true;
  for (auto _ : state) right = floorStage().recordStock(shop().world.db()).size() == 101 && right;
  requireWork(state, right, "the floor's page after its write");
}

// --- The first start after an update --------------------------------------------------------

// The first paint of a widget named `name` or of anything inside it, once armed.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  bool armed = false;
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted && armed && event->type() == QEvent::Paint)
      for (QObject* o = watched; o; o = o->parent())
        if (o->objectName() == name_) {
          painted = true;
          break;
        }
    return false;
  }

 private:
  QString name_;
};

// The shop's file as this version leaves it, and the same file as the previous version left it:
// its search index held trigrams with their positions and a copy of the texts.
struct UpdateFiles {
  AppWorld world;
  QString current = world.dir.file(QStringLiteral("current.db"));
  QString previous = world.dir.file(QStringLiteral("previous.db"));
  QString scratch = world.dir.file(QStringLiteral("start.db"));

  UpdateFiles() {
    world.container.reset();  // the shop's file is copied closed
    requireWork(QFile::copy(shop().world.path, current) && QFile::copy(current, previous),
                "the shop's file copied");
    SQLite::Database db(previous.toStdString(), SQLite::OPEN_READWRITE);
    AppDatabase::addSqlFunctions(db.getHandle());
    SQLite::Transaction tx(db);
    product_search::drop(db);
    db.exec("CREATE VIRTUAL TABLE \"local_product_search\" USING fts5(\"name\", \"sku\", "
            "tokenize = 'trigram case_sensitive 1')");
    for (const char* trigger :
         {"CREATE TRIGGER \"local_products_search_insert\" AFTER INSERT ON \"local_products\" BEGIN "
          "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
          "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
          "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END",
          "CREATE TRIGGER \"local_products_search_update\" AFTER UPDATE OF \"name\", \"sku\" ON \"local_products\" "
          "WHEN old.\"name\" IS NOT new.\"name\" OR old.\"sku\" IS NOT new.\"sku\" BEGIN "
          "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
          "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
          "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END",
          "CREATE TRIGGER \"local_products_search_delete\" AFTER DELETE ON \"local_products\" BEGIN "
          "DELETE FROM \"local_product_search\" WHERE rowid = old.rowid; END"})
      db.exec(trigger);
    db.exec("INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
            "SELECT rowid, fold_case(\"name\"), fold_case(\"sku\") FROM \"local_products\"");
    tx.commit();
  }
};
LazyFixture<UpdateFiles> updateFiles;

struct StartFigures {
  double figuresMs = -1;  // from the window built and shown to home's figures painted
  bool indexCompleteThen = false;
};

// A start signed in on a copy of `file`: the window with the main layout built and shown, to
// home's figures painted. The copy is made, and the index finished afterwards, with the clock stopped.
StartFigures startOn(const QString& file) {
  UpdateFiles& files = updateFiles.get();
  QFile::remove(files.scratch);
  QFile::copy(file, files.scratch);
  AppWorld& world = files.world;
  world.path = files.scratch;
  world.open();
  installScriptedSession(*world.container).publish(scripted_session::owner());
  ProviderContainer& c = *world.container;
  FirstPaint figures(QStringLiteral("statTodaySales"));
  QObject::connect(&c.read(dashboardProvider), &NotifierBase::changed, [&] {
    if (c.read(dashboardProvider).state().hasLoaded) figures.armed = true;
  });
  StartFigures out;
  {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QElapsedTimer clock;
    clock.start();
    column->addWidget(new MainLayout(c));
    window.resize(1300, 900);
    window.show();
    while (!figures.painted && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (figures.painted) out.figuresMs = double(clock.nsecsElapsed()) / 1e6;
    out.indexCompleteThen =
        dbJob(world.db(), [](DbJobContext& j) { return product_search::isComplete(j.db); });
    // The build goes on in the background; the next start begins with a file of its own.
    while (!dbJob(world.db(), [](DbJobContext& j) { return product_search::isComplete(j.db); }))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  world.container.reset();
  return out;
}

void updateStart(benchmark::State& state, bool previousVersion) {
  UpdateFiles& files = updateFiles.get();
  bool right = true;
  for (auto _ : state) {
    const StartFigures start = startOn(previousVersion ? files.previous : files.current);
    right = right && start.figuresMs >= 0 && start.indexCompleteThen != previousVersion;
    state.SetIterationTime(std::max(start.figuresMs, 0.0) / 1e3);
  }
  requireWork(state, right,
              previousVersion ? "home's figures painted while the index was being built"
                              : "home's figures painted with the index complete");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "ZorvekSync.info=false");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  struct Pair {
    std::string label, ours, floor;
  };
  std::vector<Pair> pairs{
      {"open cold", "catalog: open cold to first page painted", "plain: page and figures read, painted"},
      {"memory", "catalog: search key, few hold it", "plain: loop over names in memory"},
      {"chip switch", "catalog: category chip to page painted", "plain: category page read, painted"},
      {"stock write", "catalog: stock movement to row painted", "plain: update+insert, page read, painted"},
      {"update start", "home figures, first start after the update", "home figures, start with the index complete"},
  };
  for (const Typed& typed : kTyped)
    pairs.push_back({std::string("search: ") + typed.label, std::string("catalog: search key, ") + typed.label,
                     std::string("plain: search read, painted, ") + typed.label});
  auto ms = [](benchmark::internal::Benchmark* b) { return b->Unit(benchmark::kMillisecond)->UseRealTime(); };
  ms(benchmark::RegisterBenchmark(pairs[0].ours.c_str(), catalogOpen));
  ms(benchmark::RegisterBenchmark(pairs[0].floor.c_str(), floorOpen));
  ms(benchmark::RegisterBenchmark(pairs[1].floor.c_str(), memorySearch));
  for (std::size_t i = 0; i < std::size(kTyped); ++i) {
    ms(benchmark::RegisterBenchmark(pairs[5 + i].ours.c_str(), catalogSearch, &kTyped[i]));
    ms(benchmark::RegisterBenchmark(pairs[5 + i].floor.c_str(), floorSearch, &kTyped[i]));
  }
  ms(benchmark::RegisterBenchmark(pairs[2].ours.c_str(), catalogChip));
  ms(benchmark::RegisterBenchmark(pairs[2].floor.c_str(), floorChip));
  ms(benchmark::RegisterBenchmark(pairs[3].ours.c_str(), catalogStock));
  ms(benchmark::RegisterBenchmark(pairs[3].floor.c_str(), floorStock));
  for (const bool previous : {true, false})
    benchmark::RegisterBenchmark(previous ? pairs[4].ours.c_str() : pairs[4].floor.c_str(), updateStart, previous)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
  shop();
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The search key of "few hold it" stands beside the loop in memory too.
  reporter.ms[pairs[1].ours] = reporter.ms[pairs[5].ours];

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
  updateFiles.reset();
  for (std::size_t i = 0; i < std::size(kTyped); ++i)
    if (reporter.ms.count(pairs[5 + i].ours))
      std::printf("%s: %.2f ms (goal < %.0f)\n", pairs[5 + i].ours.c_str(), reporter.ms[pairs[5 + i].ours],
                  kKeystrokeGoalMs);
  if (reporter.ms.count(pairs[4].ours))
    std::printf("%s: %.2f ms from the window shown (goal < %.0f)\n", pairs[4].ours.c_str(),
                reporter.ms[pairs[4].ours], kUpdateStartGoalMs);
  std::printf("%d products; load %s\n", productCount, qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.floor];
    std::printf("%-24s %9.3f ms; %-46s %9.3f ms; ratio %6.2f\n", p.label.c_str(), o, p.floor.c_str(), f, o / f);
  }
  return benchExitCode();
}
