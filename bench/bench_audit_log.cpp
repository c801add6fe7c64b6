// The audit log at a long history's size. Reading: one page of 50 entries with change maps, read
// by the order-keeping reader, beside QJsonDocument::fromJson of the same bytes. The list: with
// 100,000 entries shown, one further page of 50 appended and the window painted, beside the same
// with 50 entries shown (a page appended must cost its page, not the list). Long texts: 200
// entries whose name and summary hold a megabyte each, shown, scrolled through and resized, the
// longest block of the event loop as the figure; beside the same entries with the name and summary
// already cut to what a row shows (a row must cost what it shows, not what the server sent; goal
// < 16 ms). The list is the screen's: a UniformRowView (rows placed by their number) over the
// audit model and delegate.
//
//   QT_QPA_PLATFORM=offscreen bench_audit_log
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "models/audit_log.h"
#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_tile_delegate.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "utils/ordered_json_reader.h"
#include "widgets/long_text.h"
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
    if (!requireWork(state, page.member(u"items") && page.member(u"items")->elements().size() == 50,
                     "the ordered reader read 50 entries"))
      break;
  }
}

void qtReader(benchmark::State& state) {
  for (auto _ : state) {
    QJsonDocument page = QJsonDocument::fromJson(bytes());
    if (!requireWork(state, page[QStringLiteral("items")].toArray().size() == 50, "QJsonDocument read 50 entries"))
      break;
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
    if (!requireWork(state, s.model->entryCount() == shown + 50, "the page appended")) break;
  }
}

const QString& megabyte() {
  static const QString text = QStringLiteral("Sukari ya kilo moja, ").repeated((1 << 20) / 21);
  return text;
}

// 200 entries whose name and summary hold a megabyte each (one text, shared); or, `cut`, the same
// with both already cut to what a row of the widest window shows.
QList<AuditLog> longEntries(bool cut) {
  const QString start = LongText::shown(megabyte());
  const QString name =
      cut ? QFontMetrics(AppTypography::titleSmall().font()).elidedText(start, Qt::ElideRight, 1300) : megabyte();
  const QString summary =
      cut ? QFontMetrics(AppTypography::bodyMedium().font()).elidedText(start, Qt::ElideRight, 1300) : megabyte();
  QList<AuditLog> entries = entriesOf(200);
  for (AuditLog& e : entries) {
    e.userName = name;
    e.summary = summary;
  }
  return entries;
}

// Every longest block of the long-text cases, by case: the window's wait and the UI thread's own
// CPU time in it (on a loaded machine the wait may be a thread waiting for a core).
struct Blocks {
  std::vector<double> wall, cpu;
};
std::map<std::string, Blocks>& blocks() {
  static std::map<std::string, Blocks> all;
  return all;
}
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Each iteration shows the entries, scrolls through them in four steps and back to the top, then
// narrows and widens the window; the figure is the longest block of the event loop meanwhile. A
// first pass goes untimed: a process's first rows pay for loading their glyphs.
void longTexts(benchmark::State& state, const std::string& name, bool cut) {
  Stage& s = stage();
  const QList<AuditLog> entries = longEntries(cut);
  int scrolled = 0;
  auto pass = [&] {
    s.model->setEntries({});
    QApplication::processEvents();
    return longestBlockOpening([&] {
      s.model->setEntries(entries);
      QApplication::processEvents();
      QScrollBar* bar = s.list->verticalScrollBar();
      for (int step = 1; step <= 4; ++step) {
        bar->setValue(bar->maximum() * step / 4);
        QApplication::processEvents();
      }
      scrolled = bar->value();
      bar->setValue(0);
      QApplication::processEvents();
      for (int width : {900, 1300}) {
        s.window.resize(width, 900);
        QApplication::processEvents();
      }
    });
  };
  pass();
  for (auto _ : state) {
    const OpeningBlock block = pass();
    state.SetIterationTime(block.longestMs / 1e3);
    blocks()[name].wall.push_back(block.longestMs);
    blocks()[name].cpu.push_back(block.cpuMs);
    const bool shown = s.model->entryCount() == 200 && scrolled > 0 &&
                       (s.model->entryAt(0).summary.size() == megabyte().size()) != cut;
    if (!requireWork(state, shown, "the entries shown and scrolled")) break;
  }
  s.model->setEntries({});
  QApplication::processEvents();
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
      {"append a page and paint", "list: append 50 at 100000", "list: append 50 at 50", 1.5},
      {"long texts, longest block", "list, 1 MiB names and summaries: show, scroll, resize",
       "list, names and summaries cut: show, scroll, resize", 1.5}};
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), orderedReader)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), qtReader)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), appendPage, 100000)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), appendPage, 50)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const bool cut : {false, true}) {
    const std::string& name = cut ? pairs[2].floor : pairs[2].ours;
    benchmark::RegisterBenchmark(name.c_str(), longTexts, name, cut)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  }
  AppFonts::load();
  applyAppTheme(AppTheme::lightTheme());
  stage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  stages.reset();
  std::printf("\nload %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs)
    reporter.printRatio(p.label, p.ours, p.floor, " (target <= " + QString::number(p.target, 'f', 1).toStdString() + ")");
  std::printf("\n%-56s %26s %26s\n", "longest block (goal < 16 ms)", "median: wait / own CPU", "worst: wait / own CPU");
  for (const auto& [name, b] : blocks())
    std::printf("%-56s %10.2f / %7.2f ms %10.2f / %7.2f ms%s\n", name.c_str(), median(b.wall), median(b.cpu),
                most(b.wall), most(b.cpu), most(b.wall) > 16.0 ? "  over the goal" : "");
  return benchExitCode();
}
