// An audit entry whose summary and one changed value hold a megabyte of text each, as a server
// may send it. Ours: the entry's summary and its "Changes" card built, laid out and painted in a
// window (what opening the entry does on the UI thread once its answer is read). Floor: two plain
// word-wrapped labels given the same texts cut to the length the entry shows. The goal is a
// block under 50 ms; the ratio says what the entry's own widgets add, and the same entry with
// short fields shows what the long ones cost.
//
//   QT_QPA_PLATFORM=offscreen bench_long_text
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "screens/audit/changes_card.h"
#include "utils/ordered_json_reader.h"
#include "widgets/long_text.h"
#include "widgets/motion/motion.h"

namespace {

const QString& megabyte() {
  static const QString text = QStringLiteral("Sukari ya kilo moja, ").repeated((1 << 20) / 21);
  return text;
}
const QString& shortText() {
  static const QString text = QStringLiteral("Sukari ya kilo moja");
  return text;
}

OrderedJson changesWith(const QString& before) {
  return OrderedJson::parse(QByteArray(R"({"description":{"before":")") + before.toUtf8() +
                            R"(","after":"Sukari 1kg"}})");
}

// Builds, shows and paints one window per iteration; the window goes untimed.
template <class Fill>
void openWindow(benchmark::State& state, Fill fill) {
  for (auto _ : state) {
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    auto* column = new QVBoxLayout(window.get());
    fill(window.get(), column);
    window->show();
    QApplication::processEvents();
    window->repaint();
    state.PauseTiming();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

void entryWidgets(benchmark::State& state, const QString& text) {
  const OrderedJson changes = changesWith(text);
  openWindow(state, [&](QWidget* window, QVBoxLayout* column) {
    column->addWidget(new LongTextLabel("bodyLarge", text, window));
    column->addWidget(new ChangesCard(changes, window));
  });
}

void plainLabels(benchmark::State& state) {
  openWindow(state, [](QWidget* window, QVBoxLayout* column) {
    for (int i = 0; i < 2; ++i) {
      auto* label = new QLabel(LongText::shown(megabyte()), window);
      label->setWordWrap(true);
      column->addWidget(label);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Motion::setSpeedFactor(0.0);
  initializeInterleaved(argc, argv, 5);
  const std::string ours = "entry with two 1 MiB fields", floor = "two plain labels, cut",
                    small = "entry with short fields";
  benchmark::RegisterBenchmark(ours.c_str(), entryWidgets, megabyte())->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(small.c_str(), entryWidgets, shortText())->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(floor.c_str(), plainLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nload %s\n", qPrintable(loadAverage()));
  if (reporter.ms.count(ours) && reporter.ms.count(floor)) {
    const double o = reporter.ms[ours], f = reporter.ms[floor];
    std::printf("open the entry %10.4f ms (goal < 50 ms); floor %10.4f ms; ratio %5.2f\n", o, f, o / f);
  }
  if (reporter.ms.count(ours) && reporter.ms.count(small))
    std::printf("the same entry with short fields %10.4f ms: the long ones add %.4f ms\n", reporter.ms[small],
                reporter.ms[ours] - reporter.ms[small]);
  return 0;
}
