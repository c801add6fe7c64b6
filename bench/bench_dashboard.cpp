// Figures of the home tab at a busy shop's size: the dashboard's local refresh over 1,000,
// 10,000 and 50,000 orders (one a minute, one product per five orders, 20,000 expenses) beside
// plain sqlite3 statements computing the same figures on the same file, and the UI thread's CPU
// time within the refresh. "burst" records 100 sales back to back while the home figures are
// watched: local refreshes started, and the time from the last sale's commit to its figures.
//
//   bench_dashboard [sizes...] [burst]      e.g. bench_dashboard 1000 10000 50000 burst
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/query.h"
#include "providers/dashboard_provider.h"
#include "repositories/database_providers.h"
#include "support/app_world.h"
#include "utils/formatters.h"

namespace {

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
  QCoro::waitFor(job(db, body));
}

struct PlainFigures {
  double sales = 0, expenses = 0, stock = 0;
  int count = 0, low = 0, expiring = 0, recent = 0;
};

double step(sqlite3_stmt* st, auto&& row) {
  while (sqlite3_step(st) == SQLITE_ROW) row(st);
  sqlite3_reset(st);
  return 0;
}

// The floor: the plain statements that give the home figures, on their own connection (the
// products low on stock and expiring are counted, as the home shows their numbers).
PlainFigures plainFigures(sqlite3* db, qint64 dayStart, qint64 dayEnd, qint64 expiryCutoff) {
  static const char* const sql[] = {
      "SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM local_sale_orders WHERE lower(status) <> 'cancelled' AND "
      "COALESCE(ordered_at, created_at) BETWEEN ?1 AND ?2",
      "SELECT * FROM local_sale_orders ORDER BY created_at DESC LIMIT 5",
      "SELECT COALESCE(SUM(ROUND(stock_quantity, 6) > 0 AND ROUND(stock_quantity, 6) <= reorder_level), 0), "
      "COALESCE(SUM(ROUND(stock_quantity, 6) > 0 AND expiry_date < ?3), 0) FROM local_products WHERE is_active = 1",
      "SELECT COALESCE(SUM(ROUND(stock_quantity * cost_price, 2)), 0) FROM local_products WHERE is_active = 1",
      "SELECT COALESCE(SUM(amount), 0) FROM local_expenses WHERE incurred_at BETWEEN ?1 AND ?2"};
  PlainFigures f;
  std::vector<sqlite3_stmt*> st;
  for (const char* text : sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, text, -1, &s, nullptr);
    const qint64 values[] = {dayStart, dayEnd, expiryCutoff};
    for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) sqlite3_bind_int64(s, i, values[i - 1]);
    st.push_back(s);
  }
  step(st[0], [&](sqlite3_stmt* s) {
    f.sales = sqlite3_column_double(s, 0);
    f.count = sqlite3_column_int(s, 1);
  });
  step(st[1], [&](sqlite3_stmt* s) {
    ++f.recent;
    for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_text(s, c);
  });
  step(st[2], [&](sqlite3_stmt* s) {
    f.low = sqlite3_column_int(s, 0);
    f.expiring = sqlite3_column_int(s, 1);
  });
  step(st[3], [&](sqlite3_stmt* s) { f.stock = sqlite3_column_double(s, 0); });
  step(st[4], [&](sqlite3_stmt* s) { f.expenses = sqlite3_column_double(s, 0); });
  for (sqlite3_stmt* s : st) sqlite3_finalize(s);
  return f;
}

void refresh(int orders) {
  AppWorld world;
  const QDateTime now = world.clock->now();
  AppDatabase& db = world.db();
  fill(db, orders, now);
  DashboardNotifier& dashboard = world.container->read(dashboardProvider);
  QCoro::waitFor(dashboard.refreshFromLocal());  // warm: statements prepared, pages cached

  sqlite3* plain = nullptr;
  sqlite3_open_v2(world.path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
  const DayBounds today = DayBounds::of(now);
  PlainFigures f;
  auto plainRound = [&] {
    QElapsedTimer timer;
    timer.start();
    f = plainFigures(plain, today.start.toSecsSinceEpoch(), today.end.toSecsSinceEpoch(),
                     QDateTime(today.start.date().addDays(31), QTime(0, 0)).toSecsSinceEpoch());
    return double(timer.nsecsElapsed()) / 1e6;
  };
  plainRound();  // warm, as ours was
  // Ours and the floor take turns, each going first in every other round, so a drift of the
  // machine weighs on both alike.
  std::vector<double> wall, ui, floor;
  for (int round = 0; round < 7; ++round) {
    if (round % 2 == 1) floor.push_back(plainRound());
    QElapsedTimer timer;
    const double cpu0 = threadCpuMs();
    timer.start();
    QCoro::waitFor(dashboard.refreshFromLocal());
    wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    ui.push_back(threadCpuMs() - cpu0);
    if (round % 2 == 0) floor.push_back(plainRound());
  }
  const DashboardState s = dashboard.state();
  sqlite3_close(plain);

  const double ms = median(wall), floorMs = median(floor);
  std::printf(
      "dashboard local refresh, %6d orders: %8.2f ms (UI thread %6.2f ms); plain SQL %6.2f ms; ratio %6.2f | "
      "today %d orders %.0f (plain %d %.0f), expenses %.0f (plain %.0f), stock %.0f (plain %.0f), low %d expiring %d "
      "(plain %d %d); load %s\n",
      orders, ms, median(ui), floorMs, ms / floorMs, s.todayOrderCount, s.todaySalesTotal, f.count, roundMoney(f.sales),
      s.todayExpensesTotal, roundMoney(f.expenses), s.totalStockValue, roundMoney(f.stock), s.lowStockCount,
      s.expiringCount, f.low, f.expiring, qPrintable(loadAverage()));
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
    std::printf("burst failed: %s\n", e.what());  // waitFor would never return on a throw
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
  QCoro::waitFor(dashboard.refreshFromLocal());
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
  if (publishedAt < 0)
    std::printf("burst: figures never showed the 100 sales (%d orders today, %d before, loading %d)\n",
                dashboard.state().todayOrderCount, before, int(dashboard.state().isLoading));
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
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty())
    args = {QStringLiteral("1000"), QStringLiteral("10000"), QStringLiteral("50000"), QStringLiteral("burst")};
  for (const QString& arg : args) {
    if (arg.startsWith(QLatin1String("burst"))) {
      const int orders = arg.mid(5).isEmpty() ? 10000 : arg.mid(5).toInt();
      burst(orders, false);
      burst(orders, true);
    } else
      refresh(arg.toInt());
  }
  return 0;
}
