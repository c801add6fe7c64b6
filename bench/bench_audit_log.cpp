// The audit log at a long history's size. Reading: one page of 50 entries with change maps, read
// by the order-keeping reader, beside QJsonDocument::fromJson of the same bytes. The list: with
// 100,000 entries shown, one further page of 50 appended and the window painted, beside the same
// with 50 entries shown (a page appended must cost its page, not the list). The list is the
// screen's: a UniformRowView (rows placed by their number) over the audit model and delegate.
//
//   QT_QPA_PLATFORM=offscreen bench_audit_log
#include <QApplication>
#include <QJsonDocument>
#include <QListView>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "models/audit_log.h"
#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_tile_delegate.h"
#include "utils/ordered_json_reader.h"
#include "widgets/motion/motion.h"
#include "widgets/uniform_row_view.h"

namespace {

// A page of 50 entries in the server's form, each with a change map (the three shapes in turn).
QByteArray pageBytes() {
  const char* shapes[] = {
      R"({"snapshot":{"name":"Sukari 1kg","selling_price":3200,"is_active":true,"tags":["dry","bulk"],"expiry_date":null}})",
      R"({"before":{"selling_price":3000,"name":"Sukari","reorder_level":5},"after":{"selling_price":3200,"name":"Sukari 1kg","reorder_level":5,"stock_quantity":40.5}})",
      R"({"status":{"before":"pending","after":"cancelled"},"reason":"Customer left","items":[],"is_paid":{"before":false,"after":true},"meta":{"zone":"B","aisle":3}})"};
  QByteArray items;
  for (int i = 0; i < 50; ++i) {
    if (i) items += ',';
    items += QStringLiteral(R"({"id":"audit-%1","tenant_id":"tenant-1","user_id":"user-1","user_name":"Asha Mushi",)"
                            R"("action":"update","resource_type":"product","resource_id":"product-%1",)"
                            R"("summary":"update product product-%1","changes":)")
                 .arg(i)
                 .toUtf8() +
             shapes[i % 3] +
             R"x(,"ip_address":"196.249.10.20","user_agent":"Zorvek/1.4 (Linux; desktop)","created_at":"2026-12-01T09:30:00Z"})x";
  }
  return "{\"items\":[" + items + "],\"total\":120}";
}

const QByteArray& bytes() {
  static const QByteArray page = pageBytes();
  return page;
}

void orderedReader(benchmark::State& state) {
  for (auto _ : state) {
    OrderedJson page = OrderedJson::parse(bytes());
    benchmark::DoNotOptimize(page);
  }
}

void qtReader(benchmark::State& state) {
  for (auto _ : state) {
    QJsonDocument page = QJsonDocument::fromJson(bytes());
    benchmark::DoNotOptimize(page);
  }
}

QList<AuditLog> entriesOf(int count) {
  const AuditLogPage page = AuditLogPage::fromJson(OrderedJson::parse(bytes()));
  QList<AuditLog> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    AuditLog e = page.items[i % page.items.size()];
    e.id = QStringLiteral("entry-%1").arg(i);
    entries << e;
  }
  return entries;
}

// The audit list as the screen builds it, in a window of its own.
struct Stage {
  ScopedInstantMotion instant;
  QWidget window;
  QListView* list = new UniformRowView(&window);
  AuditLogModel* model = new AuditLogModel(list);
  QList<AuditLog> all = entriesOf(100050);
  Stage() {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setModel(model);
    list->setItemDelegate(new AuditTileDelegate(list));
    window.resize(1300, 900);
    window.show();
    QApplication::processEvents();
  }
};

LazyFixture<Stage> stages;
Stage& stage() { return stages.get(); }

// Each iteration shows `shown` entries, then appends the next 50 and paints.
void appendPage(benchmark::State& state, int shown) {
  Stage& s = stage();
  const QList<AuditLog> before = s.all.mid(0, shown);
  const QList<AuditLog> after = s.all.mid(0, shown + 50);
  for (auto _ : state) {
    state.PauseTiming();
    s.model->setEntries({});
    s.model->setEntries(before);
    QApplication::processEvents();
    s.window.repaint();
    state.ResumeTiming();
    s.model->setEntries(after);
    QApplication::processEvents();
    s.window.repaint();
  }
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
    double target;
  };
  const std::vector<Pair> pairs = {
      {"read a page of 50", "ordered reader: page of 50", "QJsonDocument: page of 50", 3.0},
      {"append a page and paint", "list: append 50 at 100000", "list: append 50 at 50", 1.5}};
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), orderedReader)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), qtReader)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), appendPage, 100000)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), appendPage, 50)->Unit(benchmark::kMillisecond)->UseRealTime();
  stage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  stages.reset();
  std::printf("\nload %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs)
    reporter.printRatio(p.label, p.ours, p.floor, " (target <= " + QString::number(p.target, 'f', 1).toStdString() + ")");
  return 0;
}
