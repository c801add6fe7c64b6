// An audit entry whose summary and one changed value hold a megabyte of text each, as a server
// may send it. Each case's figure is the longest block of the event loop (the longest the window
// could not answer), the median of its openings:
//  - opening the entry: the detail screen built in a window, its answer fetched from the fake
//    server, read, shown and painted; beside a floor of two plain word-wrapped labels, in a
//    scrolled column as wide as the entry's, given the same texts already cut to what the entry
//    shows;
//  - resizing and scrolling the open entry (narrower, wider, to its end and back), beside the same
//    done to the floor's labels;
//  - the same entry with short fields, opened: what the long ones add.
// The goal is no block over 16 ms. After the table: each case's median and worst block, as the
// window's wait and as the UI thread's own CPU time in it, and the ratios of the CPU times.
//
//   QT_QPA_PLATFORM=offscreen bench_long_text
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "support/app_world.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "support/scripted_session.h"
#include "widgets/long_text.h"
#include "widgets/motion/motion.h"

namespace {

constexpr double kGoalMs = 16.0;
// The entry's widest body less its margins and its cards' insides.
constexpr int kColumnWidth = 960 - 2 * 16 - 2 * 16;

const QString& megabyte() {
  static const QString text = QStringLiteral("Sukari ya kilo moja, ").repeated((1 << 20) / 21);
  return text;
}
const QString kShort = QStringLiteral("Sukari ya kilo moja");

QByteArray entryJson(const QString& id, const QString& text) {
  const QByteArray quoted = text.toUtf8();
  return R"({"id":")" + id.toUtf8() +
         R"(","tenant_id":"t-1","user_id":"u-1","user_name":"Asha Mushi","action":"update",)"
         R"("resource_type":"product","resource_id":"p-1","summary":")" +
         quoted + R"(","changes":{"description":{"before":")" + quoted +
         R"x(","after":"Sukari 1kg"}},"ip_address":"196.249.10.20","user_agent":"Zorvek/1.4 (Linux; desktop)",)x"
         R"("created_at":"2026-12-01T09:30:00Z"})";
}

// Every block measured, by case: the window's wait, and the UI thread's own CPU time in it (on a
// loaded machine the wait may be a thread waiting for a core).
struct Blocks {
  std::vector<double> wall, cpu;
};
std::map<std::string, Blocks>& blocks() {
  static std::map<std::string, Blocks> all;
  return all;
}
void record(benchmark::State& state, const std::string& name, const OpeningBlock& block) {
  state.SetIterationTime(block.longestMs / 1e3);
  blocks()[name].wall.push_back(block.longestMs);
  blocks()[name].cpu.push_back(block.cpuMs);
}
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
double most(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// A window with a signed-in owner's container, the fake server answering one entry with long
// fields ("long") and one with short ones ("short").
struct Stage {
  AppWorld world;
  ScopedInstantMotion instant;
  QWidget window;
  QWidget* shown = nullptr;

  Stage() {
    installScriptedSession(*world.container).publish(scripted_session::owner());
    const QByteArray longEntry = entryJson(QStringLiteral("long"), megabyte());
    const QByteArray shortEntry = entryJson(QStringLiteral("short"), kShort);
    world.server.on("GET", "/api/v1/audit-logs/long", [longEntry](const RecordedRequest&) {
      return FakeResponse{200, longEntry, QStringLiteral("application/json"), {}, {}, false, false};
    });
    world.server.on("GET", "/api/v1/audit-logs/short", [shortEntry](const RecordedRequest&) {
      return FakeResponse{200, shortEntry, QStringLiteral("application/json"), {}, {}, false, false};
    });
    AppFonts::load();
    applyAppTheme(AppTheme::lightTheme());
    showBenchWindow(window);
    // Once each, untimed: a process's first page pays for loading its glyphs and styles.
    openEntry(QStringLiteral("long"));
    clear();
    openLabels();
    clear();
  }

  void clear() {
    delete shown;
    shown = nullptr;
    window.resize(1300, 900);
    QApplication::processEvents();
  }

  // Opens the entry `id` and waits until its summary is on screen.
  AuditLogDetailScreen* openEntry(const QString& id) {
    auto* screen = new AuditLogDetailScreen(*world.container, id);
    shown = screen;
    window.layout()->addWidget(screen);
    screen->show();
    spinUntil([screen] {
      auto* summary = screen->findChild<QLabel*>(QStringLiteral("auditEntrySummary"));
      return summary && summary->isVisible();
    });
    return screen;
  }

  // The floor: two plain word-wrapped labels with the texts cut as the entry cuts them, in a
  // scrolled column as wide as the entry's.
  QScrollArea* openLabels() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    for (int i = 0; i < 2; ++i) {
      auto* label = new QLabel(LongText::shown(megabyte()), column);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      layout->addWidget(label);
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    shown = scroll;
    window.layout()->addWidget(scroll);
    scroll->show();
    QApplication::processEvents();
    return scroll;
  }

  // Narrower, to the end of the scrolled content and back to its top, then wider again. Answers
  // whether there was something to scroll.
  bool resizeAndScroll(QScrollArea* scroll) {
    auto resize = [this](int width) {
      window.resize(width, 400);
      QApplication::processEvents();
    };
    resize(900);
    resize(640);
    QScrollBar* bar = scroll->verticalScrollBar();
    const int end = bar->maximum();
    bar->setValue(end);
    QApplication::processEvents();
    bar->setValue(0);
    QApplication::processEvents();
    resize(1100);
    resize(1300);
    return end > 0;
  }
};

LazyFixture<Stage> stages;
Stage& stage() { return stages.get(); }

// What a label shows of a text of `size` characters: its cut start, bounded, never the whole.
bool showsCut(const QLabel* label) {
  const QString text = label ? label->text() : QString();
  return !text.isEmpty() && text.endsWith(QStringLiteral("…")) && text.size() <= 2 * LongText::kShownChars;
}

bool showsLongEntry(const AuditLogDetailScreen* screen) {
  const QList<QLabel*> values = screen->findChildren<QLabel*>(QStringLiteral("auditValueText"));
  const auto* summary = screen->findChild<LongTextLabel*>();
  return showsCut(screen->findChild<QLabel*>(QStringLiteral("auditEntrySummary"))) && values.size() == 2 &&
         showsCut(values[0]) && values[1]->text() == QStringLiteral("Sukari 1kg") && summary &&
         summary->text().size() == megabyte().size();
}

void openEntry(benchmark::State& state, const std::string& name, bool longFields) {
  Stage& s = stage();
  const QString id = longFields ? QStringLiteral("long") : QStringLiteral("short");
  for (auto _ : state) {
    AuditLogDetailScreen* screen = nullptr;
    const OpeningBlock block = longestBlockOpening([&] { screen = s.openEntry(id); });
    record(state, name, block);
    const bool done = longFields ? showsLongEntry(screen)
                                 : screen->findChild<QLabel*>(QStringLiteral("auditEntrySummary"))->text() == kShort;
    s.clear();
    if (!requireWork(state, done, "the entry shows its fields")) break;
  }
}

void resizeEntry(benchmark::State& state, const std::string& name) {
  Stage& s = stage();
  for (auto _ : state) {
    AuditLogDetailScreen* screen = s.openEntry(QStringLiteral("long"));
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("auditEntryScroll"));
    QApplication::processEvents();
    bool scrolled = false;
    const OpeningBlock block = longestBlockOpening([&] { scrolled = s.resizeAndScroll(scroll); });
    record(state, name, block);
    const bool done = showsLongEntry(screen) && scrolled;
    s.clear();
    if (!requireWork(state, done, "the entry resized and scrolled")) break;
  }
}

bool labelsShowCut(const QScrollArea* scroll) {
  const QList<QLabel*> labels = scroll->widget()->findChildren<QLabel*>();
  return labels.size() == 2 && showsCut(labels[0]) && labels[0]->isVisible() && showsCut(labels[1]) &&
         labels[1]->isVisible();
}

void openLabels(benchmark::State& state, const std::string& name) {
  Stage& s = stage();
  for (auto _ : state) {
    QScrollArea* scroll = nullptr;
    const OpeningBlock block = longestBlockOpening([&] { scroll = s.openLabels(); });
    record(state, name, block);
    const bool done = labelsShowCut(scroll);
    s.clear();
    if (!requireWork(state, done, "the labels show the cut texts")) break;
  }
}

void resizeLabels(benchmark::State& state, const std::string& name) {
  Stage& s = stage();
  for (auto _ : state) {
    QScrollArea* scroll = s.openLabels();
    bool scrolled = false;
    const OpeningBlock block = longestBlockOpening([&] { scrolled = s.resizeAndScroll(scroll); });
    record(state, name, block);
    const bool done = labelsShowCut(scroll) && scrolled;
    s.clear();
    if (!requireWork(state, done, "the labels resized and scrolled")) break;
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
  };
  const std::vector<Pair> pairs = {
      {"open, longest block", "entry, two 1 MiB fields: open", "plain labels, cut texts: open"},
      {"resize and scroll, longest block", "entry, two 1 MiB fields: resize, scroll",
       "plain labels, cut texts: resize, scroll"},
      {"long fields against short, open", "entry, two 1 MiB fields: open", "entry, short fields: open"}};
  auto add = [](const std::string& name, auto run, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), run, name, args...)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
  };
  add(pairs[0].ours, openEntry, true);
  add(pairs[0].floor, openLabels);
  add(pairs[1].ours, resizeEntry);
  add(pairs[1].floor, resizeLabels);
  add(pairs[2].floor, openEntry, false);
  stage();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  stages.reset();
  std::printf("\nload %s\n", qPrintable(loadAverage()));
  for (const Pair& p : pairs) reporter.printRatio(p.label, p.ours, p.floor);
  std::printf("\n%-44s %28s %28s\n", "longest block (goal < 16 ms)", "median: wait / own CPU", "worst: wait / own CPU");
  for (const auto& [name, b] : blocks())
    std::printf("%-44s %12.2f / %7.2f ms %12.2f / %7.2f ms%s\n", name.c_str(), median(b.wall), median(b.cpu),
                most(b.wall), most(b.cpu), most(b.wall) > kGoalMs ? "  over the goal" : "");
  for (const Pair& p : pairs)
    if (blocks().count(p.ours) && blocks().count(p.floor)) {
      const double o = median(blocks()[p.ours].cpu), f = median(blocks()[p.floor].cpu);
      std::printf("%-36s own CPU %7.2f ms; floor %7.2f ms; ratio %5.2f\n", p.label.c_str(), o, f, o / f);
    }
  return benchExitCode();
}
