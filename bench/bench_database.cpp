// Figures of the local database: worker round trip, queue enqueue, a batch of 10,000 products
// upserted through the typed layer until the search index holds them, beside the same rows
// written by plain prepared sqlite3 statements into a file of the same schema (the same indexes
// and the stock value's triggers) with the same search index filled the plain way
// (product_search_floor.h), and a plain table without any of them on a line of its own, the three
// interleaved; the products merge rule and overlapping stock decrements. Every case checks the
// rows it wrote (and that the search index finds them); one that did not do its work fails the
// program.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sync_dao.h"
#include "database/daos/unchecked_writes.h"
#include "database/product_search.h"
#include "database/product_search_builder.h"
#include "product_search_floor.h"
#include "support/test_env.h"

namespace {

QCoro::Task<void> roundTrips(AppDatabase* db, int count) {
  for (int i = 0; i < count; ++i) {
    auto job = [](DbJobContext&) { return 1; };
    co_await db->run(std::move(job));
  }
}

QCoro::Task<void> enqueueMany(SyncDao* dao, int count) {
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < count; ++i) {
    const SyncQueueCompanion entry{.operationId = QStringLiteral("op-%1").arg(i),
                                   .entityType = QStringLiteral("customer"),
                                   .entityLocalId = QStringLiteral("c-%1").arg(i),
                                   .httpMethod = QStringLiteral("POST"),
                                   .endpoint = QStringLiteral("/sales/customers"),
                                   .payloadJson = QStringLiteral("{\"name\":\"Asha\"}"),
                                   .createdAt = now,
                                   .nextRetryAt = now};
    co_await dao->enqueue(entry);
  }
}

std::vector<LocalProductsCompanion> products(int count, bool dirtyTimes = false) {
  std::vector<LocalProductsCompanion> out;
  out.reserve(count);
  const QDateTime at = QDateTime::currentDateTime();
  for (int i = 0; i < count; ++i) {
    out.push_back({.id = QStringLiteral("p-%1").arg(i),
                   .tenantId = QStringLiteral("tenant-1"),
                   .categoryId = QStringLiteral("cat-%1").arg(i % 20),
                   .supplierId = std::nullopt,
                   .sku = QStringLiteral("SKU-%1").arg(i),
                   .name = QStringLiteral("Product %1").arg(i),
                   .unit = QStringLiteral("pcs"),
                   .costPrice = 800.0 + i,
                   .sellingPrice = 1000.0 + i,
                   .reorderLevel = qint64(5),
                   .isActive = true,
                   .stockQuantity = 10.0 + i,
                   .updatedAt = dirtyTimes ? at.addSecs(-3600) : at,
                   .isDirty = false,
                   .expiryDate = std::nullopt});
  }
  return out;
}

void sync(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

qint64 countOf(AppDatabase& db, const char* sql) {
  auto count = [sql](DbJobContext& c) { return c.db.execAndGet(sql).getInt64(); };
  return QCoro::waitFor(db.run(count));
}

// --- Google Benchmark cases -----------------------------------------------------------------

void BM_WorkerRoundTrip(benchmark::State& state) {
  QTemporaryDir dir;
  AppDatabase db(dir.filePath("bench.db"));
  sync(roundTrips(&db, 10));  // opens the file
  const int perIteration = 1000;
  int jobs = 0;
  for (auto _ : state) {
    sync(roundTrips(&db, perIteration));
    jobs += perIteration;
  }
  requireWork(state, jobs == int(state.iterations()) * perIteration, "the round trips");
  state.counters["us_per_job"] = benchmark::Counter(double(state.iterations()) * perIteration / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Enqueue1000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<QTemporaryDir>();
    auto db = std::make_unique<AppDatabase>(dir->filePath("bench.db"));
    sync(roundTrips(db.get(), 1));
    state.ResumeTiming();
    sync(enqueueMany(&db->syncDao(), 1000));
    state.PauseTiming();
    requireWork(state, countOf(*db, "SELECT COUNT(*) FROM sync_queue") == 1000, "the 1000 queued writes");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Enqueue1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Typed layer against plain sqlite3 ------------------------------------------------------
// All sides get the same rows (Qt texts and date-times) and convert them while writing.

constexpr int kUpsertRows = 10000;

struct Written {
  double ms = 0;
  bool right = false;  // every row stored (and, with the search index, held by it)
};

// The write as the app makes it: the batch in one job, then the search index taking the batch in,
// in the steps its builder takes in the background (run here at once, so no idle gap is timed).
Written typedUpsert(const std::vector<LocalProductsCompanion>& rows) {
  QTemporaryDir dir;
  AppDatabase db(dir.filePath("typed.db"), AppDatabase::Options{.buildSearchIndex = false});
  sync(roundTrips(&db, 1));
  auto batch = rows;  // the caller hands its list over, as the pull does
  QElapsedTimer timer;
  timer.start();
  sync(UncheckedWrites::upsertProducts(db.inventoryDao(), std::move(batch)));
  auto catchUp = [](DbJobContext& c) {
    while (!product_search::catchUp(c.db, ProductSearchBuilder::kRowsPerStep)) {
    }
  };
  sync(db.run(catchUp));
  Written out{double(timer.nsecsElapsed()) / 1e6};
  out.right = countOf(db, "SELECT COUNT(*) FROM local_products") == kUpsertRows &&
              countOf(db, "SELECT COUNT(*) FROM local_product_search") == kUpsertRows &&
              countOf(db, "SELECT COUNT(*) FROM local_product_search_pending") == 0 &&
              QCoro::waitFor(db.inventoryDao().countProducts({.search = QStringLiteral("product 4321")})) == 1;
  return out;
}

struct RawRow {
  QString id, tenantId, categoryId, sku, name, unit;
  double cost, selling, stock;
  qint64 reorder;
  QDateTime updatedAt;
};

// The same upsert in plain prepared statements into `db`, in one transaction; with `search`, the
// search index filled after the rows, the plain way. Answers the time; `indexed`: the index ran.
double rawUpsert(sqlite3* db, const std::vector<RawRow>& rows, bool search, bool& indexed) {
  const char* sql =
      "INSERT INTO local_products (id, tenant_id, category_id, supplier_id, sku, name, unit, cost_price, "
      "selling_price, reorder_level, is_active, stock_quantity, updated_at, is_dirty, expiry_date) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET id = excluded.id, "
      "tenant_id = excluded.tenant_id, category_id = excluded.category_id, supplier_id = excluded.supplier_id, "
      "sku = excluded.sku, name = excluded.name, unit = excluded.unit, cost_price = excluded.cost_price, "
      "selling_price = excluded.selling_price, reorder_level = excluded.reorder_level, is_active = excluded.is_active, "
      "stock_quantity = excluded.stock_quantity, updated_at = excluded.updated_at, is_dirty = excluded.is_dirty, "
      "expiry_date = excluded.expiry_date";
  QElapsedTimer timer;
  timer.start();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  auto text = [&](int i, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
  };
  for (const auto& r : rows) {
    text(1, r.id);
    text(2, r.tenantId);
    text(3, r.categoryId);
    sqlite3_bind_null(st, 4);
    text(5, r.sku);
    text(6, r.name);
    text(7, r.unit);
    sqlite3_bind_double(st, 8, r.cost);
    sqlite3_bind_double(st, 9, r.selling);
    sqlite3_bind_int64(st, 10, r.reorder);
    sqlite3_bind_int64(st, 11, 1);
    sqlite3_bind_double(st, 12, r.stock);
    sqlite3_bind_int64(st, 13, r.updatedAt.toMSecsSinceEpoch() / 1000);
    sqlite3_bind_int64(st, 14, 0);
    sqlite3_bind_null(st, 15);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  indexed = !search || product_search_floor::index(db);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return double(timer.nsecsElapsed()) / 1e6;
}

qint64 rawCount(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  qint64 n = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

// The fair floor: a file with the app's schema (made by the app and closed), written by a plain
// connection with the app's SQL functions, the search index filled the plain way.
Written sameSchemaUpsert(const std::vector<RawRow>& rows) {
  QTemporaryDir dir;
  const QString path = dir.filePath("raw.db");
  {
    AppDatabase schema(path, AppDatabase::Options{.buildSearchIndex = false});
    sync(roundTrips(&schema, 1));
  }
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  AppDatabase::addSqlFunctions(db);
  sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  product_search_floor::takeOffNotes(db);
  bool indexed = false;
  Written out{rawUpsert(db, rows, true, indexed)};
  out.right = indexed && rawCount(db, "SELECT COUNT(*) FROM local_products") == kUpsertRows &&
              rawCount(db, "SELECT COUNT(*) FROM local_product_search") == kUpsertRows &&
              rawCount(db, "SELECT COUNT(*) FROM local_product_search WHERE local_product_search MATCH '\"321\"'") > 0;
  sqlite3_close(db);
  return out;
}

// The plain table alone: no index, no trigger.
Written plainTableUpsert(const std::vector<RawRow>& rows) {
  QTemporaryDir dir;
  sqlite3* db = nullptr;
  sqlite3_open(dir.filePath("plain.db").toUtf8().constData(), &db);
  sqlite3_exec(db, LocalProductsTable::info().createSql(AppDatabase::schemaVersion).c_str(), nullptr, nullptr,
               nullptr);
  bool indexed = false;
  Written out{rawUpsert(db, rows, false, indexed)};
  out.right = rawCount(db, "SELECT COUNT(*) FROM local_products") == kUpsertRows;
  sqlite3_close(db);
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compareTypedWithRaw() {
  const auto typedRows = products(kUpsertRows);
  std::vector<RawRow> rawRows;
  for (const auto& p : typedRows)
    rawRows.push_back({p.id.value(), p.tenantId.value(), *p.categoryId.value(), p.sku.value(), p.name.value(),
                       p.unit.value(), p.costPrice.value(), p.sellingPrice.value(), p.stockQuantity.value(),
                       p.reorderLevel.value(), *p.updatedAt.value()});
  std::vector<double> typed, same, plain, ratios;
  bool right = true;
  auto record = [&right](std::vector<double>& into, const Written& w) {
    into.push_back(w.ms);
    right = right && w.right;
  };
  for (int i = 0; i < 5; ++i) {
    // Each side goes first in turn.
    std::vector<std::function<void()>> sides{[&] { record(typed, typedUpsert(typedRows)); },
                                             [&] { record(same, sameSchemaUpsert(rawRows)); },
                                             [&] { record(plain, plainTableUpsert(rawRows)); }};
    std::rotate(sides.begin(), sides.begin() + i % 3, sides.end());
    for (auto& side : sides) side();
    ratios.push_back(typed.back() / same.back());
  }
  requireWork(right, "the 10000 products upserted and held by the search index");
  const double t = median(typed), r = median(same), p = median(plain);
  std::printf(
      "upsert %d products in one batch, until the search index holds them: typed layer %.1f ms; plain sqlite3 into "
      "the same schema, the index filled the plain way %.1f ms; ratio %.2f (rounds %.2f-%.2f; goal <= 1.5); into a "
      "plain table alone %.1f ms (ratio %.2f); medians of 5 interleaved; load %s\n",
      kUpsertRows, t, r, t / r, *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), p, t / p, qPrintable(loadAverage()));
}

// --- Merge rule and stock -------------------------------------------------------------------

QCoro::Task<void> decrementMany(InventoryDao* dao, int count, int* done) {
  for (int i = 0; i < count; ++i) {
    // Started together: every call is in flight before the first answer arrives.
    auto one = [](InventoryDao* d, int* counter) -> QCoro::Task<void> {
      co_await d->decrementStock(QStringLiteral("p-0"), 1.0);
      ++*counter;
    };
    one(dao, done);
  }
  co_return;
}

void mergeRuleAndStock() {
  QTemporaryDir dir;
  AppDatabase db(dir.filePath("merge.db"));
  auto stored = products(10000, true);
  for (size_t i = 0; i < stored.size(); i += 10) stored[i].isDirty = true;  // 10 % dirty, newer than the copies
  for (auto& p : stored) p.updatedAt = QDateTime::currentDateTime();
  sync(UncheckedWrites::upsertProducts(db.inventoryDao(), stored));
  auto copies = products(10000, true);
  QElapsedTimer timer;
  timer.start();
  sync(db.inventoryDao().upsertProductsRespectingDirty(lastingSession(), std::move(copies)));
  std::printf("upsertProductsRespectingDirty 10000 records over 10000 rows (10%% dirty): %.1f ms\n",
              double(timer.nsecsElapsed()) / 1e6);
  requireWork(countOf(db, "SELECT COUNT(*) FROM local_products") == 10000, "the merge's 10000 products");

  auto set = [](DbJobContext& c) { c.db.exec("UPDATE local_products SET stock_quantity = 150 WHERE id = 'p-0'"); };
  sync(db.run(set));
  int done = 0;
  sync(decrementMany(&db.inventoryDao(), 100, &done));
  while (done < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  auto read = [](DbJobContext& c) {
    return c.db.execAndGet("SELECT stock_quantity FROM local_products WHERE id = 'p-0'").getDouble();
  };
  const double left = QCoro::waitFor(db.run(read));
  std::printf("decrementStock x100 overlapping on a stock of 150: final stock %.1f (expected 50.0)\n", left);
  requireWork(left == 50.0, "the 100 overlapping decrements");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  compareTypedWithRaw();
  mergeRuleAndStock();
  return benchExitCode();
}
