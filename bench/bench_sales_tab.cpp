// The sales tab at 1,000 and at 50,000 orders in a real database file, each beside its floor in
// the same run, the cases interleaved:
// - opened cold (a fresh container over the file, as after a restart: the sales state made, the
//   list's first page and the figures read, the first page painted), beside the same first page
//   read with plain SQL on the database worker and shown by a plain QListView;
// - a search typed in (its first page read in SQL and painted), beside the same read and paint;
// - a sale committed until the list shows it at 50,000 (`createOrder`, then the tab's frame with
//   the sale on top), beside the sale's own statements in plain SQL (one transaction: the
//   product's label read, the order, its line, the stock decrement and the queued write). A second
//   figure waits until the table's rows and the figures have been read again after the sale.
// Every case and floor checks its work: the rows it painted, a sale stored.
// The longest event-loop blocks, while the tab opens cold at 50,000 and while a sale reaches the
// list, are printed after the table.
//
//   QT_QPA_PLATFORM=offscreen bench_sales_tab
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

#include <SQLiteCpp/SQLiteCpp.h>

#include "bench_support.h"
#include "painted_rows.h"
#include "providers/sales_provider.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/sales_tab.h"
#include "services/connectivity_service.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace {

constexpr const char* kSearch = "halima";

// Lets the database worker finish what the last step set off. Not timed.
void settle(int ms = 300) {
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A shop of `count` orders (one every ten minutes back from now, a few names, every twentieth
// cancelled, every ninth on credit) and one product in stock, written with plain SQL in one
// transaction.
struct Shop {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  SalesTab* tab = nullptr;
  QString newestId;
  long sold = 0;

  explicit Shop(int count) {
    world.store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    world.store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
    world.store->setValue(QStringLiteral("user_id"), QStringLiteral("u-1"));
    world.store->setValue(QStringLiteral("active_branch"), QStringLiteral("{\"id\":\"b-1\",\"name\":\"Main\"}"));
    const qint64 now = world.clock->now().toSecsSinceEpoch();
    dbJob(world.db(), [&](DbJobContext& c) {
      const char* names[] = {"Neema Kweka", "Baraka Mushi", "Juma Said", "Halima Omari", "Asha Mwinyi"};
      SQLite::Transaction tx(c.db);
      SQLite::Statement order(c.db,
                              "INSERT INTO local_sale_orders (id, tenant_id, order_number, customer_name, sale_type, "
                              "status, subtotal, tax_amount, total_amount, payment_method, ordered_at, created_at, "
                              "updated_at, sync_status) VALUES (?, 't-1', ?, ?, ?, ?, ?, 0, ?, 'cash', ?, ?, ?, 0)");
      for (int i = 0; i < count; ++i) {
        const qint64 at = now - qint64(i) * 600;
        const double total = 1000.0 + (i % 97) * 12.5;
        order.reset();
        order.bind(1, "o-" + std::to_string(i));
        order.bind(2, "SO-" + std::to_string(100000 + i));
        order.bind(3, names[i % 5]);
        order.bind(4, i % 9 == 0 ? "credit" : "cash");
        order.bind(5, i % 20 == 0 ? "cancelled" : "completed");
        order.bind(6, total);
        order.bind(7, total);
        for (int col = 8; col <= 10; ++col) order.bind(col, static_cast<int64_t>(at));
        order.exec();
      }
      c.db.exec(
          "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, reorder_level, is_active, "
          "stock_quantity, is_dirty) VALUES ('p-1', 't-1', 'SKU-1', 'Sukari', 'kg', 1000, 5, 1, 100000000, 0)");
      tx.commit();
      return 0;
    });
    requireWork(orders() == count, "the shop's orders stored");
    newestId = QStringLiteral("o-0");
    showBenchWindow(window);
  }

  // A fresh container over the same file, its session signed in, its database open and the sync
  // engine stopped (a push to a server is no part of what is measured): the application after a
  // restart, before the sales tab is first shown.
  void restart() {
    delete tab;
    tab = nullptr;
    world.open();
    ProviderContainer& c = *world.container;
    c.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, std::make_shared<FakeConnectivityMonitor>());
    installScriptedSession(c).publish(scripted_session::owner());
    c.read(syncEngineProvider).dispose();
    dbJob(world.db(), [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); });
  }

  SalesNotifier& sales() { return world.container->read(salesProvider); }
  OrderListModel* model() const { return tab->orderModel(); }
  int painted() const { return paintedRows(*tab->findChild<QAbstractItemView*>(QStringLiteral("salesOrderList"))); }
  int orders() {
    return dbJob(world.db(),
                 [](DbJobContext& c) { return c.db.execAndGet("SELECT COUNT(*) FROM local_sale_orders").getInt(); });
  }
  // The tab shows the first page of `search`, the newest matching order on top.
  bool shows(const QString& search, const QString& topId) {
    const SalesState& s = sales().state();
    if (s.isLoading || s.searchQuery != search || model()->rowCount() < 2) return false;
    const SaleOrder& top = model()->orderAt(1);
    // A sale of ours or of the floor has no customer.
    return topId.isEmpty() ? top.customerName.value_or(QString()).contains(search, Qt::CaseInsensitive) : top.id == topId;
  }

  // Waits until the sale `made` by the task has been on top of the list. The rows read again after
  // the write may put a floor's sale (dated by the real clock) above it before the loop looks, so
  // the orders the list has had on top since the sale was handed over are kept as they come.
  void waitForTop(const bool& done, const QString& made) {
    QStringList tops;
    const QMetaObject::Connection seen =
        QObject::connect(model(), &QAbstractItemModel::rowsInserted, [&] {
          if (model()->rowCount() >= 2 && model()->kindAt(1) == OrderListModel::Kind::order)
            tops << model()->orderAt(1).id;
        });
    spinUntil([&] { return done && (made.isEmpty() || tops.contains(made) || shows({}, made)); });
    QObject::disconnect(seen);
  }

  // The newest order in the list's own order. The sales of the floor are dated by the real clock
  // and ours by the world's still one, and sales within one second go by id: the sale just made
  // is not always the list's top row once its rows have been read again.
  QString newestInList() {
    return QString::fromStdString(dbJob(world.db(), [](DbJobContext& c) {
      return c.db
          .execAndGet("SELECT id FROM local_sale_orders ORDER BY COALESCE(created_at, ordered_at) DESC, id DESC "
                      "LIMIT 1")
          .getString();
    }));
  }

  void open() {
    tab = new SalesTab(*world.container);
    window.layout()->addWidget(tab);
    tab->show();
    // The newest row may be one of the floor's sales, dated by the real clock.
    spinUntil([this] { return !sales().state().isLoading && model()->rowCount() >= 2; });
    window.repaint();
  }

  void search(const QString& text) {
    sales().setSearchQuery(text);
    spinUntil([&] { return shows(text, text.isEmpty() ? newestId : QString()); });
    window.repaint();
  }

  OrderedJsonObject nextSale() {
    const QJsonArray items{QJsonObject{{"product_id", "p-1"}, {"quantity", 1.0}, {"unit_price", 1000.0 + (sold++ % 50)}}};
    return OrderedJsonObject{{"sale_type", "cash"}, {"payment_method", "cash"}, {"items", items}};
  }
};

LazyFixture<Shop> smallShop, largeShop;
Shop& shop(int count) { return (count > 1000 ? largeShop : smallShop).get(count); }

Shop& openShop(int count) {
  Shop& s = shop(count);
  if (!s.tab) {
    s.restart();
    s.open();
  }
  return s;
}

// The floor: the same first page read with plain SQL on the database worker, shown by a plain
// list view. It reads less than the tab, knowingly: the tab's figures (today's sales, the counts
// of its chips) come with its first page, the floor reads the page alone.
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
  // Reads and paints the page; answers the rows it painted.
  int show(AppDatabase& db, const QString& search) {
    const QStringList names = dbJob(db, [search](DbJobContext& c) {
      SQLite::Statement select(
          c.db, search.isEmpty()
                    ? "SELECT * FROM local_sale_orders ORDER BY COALESCE(created_at, ordered_at) DESC, "
                      "id DESC LIMIT 101"
                    : "SELECT * FROM local_sale_orders WHERE instr(lower(COALESCE(customer_name, '')), "
                      "lower(?1)) > 0 OR instr(lower(id), lower(?1)) > 0 OR instr(lower(status), lower(?1)) > 0 "
                      "ORDER BY COALESCE(created_at, ordered_at) DESC, id DESC LIMIT 101");
      if (!search.isEmpty()) select.bind(1, search.toStdString());
      // Every column read, as the tab's rows hold them; the customers' names painted.
      QStringList out;
      while (select.executeStep()) {
        for (int i = 0; i < select.getColumnCount(); ++i) {
          const std::string value = select.getColumn(i).getString();
          benchmark::DoNotOptimize(value);
        }
        out << QString::fromStdString(select.getColumn("customer_name").getString());
      }
      return out;
    });
    model.setStringList(names);
    window.repaint();
    return names.size() == 101 ? paintedRows(*view) : 0;
  }
};

LazyFixture<Floor> floors;
Floor& floorStage() { return floors.get(); }

void tabOpen(benchmark::State& state, int count) {
  Shop& s = shop(count);
  for (auto _ : state) {
    state.PauseTiming();
    s.restart();
    state.ResumeTiming();
    s.open();
    if (!requireWork(state, s.painted() >= 5, "the tab paints its first rows")) return;
  }
}

void floorOpen(benchmark::State& state, int count) {
  Shop& s = shop(count);
  for (auto _ : state)
    if (!requireWork(state, floorStage().show(s.world.db(), {}) >= 5, "the floor paints a full page's first rows"))
      return;
}

void tabSearch(benchmark::State& state, int count) {
  Shop& s = openShop(count);
  for (auto _ : state) {
    state.PauseTiming();
    s.search({});
    state.ResumeTiming();
    s.search(QString::fromLatin1(kSearch));
    if (!requireWork(state, s.painted() >= 5, "the tab paints the search's rows")) return;
  }
  s.search({});
}

void floorSearch(benchmark::State& state, int count) {
  Shop& s = shop(count);
  for (auto _ : state)
    if (!requireWork(state, floorStage().show(s.world.db(), QString::fromLatin1(kSearch)) >= 5,
                     "the floor paints a full page of the search's rows"))
      return;
}

// Records one sale and says so through the flags, which outlive the task: the caller spins until
// `done` and only then lets the task go, so nothing here refers to a frame that has returned.
QCoro::Task<void> record(SalesNotifier* sales, OrderedJsonObject request, QString* made, bool* done) {
  try {
    auto recording = sales->createOrder(std::move(request));
    const SaleOrder order = co_await std::move(recording);
    *made = order.id;
  } catch (...) {
    made->clear();
  }
  *done = true;
}

// From the sale handed to the notifier until the tab's frame shows it on top; with `settled`,
// until the table's rows and the figures have been read again after it too.
void saleToList(benchmark::State& state, bool settled) {
  Shop& s = openShop(50000);
  SalesNotifier& sales = s.sales();
  settle();
  for (auto _ : state) {
    state.PauseTiming();
    OrderedJsonObject request = s.nextSale();
    const double todayBefore = sales.state().counters.todaySalesAmount;
    state.ResumeTiming();
    bool done = false;
    QString made;
    QCoro::Task<void> task = record(&sales, std::move(request), &made, &done);
    s.waitForTop(done, made);
    if (!requireWork(state, !made.isEmpty(), "the sale recorded")) return;
    if (settled) spinUntil([&] { return sales.state().counters.todaySalesAmount != todayBefore; });
    s.window.repaint();
    state.PauseTiming();
    settle();
    s.newestId = s.newestInList();
    const bool painted = s.painted() >= 5;
    state.ResumeTiming();
    if (!requireWork(state, painted, "the tab paints its rows with the sale")) return;
  }
}

// The sale's own statements in plain SQL, one transaction on the same worker and file. Each one
// starts after the same untimed settle as each sale of ours: run back to back, the same commit
// (the same pages written, the same four syncs) took half the time, with caches and the disk kept
// warm by the sale before it, which no sale at a till has.
void floorSale(benchmark::State& state) {
  Shop& s = openShop(50000);
  static long n = 0;  // across the repetitions
  settle();
  for (auto _ : state) {
    state.PauseTiming();
    settle();
    state.ResumeTiming();
    const std::string id = "floor-" + std::to_string(n++);
    const int written = dbJob(s.world.db(), [&](DbJobContext& c) {
      SQLite::Transaction tx(c.db);
      SQLite::Statement label(c.db, "SELECT name, unit FROM local_products WHERE id = 'p-1'");
      if (!label.executeStep()) return 0;
      SQLite::Statement order(c.db,
                              "INSERT INTO local_sale_orders (id, tenant_id, order_number, sale_type, "
                              "status, subtotal, tax_amount, total_amount, payment_method, ordered_at, created_at, "
                              "updated_at, sync_status) VALUES (?, 't-1', NULL, 'cash', 'completed', 1000, 0, "
                              "1000, 'cash', strftime('%s'), strftime('%s'), strftime('%s'), 1)");
      order.bind(1, id);
      int rows = order.exec();
      SQLite::Statement line(c.db,
                             "INSERT INTO local_sale_order_items (id, sale_order_id, product_id, product_name, "
                             "product_unit, quantity, unit_price, discount, line_total) VALUES (?, ?, 'p-1', ?, ?, 1, "
                             "1000, 0, 1000)");
      line.bind(1, id + "-1");
      line.bind(2, id);
      line.bind(3, label.getColumn(0).getString());
      line.bind(4, label.getColumn(1).getString());
      rows += line.exec();
      rows += c.db.exec(
          "UPDATE local_products SET stock_quantity = MAX(0.0, ROUND(stock_quantity - 1, 6)) + 0.0 WHERE id = 'p-1'");
      SQLite::Statement queued(c.db,
                               "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, "
                               "http_method, endpoint, payload_json, attempt_count, status, created_at, next_retry_at) "
                               "VALUES (?, 'b-1', 'sale_order', ?, 'POST', '/sales/orders', '{}', 0, 0, "
                               "strftime('%s'), strftime('%s'))");
      queued.bind(1, id + "-op");
      queued.bind(2, id);
      rows += queued.exec();
      tx.commit();
      return rows;
    });
    if (!requireWork(state, written == 4, "the sale's four writes done")) return;
  }
  // Plain SQL tells no watcher: the open tab learns of the floor's sales here, untimed, as of any
  // write of ours, and reads its rows again. Without this the list kept the rows from before, and
  // a search cleared afterwards waited for the newest row (a floor's sale) without end.
  dbJob(s.world.db(), [](DbJobContext& c) {
    c.markChanged("local_sale_orders");
    return 0;
  });
  settle();
  // The floor's sales are now the list's newest rows: a search cleared afterwards waits for the
  // newest row in the list's own order.
  s.newestId = s.newestInList();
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
  std::vector<Pair> pairs;
  auto add = [](const std::string& name, auto fn, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  for (int count : {1000, 50000}) {
    const std::string n = std::to_string(count);
    pairs.push_back({"open, " + n, "tab: open cold to first page painted, " + n, "plain: page read and painted, " + n});
    add(pairs.back().ours, tabOpen, count);
    add(pairs.back().floor, floorOpen, count);
    pairs.push_back({"search, " + n, "tab: search to its page painted, " + n, "plain: search read and painted, " + n});
    add(pairs.back().ours, tabSearch, count);
    add(pairs.back().floor, floorSearch, count);
  }
  // A fixed number of sales: each is followed by an untimed pause for the worker to go quiet.
  auto addSale = [](const std::string& name, auto fn, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
  };
  pairs.push_back({"sale -> list, 50000", "tab: sale to the list showing it, 50000", "plain: the sale's statements, 50000"});
  addSale(pairs.back().ours, saleToList, false);
  addSale(pairs.back().floor, floorSale);
  pairs.push_back({"sale -> settled, 50000", "tab: sale to rows and figures read again, 50000",
                   "plain: the sale's statements, 50000"});
  addSale(pairs.back().ours, saleToList, true);
  shop(1000);
  shop(50000);
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The longest blocks of the event loop at 50,000: the tab opened cold, then a sale reaching it.
  Shop& large = shop(50000);
  large.restart();
  {
    EventLoopProbe probe;
    settle(200);
    const double idle = probe.longestMs();
    QElapsedTimer firstFrame;
    firstFrame.start();
    large.open();
    const double opened = double(firstFrame.nsecsElapsed()) / 1e6;
    settle(300);
    std::printf("\nopening the tab cold at 50,000: first frame %.2f ms, longest block %.2f ms (idle before: %.2f ms; "
                "targets < 100 and < 16)\n",
                opened, probe.longestMs(), idle);
  }
  {
    EventLoopProbe probe;
    bool done = false;
    QString made;
    QCoro::Task<void> task = record(&large.sales(), large.nextSale(), &made, &done);
    large.waitForTop(done, made);
    large.window.repaint();
    settle(300);
    std::printf("a sale reaching the list at 50,000: longest block %.2f ms (target < 16)\n", probe.longestMs());
  }
  floors.reset();  // widgets go before the application
  smallShop.reset();
  largeShop.reset();
  std::printf("load %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.floor);
  return benchExitCode();
}
