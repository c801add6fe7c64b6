// Figures of the bulk product import. Reading a 1 MiB file (100 records among blank lines, long
// quoted fields with doubled quotes and line breaks) into grid rows, beside QByteArray::split of
// the same bytes at LF and then at commas. Importing 100 rows (validation, request items, the POST
// through the inventory service to the fake server on loopback, the answer read), beside a bare
// QNetworkAccessManager POST of the same body.
//
// After the table, the longest event-loop block while a picked file of 100 products loads into
// the real screen's grid (read on a worker thread, the rows painted, the first row's editors made
// for the keyboard), beside a plain QTableView given the same 100 rows (the file read on a worker
// thread, then a QStandardItemModel filled and shown), both under the application's style sheet,
// taking turns over five rounds.
//
//   bench_bulk_import [Google Benchmark options]
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardItemModel>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "l10n/app_localizations_en.h"
#include "platform/file_picker.h"
#include "screens/inventory/bulk_import_screen.h"
#include "screens/inventory/bulk_product_grid.h"
#include "screens/inventory/bulk_rows.h"
#include "services/inventory_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/scripted_session.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "utils/csv.h"
#include "widgets/file_dialog_picker.h"
#include "widgets/motion/motion.h"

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
  for (auto _ : state) {
    CsvReader reader(megabyteFile());
    rows = int(bulk::rowsFromCsv(reader).rows.size());
    if (!requireWork(state, rows == 100, "the file's 100 records read into rows")) return;
  }
  state.counters["rows"] = rows;
}

// A floor that does less than ours, knowingly: it splits at every LF and comma, quoted or not, so
// it neither joins the quoted line breaks, nor undoubles quotes, nor skips blank records. It
// bounds what touching every byte twice costs.
void readFloor(benchmark::State& state) {
  qsizetype fields = 0;
  for (auto _ : state) {
    fields = 0;
    for (const QByteArray& line : megabyteFile().split('\n')) fields += line.split(',').size();
    benchmark::DoNotOptimize(fields);
    // Every record's eight fields at least, and more where a quoted name holds commas.
    if (!requireWork(state, fields > 100 * 8, "the file split into fields")) return;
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
    if (!requireWork(state, items.size() == 100, "100 valid request items")) return;
    created = awaitTask(service.bulkCreateProducts(std::move(items), QUuid::createUuid().toString())).created;
    if (!requireWork(state, created == 100, "the answer's 100 created read")) return;
  }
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
  for (auto _ : state) {
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!requireWork(state, status == 200 && reply->readAll() == w.answer, "the POST answered with the whole answer"))
      return;
  }
}

// --- loading a file into the grid ---

// A shop's file of 100 products, as the template lays them out.
QByteArray hundredProducts() {
  QByteArray b = "Category,Product Name *,Unit,Cost Price *,Selling Price *,Reorder Level,Initial Stock,Expiry Date\r\n";
  const char* categories[] = {"Vyakula", "Vinywaji", "Usafi", "Dawa"};
  const char* units[] = {"kg", "pcs", "box", "L"};
  for (int i = 0; i < 100; ++i)
    b += QByteArray(categories[i % 4]) + ",Bidhaa ya duka namba " + QByteArray::number(i + 1) + "," + units[i % 4] + "," +
         QByteArray::number(1000 + 25 * i) + "," + QByteArray::number(1400 + 30 * i) + ",10," + QByteArray::number(i % 40) +
         (i % 3 ? "," : ",2027-06-30") + "\r\n";
  return b;
}

// Answers the one file it was given.
class GivenFile : public FilePicker {
 public:
  explicit GivenFile(QString path) : path_(std::move(path)) {}
  QCoro::Task<std::optional<QString>> pickFile(QString, QString) override {
    const QString path = path_;  // co_return of a member would move it out
    co_return path;
  }

 private:
  QString path_;
};

using LoadBlock = OpeningBlock;

struct GridWorld : AppWorld {
  ScopedInstantMotion instant;
  QString file = dir.file(QStringLiteral("products.csv"));
  QWidget window;

  GridWorld() {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(hundredProducts()) < 0) qFatal("cannot write the file");
    out.close();
    const QJsonArray categories{QJsonObject{{"id", "cat-food"}, {"name", "Vyakula"}, {"tenant_id", "t-1"}}};
    server.onJson("GET", "/api/v1/inventory/products", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
    server.onJson("GET", "/api/v1/inventory/categories", 200, QJsonObject{{"items", categories}, {"total", 1}});
    installScriptedSession(*container).publish(scripted_session::owner());
    container->overrideWithValue<FilePicker>(filePickerProvider, std::make_shared<GivenFile>(file));
    applyAppTheme(AppTheme::lightTheme());
    showBenchWindow(window);
  }

  // Shows `page` alone in the window once the previous one has gone.
  void hold(QWidget* page) {
    while (QLayoutItem* item = window.layout()->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (page) window.layout()->addWidget(page);
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
  }

  // The screen in its upload mode, its grid of five blank rows built; then the file picked.
  LoadBlock ours() {
    auto* page = new BulkImportScreen(*container);
    hold(page);
    page->setMode(BulkImportScreen::Mode::csv);
    auto* drop = window.findChild<QAbstractButton*>(QStringLiteral("bulkDropArea"));
    spinUntil([drop] { return drop->isVisible(); });
    const LoadBlock block = longestBlockOpening([page, drop] {
      drop->click();
      spinUntil([page] { return page->grid()->rowCount() == 100; });
    });
    requireWork(page->grid()->rowRect(99).isValid(), "the grid lays out its last row");
    hold(nullptr);
    return block;
  }

  // The same file read on a worker thread, its 100 rows put in a plain table of ten columns.
  LoadBlock floor() {
    auto* table = new QTableView;
    hold(table);
    QStandardItemModel model;
    const LoadBlock block = longestBlockOpening([this, table, &model] {
      QFutureWatcher<QList<QByteArrayList>> watcher;
      watcher.setFuture(QtConcurrent::run([path = file] {
        QFile in(path);
        QList<QByteArrayList> records;
        if (!in.open(QIODevice::ReadOnly)) return records;
        const QList<QByteArray> lines = in.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
          if (!lines[i].trimmed().isEmpty()) records << lines[i].trimmed().split(',');
        return records;
      }));
      spinUntil([&watcher] { return watcher.isFinished(); });
      const QList<QByteArrayList> records = watcher.result();
      model.setColumnCount(10);
      for (int r = 0; r < records.size(); ++r) {
        QList<QStandardItem*> cells{new QStandardItem(QString::number(r + 1))};
        for (const QByteArray& field : records[r]) cells << new QStandardItem(QString::fromUtf8(field));
        while (cells.size() < 10) cells << new QStandardItem;
        model.appendRow(cells);
      }
      table->setModel(&model);
    });
    requireWork(model.rowCount() == 100 && table->visualRect(model.index(0, 1)).isValid(),
                "the plain table holds and lays out the 100 rows");
    hold(nullptr);
    return block;
  }
};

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

  // Loading 100 rows into the grid: the screen and the plain table take turns.
  {
    GridWorld grid;
    std::vector<LoadBlock> ours, floors;
    for (int round = 0; round < 5; ++round) {
      ours.push_back(grid.ours());
      floors.push_back(grid.floor());
    }
    std::printf("\nlongest event-loop block loading 100 rows (ms; the UI thread's own CPU time in it; idle before):\n");
    for (int round = 0; round < 5; ++round)
      std::printf("  round %d: grid %6.2f (cpu %6.2f, idle %5.2f); plain table %6.2f (cpu %6.2f, idle %5.2f)\n",
                  round + 1, ours[round].longestMs, ours[round].cpuMs, ours[round].idleMs, floors[round].longestMs,
                  floors[round].cpuMs, floors[round].idleMs);
    auto worst = [](const std::vector<LoadBlock>& blocks) {
      return std::max_element(blocks.begin(), blocks.end(),
                              [](const LoadBlock& a, const LoadBlock& b) { return a.longestMs < b.longestMs; })
          ->longestMs;
    };
    std::printf("load 100 rows, worst block: grid %.2f ms; floor %.2f ms; ratio %.2f (target: no block over 16 ms)\n",
                worst(ours), worst(floors), worst(ours) / worst(floors));
  }
  std::printf("\nfile %lld bytes; load %s\n", static_cast<long long>(megabyteFile().size()), qPrintable(loadAverage()));
  for (const Pair& p : pairs)
    reporter.printRatio(p.label, p.ours, p.floor, " (limit " + QString::number(p.limit, 'f', 0).toStdString() + "x)");
  return benchExitCode();
}
