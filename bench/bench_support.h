#pragma once

// What every benchmark program prints beside its figures: the machine's load, and each case's
// real time for the comparison with its plain floor.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <map>
#include <string>
#include <vector>

// The 1, 5 and 15 minute load averages ("?" when unknown): figures on a busy machine read apart.
inline QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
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
