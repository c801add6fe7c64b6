// Figures of the bulk product import. Reading a 1 MiB file (100 records among blank lines, long
// quoted fields with doubled quotes and line breaks) into grid rows, beside QByteArray::split of
// the same bytes at LF and then at commas. Importing 100 rows (validation, request items, the POST
// through the inventory service to the fake server on loopback, the answer read), beside a bare
// QNetworkAccessManager POST of the same body.
//
//   bench_bulk_import [Google Benchmark options]
#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "l10n/app_localizations_en.h"
#include "screens/inventory/bulk_rows.h"
#include "services/inventory_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "utils/csv.h"

namespace {

// 100 product records, each with a long quoted name holding doubled quotes and line breaks, with
// blank lines between them, padded with blank lines to 1 MiB.
const QByteArray& megabyteFile() {
  static const QByteArray bytes = [] {
    QByteArray b = "Category,Product Name *,Unit,Cost Price *,Selling Price *,Reorder Level,Initial Stock,Expiry Date\r\n";
    QByteArray longName;
    while (longName.size() < 9000) longName += "Mchele \"\"Super\"\" 5kg,\r\nmfuko wa kilo tano; ";
    for (int i = 0; i < 100; ++i) {
      b += "Vyakula,\"" + longName + QByteArray::number(i) + "\",kg,2500,3200,10,40,2027-06-30\r\n";
      b += "\r\n\r\n";
    }
    while (b.size() < bulk::maxFileBytes) b += "\r\n";
    b.truncate(bulk::maxFileBytes);
    return b;
  }();
  return bytes;
}

void readOurs(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) rows = int(bulk::rowsFromRecords(readCsv(megabyteFile())).rows.size());
  if (rows != 100) state.SkipWithError("expected 100 rows");
  state.counters["rows"] = rows;
}

void readFloor(benchmark::State& state) {
  qsizetype fields = 0;
  for (auto _ : state) {
    fields = 0;
    for (const QByteArray& line : megabyteFile().split('\n')) fields += line.split(',').size();
    benchmark::DoNotOptimize(fields);
  }
}

struct ImportWorld : AppWorld {
  QByteArray answer;
  QList<BulkRow> rows;
  AppLocalizationsEn en;

  ImportWorld() : AppWorld(Options{.timeout = std::chrono::seconds(60)}) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    QJsonArray results;
    for (int i = 0; i < 100; ++i) results.append(QJsonObject{{"index", i}, {"ok", true}});
    answer = QJsonDocument(QJsonObject{{"created", 100}, {"failed", 0}, {"results", results}}).toJson(QJsonDocument::Compact);
    server.onResponse("POST", "/api/v1/inventory/products/bulk",
                      FakeResponse{200, answer, QStringLiteral("application/json"), {}, {}, false, false});
    for (int i = 0; i < 100; ++i)
      rows << std::make_shared<BulkGridRow>(BulkGridRow::fromCells(
          "Vyakula", "2500", "2027-06-30", QStringLiteral("Bidhaa %1").arg(i), "10", "3200", "40", "kg"));
  }
  QList<OrderedJsonObject> items() const {
    QList<OrderedJsonObject> out;
    for (const ParsedRow& row : bulk::parsedFromGrid(en, rows))
      if (row.isValid()) out << bulk::bulkItem(row);
    return out;
  }
};

ImportWorld& importWorld() {
  static ImportWorld world;
  return world;
}

void importOurs(benchmark::State& state) {
  ImportWorld& w = importWorld();
  InventoryService& service = w.container->read(inventoryServiceProvider);
  qint64 created = 0;
  for (auto _ : state) {
    QList<OrderedJsonObject> items = w.items();
    created = awaitTask(service.bulkCreateProducts(std::move(items), QUuid::createUuid().toString())).created;
  }
  if (created != 100) state.SkipWithError("expected 100 created");
}

void importFloor(benchmark::State& state) {
  ImportWorld& w = importWorld();
  QByteArray body = "{\"items\":[";
  const QList<OrderedJsonObject> items = w.items();
  for (qsizetype i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i].toJson();
  body += "]}";
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(w.server.baseUrl() + QStringLiteral("/api/v1/inventory/products/bulk")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  qsizetype read = 0;
  for (auto _ : state) {
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    read = reply->readAll().size();
  }
  if (read != w.answer.size()) state.SkipWithError("short answer");
}

struct Pair {
  const char* label;
  const char* ours;
  const char* floor;
  double limit;
};
const Pair pairs[] = {{"read 1 MiB file into rows (vs split)", "readOurs", "readFloor", 5.0},
                      {"import 100 rows (vs bare POST)", "importOurs", "importFloor", 2.0}};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initializeInterleaved(argc, argv, 5);
  benchmark::RegisterBenchmark("readOurs", readOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("readFloor", readFloor)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("importOurs", importOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("importFloor", importFloor)->Unit(benchmark::kMillisecond);
  megabyteFile();
  importWorld();
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nfile %lld bytes; load %s\n", static_cast<long long>(megabyteFile().size()), qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;
    const double ours = reporter.ms[p.ours], floor = reporter.ms[p.floor];
    std::printf("%-40s %10.4f ms; floor %10.4f ms; ratio %6.2f (limit %.0fx)\n", p.label, ours, floor, ours / floor,
                p.limit);
  }
  return 0;
}
