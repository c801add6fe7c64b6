// Figures of recording a sale at a busy shop's size: `createOrder` of a three-line sale to a
// known customer on a file with 100,000 products and 50,000 orders (two lines each), beside the
// same statements prepared in plain sqlite3 and run in one transaction on a copy of that file
// with the same settings (the customer's name, each product's name and unit, the order, its
// lines, the stock decrements and the queued write). Both sides keep growing the same way.
//
//   bench_sales [Google Benchmark options]      e.g. bench_sales --benchmark_min_time=2
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/query.h"
#include "repositories/sales_repository.h"
#include "support/app_world.h"

namespace {

constexpr int productCount = 100000;
constexpr int orderCount = 50000;
constexpr int customerCount = 500;

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

// The products of sale `n`: three different ones spread over the catalogue.
std::string productOf(long n, int line) { return "p-" + std::to_string((n * 7919 + line * 33331) % productCount); }

// Products, customers and orders (one every ten minutes back from now), written in one job.
void fill(AppDatabase& db, const QDateTime& now) {
  const qint64 nowSecs = now.toSecsSinceEpoch();
  auto body = [nowSecs](DbJobContext& c) {
    c.transaction([&] {
      auto& product = c.prepare(
          "INSERT INTO local_products (id, tenant_id, sku, name, unit, cost_price, selling_price, reorder_level, "
          "is_active, stock_quantity, updated_at, is_dirty) VALUES (?, 't-1', ?, ?, 'pcs', ?, ?, 5, 1, ?, ?, 0)");
      for (int i = 0; i < productCount; ++i) {
        product.bind(1, "p-" + std::to_string(i));
        product.bind(2, "SKU-" + std::to_string(i));
        product.bind(3, "Product " + std::to_string(i));
        product.bind(4, 800.0 + i % 300);
        product.bind(5, 1000.0 + i % 300);
        product.bind(6, 1000000.0);
        product.bind(7, static_cast<int64_t>(nowSecs));
        product.exec();
        product.reset();
      }
      auto& customer = c.prepare(
          "INSERT INTO local_customers (id, tenant_id, name, phone, is_active, is_dirty) VALUES (?, 't-1', ?, ?, 1, "
          "0)");
      for (int i = 0; i < customerCount; ++i) {
        customer.bind(1, "c-" + std::to_string(i));
        customer.bind(2, "Customer " + std::to_string(i));
        customer.bind(3, "0700" + std::to_string(100000 + i));
        customer.exec();
        customer.reset();
      }
      auto& order = c.prepare(
          "INSERT INTO local_sale_orders (id, tenant_id, customer_id, customer_name, order_number, sale_type, status, "
          "subtotal, tax_amount, total_amount, payment_method, ordered_at, created_at, updated_at, sync_status) "
          "VALUES (?, 't-1', ?, ?, ?, 'cash', 'completed', ?, 0, ?, 'cash', ?, ?, ?, 0)");
      auto& line = c.prepare(
          "INSERT INTO local_sale_order_items (id, sale_order_id, product_id, product_name, product_unit, quantity, "
          "unit_price, discount, line_total) VALUES (?, ?, ?, ?, 'pcs', 1, ?, 0, ?)");
      for (int i = 0; i < orderCount; ++i) {
        const qint64 at = nowSecs - qint64(i) * 600;
        const double price = 1000.0 + i % 300;
        const std::string id = "o-" + std::to_string(i);
        order.bind(1, id);
        order.bind(2, "c-" + std::to_string(i % customerCount));
        order.bind(3, "Customer " + std::to_string(i % customerCount));
        order.bind(4, "SO-" + std::to_string(i));
        order.bind(5, 2 * price);
        order.bind(6, 2 * price);
        order.bind(7, static_cast<int64_t>(at));
        order.bind(8, static_cast<int64_t>(at));
        order.bind(9, static_cast<int64_t>(at));
        order.exec();
        order.reset();
        for (int l = 0; l < 2; ++l) {
          const std::string product = "p-" + std::to_string((i * 2 + l) % productCount);
          line.bind(1, id + "-" + std::to_string(l));
          line.bind(2, id);
          line.bind(3, product);
          line.bind(4, "Product " + product.substr(2));
          line.bind(5, price);
          line.bind(6, price);
          line.exec();
          line.reset();
        }
      }
      c.markChanged("local_sale_orders");
    });
  };
  QCoro::waitFor(job(db, body));
}

// The shop: the app's own file, and a twin made and filled the same way (then closed) for the
// plain statements, so both sides write into files of the same layout.
struct Shop {
  AppWorld world;
  QString floorPath = world.dir.file(QStringLiteral("plain.db"));

  Shop() {
    world.store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    world.store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-1"));
    world.store->setValue(QStringLiteral("user_id"), QStringLiteral("u-1"));
    world.store->setValue(QStringLiteral("active_branch"), QStringLiteral("{\"id\":\"b-1\",\"name\":\"Main\"}"));
    fill(world.db(), world.clock->now());
    AppDatabase twin(floorPath);
    fill(twin, world.clock->now());
  }
  SalesRepository& repository() { return world.container->read(salesRepositoryProvider); }
};

Shop& shop() {
  static Shop s;
  return s;
}

// The sale request as the new-sale screen builds it.
OrderedJsonObject saleRequest(long n) {
  QJsonArray items;
  for (int l = 0; l < 3; ++l)
    items.append(QJsonObject{{"product_id", QString::fromStdString(productOf(n, l))},
                             {"quantity", 1 + l},
                             {"unit_price", 1500},
                             {"discount", l == 2 ? 100 : 0}});
  return OrderedJsonObject{{"customer_id", QStringLiteral("c-%1").arg(n % customerCount)},
                           {"sale_type", "cash"},
                           {"payment_method", "cash"},
                           {"items", items}};
}

void ours(benchmark::State& state) {
  SalesRepository& repository = shop().repository();
  long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OrderedJsonObject request = saleRequest(n++);
    state.ResumeTiming();
    const SaleOrder made = QCoro::waitFor(repository.createOrder(std::move(request)));
    benchmark::DoNotOptimize(made.totalAmount);
  }
}

// The same statements on their own connection, prepared once, one transaction per sale.
class PlainSale {
 public:
  explicit PlainSale(const QString& path) {
    sqlite3_open(path.toUtf8().constData(), &db_);
    for (const char* sql : statements) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
      st_.push_back(st);
    }
  }
  ~PlainSale() {
    for (sqlite3_stmt* st : st_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  sqlite3* db() const { return db_; }

  void record(long n, qint64 now, const std::string& payload) {
    const std::string orderId = uuid();
    const std::string customerId = "c-" + std::to_string(n % customerCount);
    run(st_[0]);  // BEGIN
    std::string customerName;
    bind(st_[1], 1, customerId);
    if (sqlite3_step(st_[1]) == SQLITE_ROW) customerName = text(st_[1], 0);
    sqlite3_reset(st_[1]);
    std::string names[3], units[3];
    for (int l = 0; l < 3; ++l) {
      const std::string product = productOf(n, l);
      bind(st_[2], 1, product);
      if (sqlite3_step(st_[2]) == SQLITE_ROW) {
        names[l] = text(st_[2], 0);
        units[l] = text(st_[2], 1);
      }
      sqlite3_reset(st_[2]);
    }
    const double total = 1 * 1500 + 2 * 1500 + 3 * 1500 - 100;
    sqlite3_stmt* order = st_[3];
    bind(order, 1, orderId);
    bind(order, 2, customerId);
    bind(order, 3, customerName);
    sqlite3_bind_double(order, 4, total);
    sqlite3_bind_double(order, 5, total);
    for (int i = 6; i <= 8; ++i) sqlite3_bind_int64(order, i, now);
    run(order);
    for (int l = 0; l < 3; ++l) {
      sqlite3_stmt* line = st_[4];
      const std::string lineId = uuid();
      bind(line, 1, lineId);
      bind(line, 2, orderId);
      const std::string product = productOf(n, l);
      bind(line, 3, product);
      bind(line, 4, names[l]);
      bind(line, 5, units[l]);
      sqlite3_bind_double(line, 6, 1 + l);
      sqlite3_bind_double(line, 7, 1500);
      sqlite3_bind_double(line, 8, l == 2 ? 100 : 0);
      sqlite3_bind_double(line, 9, (1 + l) * 1500.0 - (l == 2 ? 100 : 0));
      run(line);
    }
    for (int l = 0; l < 3; ++l) {
      const std::string product = productOf(n, l);
      sqlite3_bind_double(st_[5], 1, 1 + l);
      bind(st_[5], 2, product);
      run(st_[5]);
    }
    const std::string operation = uuid();
    bind(st_[6], 1, operation);
    bind(st_[6], 2, orderId);
    bind(st_[6], 3, payload);
    sqlite3_bind_int64(st_[6], 4, now);
    sqlite3_bind_int64(st_[6], 5, now);
    run(st_[6]);
    run(st_[7]);  // COMMIT
  }

 private:
  static constexpr const char* statements[] = {
      "BEGIN",
      "SELECT name FROM local_customers WHERE id = ? AND is_active = 1",
      "SELECT name, unit FROM local_products WHERE id = ?",
      "INSERT INTO local_sale_orders (id, tenant_id, customer_id, customer_name, user_id, sale_type, status, subtotal, "
      "tax_amount, total_amount, payment_method, ordered_at, created_at, updated_at, sync_status) "
      "VALUES (?1, 't-1', ?2, ?3, 'u-1', 'cash', 'completed', ?4, 0.0, ?5, 'cash', ?6, ?7, ?8, 1)",
      "INSERT INTO local_sale_order_items (id, sale_order_id, product_id, product_name, product_unit, quantity, "
      "unit_price, discount, line_total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      "UPDATE local_products SET stock_quantity = MAX(0.0, stock_quantity - ?) WHERE id = ?",
      "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint, "
      "payload_json, created_at, next_retry_at) VALUES (?1, 'b-1', 'sale_order', ?2, 'POST', '/sales/orders', ?3, ?4, "
      "?5)",
      "COMMIT"};

  static std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
  static void bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
  static std::string text(sqlite3_stmt* st, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  }
  void run(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "plain sale: %s\n", sqlite3_errmsg(db_));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> st_;
};

void floor(benchmark::State& state) {
  PlainSale sale(shop().floorPath);
  const qint64 now = shop().world.clock->now().toSecsSinceEpoch();
  long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long i = n++;
    const QByteArray payload = saleRequest(i).toJson();
    state.ResumeTiming();
    sale.record(i, now, payload.toStdString());
  }
}

std::string pragma(sqlite3* db, const char* name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr);
  std::string value = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "?";
  sqlite3_finalize(st);
  return value;
}

// Prints Google Benchmark's table as usual and keeps each case's real time (the median of its
// repetitions when repeated), for the comparison.
class PairingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration ? !ms.count(run.run_name.function_name) : run.aggregate_name == "median")
        ms[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The disk's latency drifts: by default the two cases take turns over several repetitions,
  // and their medians are compared.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=8", interleave = "--benchmark_enable_random_interleaving=true",
              aggregates = "--benchmark_report_aggregates_only=true";
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::string(a).starts_with("--benchmark_repetitions"); }))
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), aggregates.data()});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  const std::string oursName = "sales: createOrder, 3 lines", floorName = "plain SQL: the same statements";
  benchmark::RegisterBenchmark(oursName.c_str(), ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(floorName.c_str(), floor)->Unit(benchmark::kMillisecond)->UseRealTime();
  shop();  // built before the clock starts
  {
    const auto settings = [](DbJobContext& c) {
      return c.db.execAndGet("PRAGMA journal_mode").getString() + ", synchronous " +
             c.db.execAndGet("PRAGMA synchronous").getString();
    };
    const std::string app = QCoro::waitFor(job(shop().world.db(), settings));
    PlainSale plain(shop().floorPath);
    std::printf("journal mode %s (app), %s, synchronous %s (plain)\n", app.c_str(),
                pragma(plain.db(), "journal_mode").c_str(), pragma(plain.db(), "synchronous").c_str());
  }
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d products, %d orders; load %s\n", productCount, orderCount, qPrintable(loadAverage()));
  if (reporter.ms.count(oursName) && reporter.ms.count(floorName)) {
    const double o = reporter.ms[oursName], f = reporter.ms[floorName];
    std::printf("createOrder %8.3f ms; plain SQL %8.3f ms; ratio %5.2f (target <= 1.5); %s 10 ms\n", o, f, o / f,
                o < 10.0 ? "under" : "NOT under");
  }
  return 0;
}
