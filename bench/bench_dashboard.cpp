// Home's figures at a busy shop's size, each case beside a plain floor doing the same work: the
// same statements through the sqlite3 API, prepared once, run as one job on the database worker
// (the thread the app reads on), with the same rounding.
//
// (a) The dashboard's local refresh over 1,000, 10,000 and 50,000 orders (one a minute, one
//     product per five orders, 20,000 expenses): time to the published figures on the UI thread.
// (b) A sale's refresh at 100,000 products (the shop of bench/fill-shop: 50,000 orders,
//     20,000 customers): each round sells one product (the sale's stock statement, untimed),
//     then the refresh is timed by the worker thread's CPU time, the worker time a sale's
//     refresh holds every read queued behind it. Goal: under 5 ms.
// Worker time, the UI thread's and the wall time of every case are printed after the table.
// "burst" records 100 sales back to back while the home figures are watched: local refreshes
// started, and the time from the last sale's commit to its figures.
//
//   bench_dashboard [google benchmark flags]
//   bench_dashboard burst [orders]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/daos/inventory_dao.h"
#include "database/query.h"
#include "database/stock_value_total.h"
#include "providers/dashboard_provider.h"
#include "repositories/database_providers.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "utils/formatters.h"

namespace {

// The shop: `orders` orders one a minute back from now (every 20th cancelled), one product per
// five orders (every 7th at or below its reorder level, every 11th expiring), 20,000 expenses
// one every 30 minutes back from now.
void fill(AppDatabase& db, int orders, const QDateTime& now) {
  const qint64 nowSecs = now.toSecsSinceEpoch();
  auto body = [orders, nowSecs](DbJobContext& c) {
    c.transaction([&] {
      auto& order = c.prepare(
          "INSERT INTO local_sale_orders (id, tenant_id, customer_id, customer_name, order_number, sale_type, status, "
          "subtotal, tax_amount, total_amount, payment_method, ordered_at, created_at, updated_at, sync_status) "
          "VALUES (?, 't-1', ?, ?, ?, 'cash', ?, ?, 0, ?, 'cash', ?, ?, ?, 0)");
      for (int i = 0; i < orders; ++i) {
        const qint64 at = nowSecs - qint64(i) * 60;
        const double total = 1000.0 + (i % 97) * 12.5;
        order.bind(1, "o-" + std::to_string(i));
        order.bind(2, "c-" + std::to_string(i % 500));
        order.bind(3, "Customer " + std::to_string(i % 500));
        order.bind(4, "ORD-" + std::to_string(i));
        order.bind(5, i % 20 == 0 ? "cancelled" : "completed");
        order.bind(6, total);
        order.bind(7, total);
        order.bind(8, static_cast<int64_t>(at));
        order.bind(9, static_cast<int64_t>(at));
        order.bind(10, static_cast<int64_t>(at));
        order.exec();
        order.reset();
      }
      auto& product = c.prepare(
          "INSERT INTO local_products (id, tenant_id, sku, name, unit, cost_price, selling_price, reorder_level, "
          "is_active, stock_quantity, updated_at, is_dirty, expiry_date) VALUES (?, 't-1', ?, ?, 'pcs', ?, ?, 5, 1, ?, "
          "?, "
          "0, ?)");
      for (int i = 0; i < orders / 5; ++i) {
        product.bind(1, "p-" + std::to_string(i));
        product.bind(2, "SKU-" + std::to_string(i));
        product.bind(3, "Product " + std::to_string(i));
        product.bind(4, 800.0 + i % 300);
        product.bind(5, 1000.0 + i % 300);
        product.bind(6, i % 7 == 0 ? 3.0 : 40.0 + i % 50);
        product.bind(7, static_cast<int64_t>(nowSecs));
        if (i % 11 == 0)
          product.bind(8, static_cast<int64_t>(nowSecs + qint64(i % 60) * 86400));
        else
          product.bind(8);
        product.exec();
        product.reset();
      }
      auto& expense = c.prepare(
          "INSERT INTO local_expenses (id, tenant_id, description, amount, incurred_at, updated_at, sync_status) "
          "VALUES (?, 't-1', 'Umeme', ?, ?, ?, 0)");
      for (int i = 0; i < 20000; ++i) {
        const qint64 at = nowSecs - qint64(i) * 1800;
        expense.bind(1, "e-" + std::to_string(i));
        expense.bind(2, 100.0 + i % 50);
        expense.bind(3, static_cast<int64_t>(at));
        expense.bind(4, static_cast<int64_t>(at));
        expense.exec();
        expense.reset();
      }
      c.markChanged("local_sale_orders");
    });
  };
  dbJob(db, body);
}


double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The CPU time of the database worker's thread, read from the UI thread.
class WorkerClock {
 public:
  explicit WorkerClock(AppDatabase& db)
      : id_(dbJob(db, [](DbJobContext&) {
          clockid_t id{};
          pthread_getcpuclockid(pthread_self(), &id);
          return id;
        })) {}
  double ms() const {
    timespec t{};
    clock_gettime(id_, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }

 private:
  clockid_t id_;
};

// Each case's samples, in milliseconds, for the summary after Google Benchmark's table.
struct Samples {
  std::vector<double> wall, worker, ui;
};
std::map<std::string, Samples>& samples() {
  static std::map<std::string, Samples> all;
  return all;
}

// The home figures as plain statements give them.
struct PlainFigures {
  double sales = 0, expenses = 0, stock = 0;
  int count = 0, low = 0, expiring = 0, recent = 0;
};

// The statements of the refresh through the sqlite3 API on the worker's connection, prepared
// once: today's sales, the newest orders (dated, then undated) read whole, the two stock counts,
// the kept stock value with the lines noted since (folded past the app's limit), and today's
// expenses. Sums are rounded to the cent as the app rounds them, once each.
class PlainRefresh {
 public:
  explicit PlainRefresh(AppDatabase& db) : db_(db) {
    dbJob(db_, [this](DbJobContext& c) {
      const std::string sql[] = {
          "SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM local_sale_orders WHERE COALESCE(ordered_at, "
          "created_at) BETWEEN ?1 AND ?2 AND lower(status) <> 'cancelled'",
          "SELECT * FROM local_sale_orders WHERE created_at IS NOT NULL ORDER BY created_at DESC, id DESC LIMIT 5",
          "SELECT * FROM local_sale_orders WHERE created_at IS NULL ORDER BY ordered_at DESC LIMIT 5",
          "SELECT (SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND stock_quantity > 0 AND "
          "stock_quantity <= reorder_level), (SELECT COUNT(*) FROM local_products WHERE is_active = 1 AND "
          "stock_quantity > 0 AND expiry_date IS NOT NULL AND expiry_date < ?3)",
          "SELECT (SELECT cents FROM local_stock_value WHERE id = 1), COUNT(*), COALESCE(SUM(sign * CAST(ROUND("
          "round_money(COALESCE(stock_quantity, 0) * COALESCE(cost_price, 0)) * 100) AS INTEGER)), 0) FROM "
          "local_stock_value_lines",
          "SELECT COALESCE(SUM(amount), 0) FROM local_expenses WHERE incurred_at BETWEEN ?1 AND ?2"};
      for (const std::string& text : sql) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v2(c.db.getHandle(), text.c_str(), -1, &s, nullptr);
        requireWork(rc == SQLITE_OK,
                    std::string("the floor's statement prepared: ") + sqlite3_errmsg(c.db.getHandle()));
        st_.push_back(s);
      }
    });
  }
  ~PlainRefresh() {
    dbJob(db_, [this](DbJobContext&) {
      for (sqlite3_stmt* s : st_) sqlite3_finalize(s);
    });
  }

  PlainFigures run(qint64 dayStart, qint64 dayEnd, qint64 expiringBefore) {
    return dbJob(db_, [&](DbJobContext& c) {
      PlainFigures f;
      const qint64 values[] = {dayStart, dayEnd, expiringBefore};
      for (sqlite3_stmt* s : st_)  // ?1, ?2 and ?3 are bound by their number
        for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) sqlite3_bind_int64(s, i, values[i - 1]);
      step(st_[0], [&](sqlite3_stmt* s) {
        f.sales = roundMoney(sqlite3_column_double(s, 0));
        f.count = sqlite3_column_int(s, 1);
      });
      for (int k : {1, 2})
        step(st_[k], [&](sqlite3_stmt* s) {
          ++f.recent;
          for (int col = 0; col < sqlite3_column_count(s); ++col) sqlite3_column_text(s, col);
        });
      step(st_[3], [&](sqlite3_stmt* s) {
        f.low = sqlite3_column_int(s, 0);
        f.expiring = sqlite3_column_int(s, 1);
      });
      qint64 cents = 0;
      int lines = 0;
      step(st_[4], [&](sqlite3_stmt* s) {
        cents = sqlite3_column_int64(s, 0) + sqlite3_column_int64(s, 2);
        lines = sqlite3_column_int(s, 1);
      });
      f.stock = roundMoney(double(cents) / 100.0);
      // Past as many noted lines as the app keeps apart, they are folded into the total, as the app does.
      if (lines > StockValueTotal::foldAfter) {
        sqlite3* db = c.db.getHandle();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* fold = nullptr;
        sqlite3_prepare_v2(db, "UPDATE local_stock_value SET cents = ? WHERE id = 1", -1, &fold, nullptr);
        sqlite3_bind_int64(fold, 1, cents);
        sqlite3_step(fold);
        sqlite3_finalize(fold);
        sqlite3_exec(db, "DELETE FROM local_stock_value_lines", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
      step(st_[5], [&](sqlite3_stmt* s) { f.expenses = roundMoney(sqlite3_column_double(s, 0)); });
      return f;
    });
  }

 private:
  template <class Row>
  static void step(sqlite3_stmt* st, Row row) {
    while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_reset(st);
  }

  AppDatabase& db_;
  std::vector<sqlite3_stmt*> st_;
};

// A filled shop with its dashboard, warm (statements prepared, pages cached, noted lines folded).
struct Shop {
  AppWorld world;
  QDateTime now = world.clock->now();
  DayBounds today = DayBounds::of(now);
  qint64 expiringBefore = QDateTime(today.start.date().addDays(31), QTime(0, 0)).toSecsSinceEpoch();
  int products = 0;
  std::unique_ptr<WorkerClock> worker;
  std::unique_ptr<PlainRefresh> plain;
  DashboardNotifier* dashboard = nullptr;
  QString productPrefix = QStringLiteral("p-");
  int sold = 0;

  // `orders` orders filled in process; 0: the shop of bench/fill-shop.
  explicit Shop(int orders) {
    AppDatabase& db = world.db();
    if (orders > 0) {
      fill(db, orders, now);
    } else {
      dbJob(db, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM sync_meta"); });
      QProcess filler;
      filler.setProcessChannelMode(QProcess::ForwardedChannels);
      filler.start(QStringLiteral(ZORVEK_BENCH_SOURCE_DIR "/fill-shop"), {world.path, QStringLiteral("t-1")});
      requireWork(filler.waitForFinished(600000) && filler.exitCode() == 0, "bench/fill-shop filled the shop");
      productPrefix = QStringLiteral("fill-p-");
    }
    products = int(dbJob(db, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM local_products"); }));
    const int filled = qEnvironmentVariableIsSet("PRODUCTS") ? qEnvironmentVariableIntValue("PRODUCTS") : 100000;
    requireWork(products == (orders > 0 ? orders / 5 : filled), "the shop's products stored");
    worker = std::make_unique<WorkerClock>(db);
    plain = std::make_unique<PlainRefresh>(db);
    dashboard = &world.container->read(dashboardProvider);
    awaitTask(dashboard->refreshFromLocal());
    plainRound();
  }
  ~Shop() { plain.reset(); }

  PlainFigures plainRound() { return plain->run(today.start.toSecsSinceEpoch(), today.end.toSecsSinceEpoch(), expiringBefore); }

  // One product sold by the statement a sale runs on its stock, in its own transaction; answers
  // whether it found the product.
  bool sellOne() {
    const QString id = productPrefix + QString::number((sold++ * 7919) % std::max(1, products));
    return dbJob(world.db(), [id](DbJobContext& c) {
      int found = 0;
      c.transaction([&] {
        InventoryDao::decrementStockIn(c, id, 1.0);
        found = c.db.getChanges();
      });
      return found == 1;
    });
  }
};

// The cases' fixtures, made on first use.
std::map<int, LazyFixture<Shop>>& shops() {
  static std::map<int, LazyFixture<Shop>> all;
  return all;
}
Shop& shop(int orders) { return shops()[orders].get(orders); }

// Times one round: wall time on the UI thread, and the CPU time of the worker and of the UI thread.
template <class F>
void timed(benchmark::State& state, const std::string& name, Shop& s, F body, bool workerTime) {
  QElapsedTimer wall;
  const double worker0 = s.worker->ms(), ui0 = threadCpuMs();
  wall.start();
  body();
  const double wallMs = double(wall.nsecsElapsed()) / 1e6;
  const double workerMs = s.worker->ms() - worker0, uiMs = threadCpuMs() - ui0;
  Samples& mine = samples()[name];
  mine.wall.push_back(wallMs);
  mine.worker.push_back(workerMs);
  mine.ui.push_back(uiMs);
  if (workerTime) state.SetIterationTime(workerMs / 1e3);
}

// The published figures, read from the shop's tables: the five newest orders and a stock value.
bool published(const DashboardState& d) {
  return d.hasLoaded && !d.errorMessage && d.recentOrders.size() == 5 && d.totalStockValue > 0;
}
bool plainRead(const PlainFigures& f) { return f.recent == 5 && f.stock > 0; }

// Whether the floor's figures are ours.
bool sameFigures(const DashboardState& d, const PlainFigures& f) {
  return d.todayOrderCount == f.count && d.todaySalesTotal == f.sales && d.todayExpensesTotal == f.expenses &&
         d.totalStockValue == f.stock && d.lowStockCount == f.low && d.expiringCount == f.expiring &&
         d.recentOrders.size() == std::min(5, f.recent);
}

void refresh(benchmark::State& state, int orders, std::string name) {
  Shop& s = shop(orders);
  for (auto _ : state) {
    timed(state, name, s, [&] { awaitTask(s.dashboard->refreshFromLocal()); }, false);
    if (!requireWork(state, published(s.dashboard->state()), "the figures published")) return;
  }
  requireWork(state, sameFigures(s.dashboard->state(), s.plainRound()), "the floor's figures equal ours");
}
void refreshFloor(benchmark::State& state, int orders, std::string name) {
  Shop& s = shop(orders);
  PlainFigures f;
  for (auto _ : state) {
    timed(state, name, s, [&] { f = s.plainRound(); }, false);
    if (!requireWork(state, plainRead(f), "the floor's figures read")) return;
  }
}

void saleRefresh(benchmark::State& state, std::string name) {
  Shop& s = shop(0);
  for (auto _ : state) {
    if (!requireWork(state, s.sellOne(), "a product sold")) return;
    timed(state, name, s, [&] { awaitTask(s.dashboard->refreshFromLocal()); }, true);
    if (!requireWork(state, published(s.dashboard->state()), "the figures published")) return;
  }
  requireWork(state, sameFigures(s.dashboard->state(), s.plainRound()), "the floor's figures equal ours");
}
void saleRefreshFloor(benchmark::State& state, std::string name) {
  Shop& s = shop(0);
  PlainFigures f;
  for (auto _ : state) {
    if (!requireWork(state, s.sellOne(), "a product sold")) return;
    timed(state, name, s, [&] { f = s.plainRound(); }, true);
    if (!requireWork(state, plainRead(f), "the floor's figures read")) return;
  }
}

// Ours beside the floor's figures, and the counts' query plan.
void printFigures(int orders) {
  if (!shops().count(orders)) return;
  Shop& s = shop(orders);
  awaitTask(s.dashboard->refreshFromLocal());
  const DashboardState d = s.dashboard->state();
  const PlainFigures f = s.plainRound();
  const bool same = sameFigures(d, f);
  requireWork(same, "the floor's figures equal ours");
  std::printf(
      "%s, %d products: today %d orders %.2f, expenses %.2f, stock %.2f, low %d, expiring %d; the floor's %s\n",
      orders ? qPrintable(QStringLiteral("%1 orders").arg(orders)) : "the fill-shop shop", s.products, d.todayOrderCount,
      d.todaySalesTotal, d.todayExpensesTotal, d.totalStockValue, d.lowStockCount, d.expiringCount,
      same ? "are the same" : qPrintable(QStringLiteral("DIFFER: %1 orders %2, expenses %3, stock %4, low %5, expiring %6")
                                             .arg(f.count)
                                             .arg(f.sales, 0, 'f', 2)
                                             .arg(f.expenses, 0, 'f', 2)
                                             .arg(f.stock, 0, 'f', 2)
                                             .arg(f.low)
                                             .arg(f.expiring)));
}

void printCountsPlan() {
  if (!shops().count(0)) return;
  const QString plan = dbJob(shop(0).world.db(), [](DbJobContext& c) {
    SQLite::Statement explain(c.db, "EXPLAIN QUERY PLAN " + InventoryDao::attentionCountsSql());
    QStringList steps;
    while (explain.executeStep()) steps << QString::fromStdString(explain.getColumn(3).getString());
    return steps.join(QStringLiteral(" / "));
  });
  std::printf("plan of the stock counts: %s\n", qPrintable(plan));
}

QCoro::Task<void> recordSale(AppDatabase& db, SyncDao& queue, int n, QDateTime at) {
  auto write = [n, at](DbJobContext& c) {
    c.transaction([&] {
      const QString id = QStringLiteral("burst-%1").arg(n);
      query::insert(c, LocalSaleOrdersCompanion{.id = id,
                                                .tenantId = QStringLiteral("t-1"),
                                                .status = QStringLiteral("completed"),
                                                .subtotal = 1000.0,
                                                .taxAmount = 0.0,
                                                .totalAmount = 1000.0,
                                                .orderedAt = std::optional<QDateTime>(at),
                                                .createdAt = std::optional<QDateTime>(at),
                                                .syncStatus = qint64(1)});
      query::insert(c, LocalSaleOrderItemsCompanion{.id = id + QStringLiteral("-1"),
                                                    .saleOrderId = id,
                                                    .productId = std::optional<QString>(QStringLiteral("p-1")),
                                                    .quantity = 1.0,
                                                    .unitPrice = 1000.0,
                                                    .discount = 0.0,
                                                    .lineTotal = 1000.0});
    });
  };
  co_await db.run(std::move(write));
  const SyncQueueCompanion row{.operationId = QStringLiteral("op-burst-%1").arg(n),
                               .entityType = QStringLiteral("sale_order"),
                               .entityLocalId = QStringLiteral("burst-%1").arg(n),
                               .httpMethod = QStringLiteral("POST"),
                               .endpoint = QStringLiteral("/sales/orders"),
                               .payloadJson = QStringLiteral("{}"),
                               .createdAt = at,
                               .nextRetryAt = at};
  auto enqueue = queue.enqueue(row);
  co_await std::move(enqueue);
}

// One sale after the other (each awaited), or all started at once (as an import or several tills
// writing through one worker would).
QCoro::Task<void> burstOfSales(AppDatabase& db, SyncDao& queue, int count, QDateTime at, bool together) {
  try {
    std::vector<QCoro::Task<void>> started;
    for (int n = 0; n < count; ++n) {
      auto sale = recordSale(db, queue, n, at);
      if (together)
        started.push_back(std::move(sale));
      else
        co_await std::move(sale);
    }
    for (auto& sale : started) co_await std::move(sale);
  } catch (const std::exception& e) {
    // Caught here: waitFor would never return on a throw.
    requireWork(false, std::string("the burst's sales recorded: ") + e.what());
  }
}

void burst(int orders, bool together) {
  AppWorld world;
  const QDateTime now = world.clock->now();
  AppDatabase& db = world.db();
  fill(db, orders, now);
  DashboardNotifier& dashboard = world.container->read(dashboardProvider);
  // The connectivity service's first check may start a load of its own: let it settle.
  QElapsedTimer warm;
  warm.start();
  while (warm.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  awaitTask(dashboard.refreshFromLocal());
  const int before = dashboard.state().todayOrderCount;

  int started = 0;
  QObject::connect(&dashboard, &NotifierBase::changed, &dashboard, [&] {
    if (dashboard.state().isLoading) ++started;
  });
  QElapsedTimer clock;
  double publishedAt = -1, lastCommitAt = -1;
  QObject::connect(&dashboard, &NotifierBase::changed, &dashboard, [&] {
    const DashboardState& s = dashboard.state();
    if (publishedAt < 0 && !s.isLoading && s.todayOrderCount == before + 100)
      publishedAt = double(clock.nsecsElapsed()) / 1e6;
  });
  clock.start();
  QCoro::waitFor(burstOfSales(db, world.db().syncDao(), 100, now, together));
  lastCommitAt = double(clock.nsecsElapsed()) / 1e6;
  const double writesMs = lastCommitAt;
  while (publishedAt < 0 && clock.elapsed() < 300000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Let every refresh still queued run, so the count is the burst's whole.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  requireWork(publishedAt >= 0,
              QStringLiteral("the figures showing the 100 sales (%1 orders today, %2 before, loading %3)")
                  .arg(dashboard.state().todayOrderCount)
                  .arg(before)
                  .arg(int(dashboard.state().isLoading))
                  .toStdString());
  const double publishedAfterMs = publishedAt - lastCommitAt;
  std::printf(
      "burst of 100 sales (%s) over %d orders: %d local refresh(es) started, 100 sales written in %.1f ms, "
      "figures published %.1f ms after the last commit; load %s\n",
      together ? "started together" : "one after the other", orders, started, writesMs, publishedAfterMs,
      qPrintable(loadAverage()));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "ZorvekSync.info=false");
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  if (argc > 1 && std::string(argv[1]) == "burst") {
    const int orders = argc > 2 ? std::atoi(argv[2]) : 10000;
    burst(orders, false);
    burst(orders, true);
    return benchExitCode();
  }
  initializeInterleaved(argc, argv, 5);
  struct Case {
    std::string ours, floor, label;
  };
  std::vector<Case> cases;
  for (int orders : {1000, 10000, 50000}) {
    const std::string n = QString::number(orders).toStdString();
    cases.push_back({"dashboard: local refresh, " + n + " orders", "plain SQL: the same figures, " + n + " orders",
                     "refresh, " + n + " orders (wall)"});
    benchmark::RegisterBenchmark(cases.back().ours.c_str(), refresh, orders, cases.back().ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(cases.back().floor.c_str(), refreshFloor, orders, cases.back().floor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  cases.push_back({"dashboard: a sale's refresh, 100,000 products", "plain SQL: a sale's refresh, 100,000 products",
                   "sale's refresh, 100,000 products (worker)"});
  benchmark::RegisterBenchmark(cases.back().ours.c_str(), saleRefresh, cases.back().ours)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark(cases.back().floor.c_str(), saleRefreshFloor, cases.back().floor)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n");
  for (int orders : {1000, 10000, 50000, 0}) printFigures(orders);
  printCountsPlan();
  std::printf("\nmedians of every round (ms): wall / worker CPU / UI CPU; load %s\n", qPrintable(loadAverage()));
  for (const auto& [name, s] : samples())
    std::printf("  %-52s %8.3f / %8.3f / %8.3f\n", name.c_str(), median(s.wall), median(s.worker), median(s.ui));
  std::printf("\n");
  for (const Case& c : cases) reporter.printRatio(c.label, c.ours, c.floor);
  const std::string sale = "dashboard: a sale's refresh, 100,000 products";
  if (reporter.ms.count(sale))
    std::printf("a sale's refresh at 100,000 products, worker time %.3f ms: goal < 5 ms %s\n", reporter.ms[sale],
                reporter.ms[sale] < 5.0 ? "held" : "MISSED");
  for (auto& [orders, fixture] : shops()) fixture.reset();
  return benchExitCode();
}
