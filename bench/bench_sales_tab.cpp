// The sales tab at a busy shop's size: from a published sales state of 1,000 and of 50,000
// orders to the tab's first painted frame, beside a plain QListView over the same orders painted
// by Qt's default delegate; and one search keystroke (filter and regroup, then the frame) at
// 50,000 orders, beside the plain view filtering the same names. The tab places a long list's first
// orders before its first frame and the rest a turn later: "whole list placed" times both.
//
//   QT_QPA_PLATFORM=offscreen bench_sales_tab
#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "providers/sales_provider.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/sales_tab.h"
#include "support/app_world.h"
#include "support/scripted.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace {

using ScriptedSales = Scripted<SalesNotifier>;

// `count` orders one a minute back from now, in the list's order (newest first).
QList<SaleOrder> ordersOf(int count) {
  const QDateTime now = QDateTime::currentDateTime();
  const char* names[] = {"Neema Kweka", "Baraka Mushi", "Juma Said", "Halima Omari", "Asha Mwinyi"};
  QList<SaleOrder> orders;
  orders.reserve(count);
  for (int i = 0; i < count; ++i) {
    SaleOrder o;
    o.id = QStringLiteral("order-%1").arg(i);
    o.tenantId = QStringLiteral("t-1");
    o.customerName = QString::fromLatin1(names[i % 5]);
    o.orderNumber = QStringLiteral("SO-%1").arg(100000 + i);
    o.status = i % 20 == 0 ? QStringLiteral("cancelled") : QStringLiteral("completed");
    o.saleType = i % 9 == 0 ? QStringLiteral("credit") : QStringLiteral("cash");
    o.totalAmount = 1000.0 + (i % 97) * 12.5;
    o.createdAt = now.addSecs(-60LL * i);
    orders << o;
  }
  return orders;
}

// The tab in a window of its own, its sales state published by the bench.
struct Stage {
  AppWorld world;
  ScopedInstantMotion instant;
  ScriptedSales* sales = nullptr;
  QWidget window;
  SalesTab* tab = nullptr;
  QList<SaleOrder> small = ordersOf(1000), large = ordersOf(50000);
  // Worked out on the database worker in the application, so outside the timed frame here.
  OrderCounters smallCounters = OrderCounters::of(small, QDate::currentDate());
  OrderCounters largeCounters = OrderCounters::of(large, QDate::currentDate());

  Stage() {
    installScriptedSession(*world.container).publish(scripted_session::owner());
    sales = &installScripted(*world.container, salesProvider, [](ProviderContainer& c) {
      return std::make_shared<ScriptedSales>(c.read(salesRepositoryProvider), c.readShared(salesServiceProvider),
                                             c.read(syncEngineProvider));
    });
    // The empty table's seed fails at once (the server has no routes): the state settles first.
    waitUntil([this] { return !sales->state().isLoading; });
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    tab = new SalesTab(*world.container);
    column->addWidget(tab);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
  void publish(const QList<SaleOrder>& orders, const QString& query = {}) {
    SalesState s;
    s.orders = orders;
    s.isLoading = false;
    s.searchQuery = query;
    s.counters = orders.size() == large.size() ? largeCounters : smallCounters;
    sales->publish(std::move(s));
  }
};

std::unique_ptr<Stage>& stageHolder() {
  static std::unique_ptr<Stage> instance;
  return instance;
}

Stage& stage() {
  if (!stageHolder()) stageHolder() = std::make_unique<Stage>();
  return *stageHolder();
}

// A list of the same orders for the floor: the customer name per row.
class PlainOrders : public QAbstractListModel {
 public:
  void set(const QList<SaleOrder>& orders, const QString& query) {
    beginResetModel();
    shown_.clear();
    for (int i = 0; i < orders.size(); ++i)
      if (query.isEmpty() || orders[i].customerName->contains(query, Qt::CaseInsensitive)) shown_.push_back(i);
    orders_ = orders;
    endResetModel();
  }
  int rowCount(const QModelIndex& = {}) const override { return int(shown_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return *orders_[shown_[size_t(index.row())]].customerName;
  }

 private:
  QList<SaleOrder> orders_;
  std::vector<int> shown_;
};

struct Floor {
  QWidget window;
  QListView* view = new QListView(&window);
  PlainOrders model;
  Floor() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(view);
    view->setModel(&model);
    view->setUniformItemSizes(true);
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
};

std::unique_ptr<Floor>& floorHolder() {
  static std::unique_ptr<Floor> instance;
  return instance;
}

Floor& floorStage() {
  if (!floorHolder()) floorHolder() = std::make_unique<Floor>();
  return *floorHolder();
}

// Each iteration publishes a new list (another copy of the orders, so the tab rebuilds) and
// paints the window.
void tabFirstFrame(benchmark::State& state, bool large) {
  Stage& s = stage();
  for (auto _ : state) {
    state.PauseTiming();
    QList<SaleOrder> orders = large ? s.large : s.small;
    orders.detach();
    s.publish(ordersOf(0));
    s.window.repaint();
    state.ResumeTiming();
    s.publish(orders);
    s.window.repaint();
  }
}

// The same, then the turn that places the rest of the list and its frame.
void tabWholeList(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    state.PauseTiming();
    QList<SaleOrder> orders = s.large;
    orders.detach();
    s.publish(ordersOf(0));
    s.window.repaint();
    state.ResumeTiming();
    s.publish(orders);
    s.window.repaint();
    while (!s.tab->orderModel()->isComplete()) QApplication::processEvents();
    s.window.repaint();
  }
}

void floorFirstFrame(benchmark::State& state, bool large) {
  Floor& f = floorStage();
  const QList<SaleOrder>& orders = large ? stage().large : stage().small;
  for (auto _ : state) {
    f.model.set(orders, {});
    f.window.repaint();
  }
}

void tabKeystroke(benchmark::State& state) {
  Stage& s = stage();
  s.publish(s.large);
  s.window.repaint();
  bool typed = false;
  for (auto _ : state) {
    // "neema", then back to empty: each is one keystroke's worth of filter, regroup and frame.
    typed = !typed;
    s.sales->setSearchQuery(typed ? QStringLiteral("neema") : QString());
    s.window.repaint();
  }
}

void floorKeystroke(benchmark::State& state) {
  Floor& f = floorStage();
  bool typed = false;
  for (auto _ : state) {
    typed = !typed;
    f.model.set(stage().large, typed ? QStringLiteral("neema") : QString());
    f.window.repaint();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  struct Pair {
    std::string label, ours, floor;
  };
  const std::vector<Pair> pairs = {
      {"first frame, 1,000 orders", "tab: state to first frame, 1000", "plain Qt: list view frame, 1000"},
      {"first frame, 50,000 orders", "tab: state to first frame, 50000", "plain Qt: list view frame, 50000"},
      {"keystroke, 50,000 orders", "tab: search keystroke, 50000", "plain Qt: filter and frame, 50000"},
      {"whole list, 50,000 orders", "tab: state to whole list placed, 50000", "plain Qt: list view frame, 50000"}};
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), tabFirstFrame, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), floorFirstFrame, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), tabFirstFrame, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), floorFirstFrame, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].ours.c_str(), tabKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[3].ours.c_str(), tabWholeList)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[2].floor.c_str(), floorKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
  stage();
  floorStage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  floorHolder().reset();
  stageHolder().reset();
  std::printf("\nload %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;
    const double o = reporter.ms[p.ours], f = reporter.ms[p.floor];
    std::printf("%-28s %9.3f ms; floor %9.3f ms; ratio %6.2f\n", p.label.c_str(), o, f, o / f);
  }
  if (reporter.ms.count(pairs[0].ours) && reporter.ms.count(pairs[1].ours)) {
    const double growth = reporter.ms[pairs[1].ours] / reporter.ms[pairs[0].ours];
    std::printf("first frame 50,000 / 1,000: %.2f (target <= 1.5)\n", growth);
  }
  if (reporter.ms.count(pairs[2].ours))
    std::printf("keystroke at 50,000: %.3f ms (%s 16 ms)\n", reporter.ms[pairs[2].ours],
                reporter.ms[pairs[2].ours] < 16 ? "under" : "NOT under");
  return 0;
}
