// Figures of confirming a sale on the new-sale screen at a busy shop's size (100,000 products,
// 50,000 orders): the wall time from the confirm press to the success sheet on screen, beside
// `SalesNotifier::createOrder` of the same sale alone in the same run. What lies between the two
// is the screen's share (checks, the input map, the reset, the sheet): it should stay under a
// frame (16 ms). Every sale is checked to be stored (one more order in the table) and the picker
// to have found the product it puts on the line.
//
//   bench_new_sale [Google Benchmark options]
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLineEdit>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "providers/inventory_provider.h"
#include "providers/sales_provider.h"
#include "providers/services_provider.h"
#include "screens/sales/new_sale/line_rows.h"
#include "screens/sales/new_sale/new_sale_screen.h"
#include "screens/sales/new_sale/sale_success_sheet.h"
#include "services/connectivity_service.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/db_job.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"
#include "widgets/searchable_dropdown.h"

namespace {

constexpr int productCount = 100000;
constexpr int orderCount = 50000;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

// Products (named so that "Product 1..." matches at once) and orders of two lines, one every ten
// minutes back from now, in one job.
void fill(AppDatabase& db, qint64 nowSecs) {
  auto body = [nowSecs](DbJobContext& c) {
    c.transaction([&] {
      auto& product = c.prepare(
          "INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, reorder_level, is_active, "
          "stock_quantity, updated_at, is_dirty) VALUES (?, 't-1', ?, ?, 'pcs', ?, 5, 1, 1000000, ?, 0)");
      for (int i = 0; i < productCount; ++i) {
        product.bind(1, "p-" + std::to_string(i));
        product.bind(2, "SKU-" + std::to_string(i));
        product.bind(3, "Product " + std::to_string(i));
        product.bind(4, 1000.0 + i % 300);
        product.bind(5, static_cast<int64_t>(nowSecs));
        product.exec();
        product.reset();
      }
      auto& order = c.prepare(
          "INSERT INTO local_sale_orders (id, tenant_id, order_number, sale_type, status, subtotal, tax_amount, "
          "total_amount, payment_method, ordered_at, created_at, updated_at, sync_status) "
          "VALUES (?, 't-1', ?, 'cash', 'completed', 2000, 0, 2000, 'cash', ?, ?, ?, 0)");
      auto& line = c.prepare(
          "INSERT INTO local_sale_order_items (id, sale_order_id, product_id, product_name, product_unit, quantity, "
          "unit_price, discount, line_total) VALUES (?, ?, 'p-1', 'Product 1', 'pcs', 1, 1000, 0, 1000)");
      for (int i = 0; i < orderCount; ++i) {
        const int64_t at = nowSecs - int64_t(i) * 600;
        const std::string id = "o-" + std::to_string(i);
        order.bind(1, id);
        order.bind(2, "SO-" + std::to_string(i));
        order.bind(3, at);
        order.bind(4, at);
        order.bind(5, at);
        order.exec();
        order.reset();
        for (int l = 0; l < 2; ++l) {
          line.bind(1, id + "-" + std::to_string(l));
          line.bind(2, id);
          line.exec();
          line.reset();
        }
      }
      c.markChanged("local_products");
      c.markChanged("local_sale_orders");
    });
  };
  awaitTask(job(db, body), std::chrono::minutes(10));
}

// The shop with the screen open in a window, its lists loaded; the sync engine stopped (its push
// to a server is no part of the path measured).
struct Counter {
  AppWorld world;
  std::unique_ptr<QWidget> window;
  NewSaleScreen* screen = nullptr;

  Counter() {
    world.store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    world.store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
    world.store->setValue(QStringLiteral("user_id"), QStringLiteral("u-1"));
    world.store->setValue(QStringLiteral("active_branch"), QStringLiteral("{\"id\":\"b-1\",\"name\":\"Main\"}"));
    ProviderContainer& c = *world.container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    c.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    installScriptedSession(c).publish(scripted_session::owner());
    fill(world.db(), world.clock->now().toSecsSinceEpoch());
    c.read(syncEngineProvider).dispose();
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    screen = new NewSaleScreen(c);
    column->addWidget(screen);
    window->resize(1300, 900);
    window->show();
    spinUntil([&c] {
      return c.read(inventoryProvider).state().productCount == productCount &&
             c.read(salesProvider).state().counters.totalOrders >= orderCount;
    });
  }

  // Puts product `n` with quantity 1 on the screen's first line, as a pick in its picker does;
  // answers whether the picker found it.
  bool fillCart(long n) {
    auto* picker = screen->rows().first()->picker();
    picker->openSheet();
    SearchSheet* sheet = OverlayHost::of(screen)->topPanel()->findChild<SearchSheet*>();
    sheet->findChild<QLineEdit*>(QStringLiteral("searchQuery"))->setText(QStringLiteral("Product %1").arg(n % 1000));
    spinUntil([sheet] { return !sheet->isLoading(); });
    const bool found = !sheet->results().empty();
    sheet->choose(0);
    QCoreApplication::processEvents();
    return found;
  }
  // The orders stored, read from the table.
  qint64 storedOrders() {
    return dbJob(world.db(),
                 [](DbJobContext& c) { return c.db.execAndGet("SELECT COUNT(*) FROM local_sale_orders").getInt64(); });
  }
  SaleSuccessSheet* shownSheet() const {
    OverlayHost* host = OverlayHost::of(screen);
    QWidget* top = host ? host->topPanel() : nullptr;
    auto* sheet = top ? top->findChild<SaleSuccessSheet*>() : nullptr;
    return sheet && sheet->isVisible() ? sheet : nullptr;
  }
};

std::unique_ptr<Counter> theCounter;

Counter& counter() {
  if (!theCounter) theCounter = std::make_unique<Counter>();
  return *theCounter;
}

// Lets the database worker finish what the last sale set off (the product and order lists read
// again for their watchers), so each measured sale starts on a quiet queue. Not timed.
void settle() {
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void confirmToSheet(benchmark::State& state) {
  Counter& c = counter();
  long n = 0;
  settle();
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 before = c.storedOrders();
    const bool picked = c.fillCart(n++);
    auto* confirm = c.screen->findChild<QAbstractButton*>(QStringLiteral("confirmSaleButton"));
    if (!requireWork(state, picked, "the picker found the product")) return;
    state.ResumeTiming();
    confirm->click();
    spinUntil([&c] { return c.shownSheet() != nullptr; });
    state.PauseTiming();
    closeAppBottomSheet(c.shownSheet(), false);
    spinUntil([&c] { return OverlayHost::of(c.screen)->depth() == 0; });
    settle();
    const bool stored = c.storedOrders() == before + 1;
    state.ResumeTiming();
    if (!requireWork(state, stored, "the sale stored")) return;
  }
  state.counters["orders"] = double(counter().world.container->read(salesProvider).state().counters.totalOrders);
}

// The screen's own work on the UI thread, timed apart from the wait for the database: the press
// up to the notifier's call (checks, input map), plus the notifier's last change up to the sheet
// on screen (the refreshes started, the reset, the sheet opened).
void screenShare(benchmark::State& state) {
  Counter& c = counter();
  SalesNotifier& sales = c.world.container->read(salesProvider);
  QElapsedTimer clock;
  clock.start();
  qint64 lastChange = 0;
  // The listener refers to this frame: it goes with `scope` when the case returns, before the
  // other cases (which run in between, interleaved) change the notifier again.
  QObject scope;
  QObject::connect(&sales, &NotifierBase::changed, &scope, [&] { lastChange = clock.nsecsElapsed(); });
  long n = 5000;
  settle();
  for (auto _ : state) {
    const qint64 before = c.storedOrders();
    if (!requireWork(state, c.fillCart(n++), "the picker found the product")) return;
    auto* confirm = c.screen->findChild<QAbstractButton*>(QStringLiteral("confirmSaleButton"));
    const qint64 pressed = clock.nsecsElapsed();
    confirm->click();
    const qint64 handedOver = clock.nsecsElapsed();
    spinUntil([&c] { return c.shownSheet() != nullptr; });
    const qint64 shown = clock.nsecsElapsed();
    state.SetIterationTime(double((handedOver - pressed) + (shown - lastChange)) / 1e9);
    closeAppBottomSheet(c.shownSheet(), false);
    spinUntil([&c] { return OverlayHost::of(c.screen)->depth() == 0; });
    settle();
    if (!requireWork(state, c.storedOrders() == before + 1, "the sale stored")) return;
  }
}

// Records one sale and says so through the flags, which outlive the task: the caller spins until
// `done` and only then lets the task go, so nothing here refers to a frame that has returned.
QCoro::Task<void> record(SalesNotifier* sales, OrderedJsonObject request, bool* recorded, bool* done) {
  try {
    auto recording = sales->createOrder(std::move(request));
    co_await std::move(recording);
    *recorded = true;
  } catch (...) {
    *recorded = false;
  }
  *done = true;
}

void createOrderAlone(benchmark::State& state) {
  SalesNotifier& sales = counter().world.container->read(salesProvider);
  long n = 500;
  settle();
  for (auto _ : state) {
    state.PauseTiming();
    const qint64 before = counter().storedOrders();
    const QJsonArray items{QJsonObject{
        {"product_id", QStringLiteral("p-%1").arg(n++ % productCount)}, {"quantity", 1.0}, {"unit_price", 1000.0}}};
    OrderedJsonObject request{{"sale_type", "cash"}, {"payment_method", "cash"}, {"items", items}};
    state.ResumeTiming();
    bool done = false;
    bool recorded = false;
    QCoro::Task<void> task = record(&sales, std::move(request), &recorded, &done);
    spinUntil([&done] { return done; });
    state.PauseTiming();
    const bool stored = recorded && counter().storedOrders() == before + 1;
    settle();
    state.ResumeTiming();
    if (!requireWork(state, stored, "the sale recorded and stored")) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ScopedInstantMotion instant;  // the sheet's entrance is not the screen's work
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=3", interleave = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_report_aggregates_only=true";
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::string(a).starts_with("--benchmark_repetitions"); }))
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  const std::string ours = "new sale: confirm pressed to success sheet shown";
  const std::string floor = "sales: createOrder alone";
  benchmark::RegisterBenchmark(ours.c_str(), confirmToSheet)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(15);
  benchmark::RegisterBenchmark(floor.c_str(), createOrderAlone)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(15);
  const std::string share = "new sale: the screen's own UI-thread work";
  benchmark::RegisterBenchmark(share.c_str(), screenShare)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(15);
  counter();  // built before the clock starts
  std::printf("load average %s\n", qPrintable(loadAverage()));
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double a = reporter.ms[ours], b = reporter.ms[floor];
  std::printf(
      "\nconfirm to sheet %.2f ms, createOrder alone %.2f ms: the screen's share %.2f ms (target < 16), "
      "ratio %.2f\n",
      a, b, a - b, b > 0 ? a / b : 0.0);
  std::printf("the screen's own UI-thread work %.2f ms (target < 16)\n", reporter.ms[share]);
  std::fflush(stdout);
  benchmark::Shutdown();
  theCounter.reset();  // before the application goes
  return benchExitCode();
}
