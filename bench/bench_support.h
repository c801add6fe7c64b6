#pragma once

// What every benchmark program prints beside its figures: the machine's load, and each case's
// real time for the comparison with its plain floor.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The 1, 5 and 15 minute load averages ("?" when unknown): figures on a busy machine read apart.
inline QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Starts Google Benchmark so that, unless the command line says otherwise, the cases take turns
// over `repetitions` runs and only their aggregates are reported: a disk or machine whose speed
// drifts then weighs on every case alike, and the medians are compared.
inline void initializeInterleaved(int argc, char** argv, int repetitions) {
  static std::vector<std::string> defaults;
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::string(a).starts_with("--benchmark_repetitions"); })) {
    defaults = {"--benchmark_repetitions=" + std::to_string(repetitions), "--benchmark_enable_random_interleaving=true",
                "--benchmark_report_aggregates_only=true"};
    for (std::size_t i = 0; i < defaults.size(); ++i) args.insert(args.begin() + 1 + i, defaults[i].data());
  }
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
}

// Prints Google Benchmark's table as usual and keeps each case's real time in milliseconds, by
// the name it was registered under; with repetitions, the median stands for the case.
class PairingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      ms[run.run_name.function_name] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints `label`, the median of case `ours` beside that of its floor and their ratio, then
  // `after`; nothing (and false) when either case did not run (a filter left it out).
  bool printRatio(const std::string& label, const std::string& ours, const std::string& floor,
                  const std::string& after = {}) {
    if (!ms.count(ours) || !ms.count(floor)) return false;
    const double o = ms[ours], f = ms[floor];
    std::printf("%-36s %9.3f ms; floor %9.3f ms; ratio %7.2f%s\n", label.c_str(), o, f, o / f, after.c_str());
    return true;
  }

  std::map<std::string, double> ms;
};

// Shows `window` at the desktop size the screens are measured at, with a bare column for the
// screen (or its floor) to go into.
inline QVBoxLayout* showBenchWindow(QWidget& window) {
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  window.resize(1300, 900);
  window.show();
  QApplication::processEvents();
  return column;
}

// A bench's fixture, made on its first use so only the cases that run pay for it, and dropped by
// `reset()` before the program ends (its widgets must go before the application).
template <class T>
class LazyFixture {
 public:
  template <class... Args>
  T& get(Args&&... args) {
    if (!value_) value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  void reset() { value_.reset(); }

 private:
  std::unique_ptr<T> value_;
};

// Waits on the UI thread's events until `done`.
template <class F>
void spinUntil(F done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The calling thread's CPU time so far: on a shared machine a gap of the loop may be the thread
// waiting for a core, not work of its own.
inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest wait between two ticks of a 1 ms timer while it runs: how long the window could
// not answer. Beside it, the most CPU time the thread itself spent between two ticks (its own
// longest block, whatever the machine's other work).
class EventLoopProbe {
 public:
  EventLoopProbe() {
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longestMs_ = std::max(longestMs_, double(sinceTick_.nsecsElapsed()) / 1e6);
      sinceTick_.restart();
      const double cpu = threadCpuMs();
      longestCpuMs_ = std::max(longestCpuMs_, cpu - cpuAtTick_);
      cpuAtTick_ = cpu;
    });
    sinceTick_.start();
    cpuAtTick_ = threadCpuMs();
    timer_.start();
  }
  double longestMs() const { return longestMs_; }
  double longestCpuMs() const { return longestCpuMs_; }

 private:
  QTimer timer_;
  QElapsedTimer sinceTick_;
  double longestMs_ = 0;
  double longestCpuMs_ = 0;
  double cpuAtTick_ = 0;
};

// The longest event-loop block while `open()` runs and the loop then settles for 300 ms, beside
// the longest in 200 ms of idle before it (what the machine itself adds).
struct OpeningBlock {
  double longestMs = 0;
  double idleMs = 0;
  double cpuMs = 0;  // the UI thread's own CPU time in the longest stretch
};
template <class F>
OpeningBlock longestBlockOpening(F open) {
  auto settleFor = [](int ms) {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  EventLoopProbe probe;
  settleFor(200);
  OpeningBlock block;
  block.idleMs = probe.longestMs();
  open();
  settleFor(300);
  block.longestMs = probe.longestMs();
  block.cpuMs = probe.longestCpuMs();
  return block;
}

// A case or floor that did not do its work gives no figure worth printing: `requireWork` marks the
// case as failed, says why on stderr, and makes the program end non-zero through `benchExitCode()`
// (a skipped case alone would only leave its ratio line out).
inline bool& benchWorkMissed() {
  static bool missed = false;
  return missed;
}
inline bool requireWork(benchmark::State& state, bool done, const std::string& what) {
  if (done) return true;
  state.SkipWithError(what.c_str());
  std::fprintf(stderr, "bench: work not done: %s\n", what.c_str());
  benchWorkMissed() = true;
  return false;
}
// Outside a case (a fixture's fill, a floor's setup): the same, for a check with no state at hand.
inline bool requireWork(bool done, const std::string& what) {
  if (done) return true;
  std::fprintf(stderr, "bench: work not done: %s\n", what.c_str());
  benchWorkMissed() = true;
  return false;
}
inline int benchExitCode() { return benchWorkMissed() ? 1 : 0; }
