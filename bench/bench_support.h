#pragma once

// What every benchmark program prints beside its figures: the machine's load, and each case's
// real time for the comparison with its plain floor.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <map>
#include <string>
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
  std::map<std::string, double> ms;
};
