// Figures of recording a sale at a busy shop's size: `createOrder` of a three-line sale to a
// known customer on a file with 100,000 products and 50,000 orders (two lines each), beside the
// same statements prepared in plain sqlite3 and run in one transaction on a copy of that file
// with the same settings (the customer's name, each product's name and unit, the order, its
// lines, the stock decrements and the queued write, and the look-up of each id the sale names
// among the 50,500 accepted creates the queue keeps). Both sides keep growing the same way.
// The plain connection is a bare one, without the app's SQL functions: the triggers a sale sets
// off (the stock value's) use SQLite's own only, and every statement of the floor is checked, so
// a write that needed one would fail the run rather than store nothing.
//
// Then what follows a sale with the sales tab's order list live: the wall time from the call
// to the published sales state showing the sale among the list's rows read again (beside the
// same statements plus a plain SELECT of the list's first page into a vector), and the UI
// thread's share of it, the delivery of the new rows (beside copying a whole list's pointers).
//
//   bench_sales [Google Benchmark options]      e.g. bench_sales --benchmark_min_time=2
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "database/query.h"
#include "providers/sales_provider.h"
#include "repositories/sales_repository.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"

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
      // Every order and customer was made on a device once: the queue keeps their accepted creates,
      // which every sale looks its ids up in.
      auto& queued = c.prepare(
          "INSERT INTO sync_queue (operation_id, entity_type, entity_local_id, entity_server_id, http_method, "
          "endpoint, payload_json, status, created_at, next_retry_at) VALUES (?, ?, ?, ?, 'POST', ?, '{}', 4, ?, ?)");
      const auto accepted = [&](const char* type, const std::string& id, const char* endpoint) {
        queued.bind(1, "op-" + id);
        queued.bind(2, type);
        queued.bind(3, "device-" + id);
        queued.bind(4, id);
        queued.bind(5, endpoint);
        queued.bind(6, static_cast<int64_t>(nowSecs));
        queued.bind(7, static_cast<int64_t>(nowSecs));
        queued.exec();
        queued.reset();
      };
      for (int i = 0; i < customerCount; ++i) accepted("customer", "c-" + std::to_string(i), "/sales/customers");
      for (int i = 0; i < orderCount; ++i) accepted("sale_order", "o-" + std::to_string(i), "/sales/orders");
      c.markChanged("local_sale_orders");
    });
  };
  awaitTask(job(db, body), std::chrono::minutes(10));
}

qint64 countOf(AppDatabase& db, const char* table) {
  return dbJob(db, [table](DbJobContext& c) {
    return c.db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt64();
  });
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
    for (AppDatabase* db : {&world.db(), &twin})
      requireWork(countOf(*db, "local_products") == productCount && countOf(*db, "local_sale_orders") == orderCount,
                  "the shop and its twin filled");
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

// A sale made whole: its customer's name and each line's product found.
bool recordedWhole(const SaleOrder& made) {
  return !made.id.isEmpty() && made.customerName && made.items && made.items->size() == 3 &&
         std::all_of(made.items->begin(), made.items->end(),
                     [](const SaleOrderItem& i) { return i.productName.has_value(); });
}

void ours(benchmark::State& state) {
  SalesRepository& repository = shop().repository();
  const qint64 before = countOf(shop().world.db(), "local_sale_orders");
  long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OrderedJsonObject request = saleRequest(n++);
    state.ResumeTiming();
    const SaleOrder made = awaitTask(repository.createOrder(std::move(request)));
    benchmark::DoNotOptimize(made.totalAmount);
    if (!requireWork(state, recordedWhole(made), "the sale recorded with its customer and products")) return;
  }
  requireWork(state, countOf(shop().world.db(), "local_sale_orders") == before + qint64(state.iterations()),
              "every sale stored");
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
  bool prepared() const {
    return std::none_of(st_.begin(), st_.end(), [](sqlite3_stmt* st) { return !st; });
  }

  // Answers whether every statement did its work: the customer and the products found, each
  // write done, the commit made.
  bool record(long n, qint64 now, const std::string& payload) {
    done_ = true;
    const std::string orderId = uuid();
    const std::string customerId = "c-" + std::to_string(n % customerCount);
    run(st_[0]);  // BEGIN
    // Each id the sale names is looked up among the accepted creates (none is found here).
    for (int l = -1; l < 3; ++l) {
      bind(st_[8], 1, l < 0 ? customerId : productOf(n, l));
      sqlite3_step(st_[8]);
      sqlite3_reset(st_[8]);
    }
    std::string customerName;
    bind(st_[1], 1, customerId);
    const bool customerFound = sqlite3_step(st_[1]) == SQLITE_ROW;
    if (customerFound) customerName = text(st_[1], 0);
    done_ = done_ && customerFound;
    sqlite3_reset(st_[1]);
    std::string names[3], units[3];
    for (int l = 0; l < 3; ++l) {
      const std::string product = productOf(n, l);
      bind(st_[2], 1, product);
      if (sqlite3_step(st_[2]) == SQLITE_ROW) {
        names[l] = text(st_[2], 0);
        units[l] = text(st_[2], 1);
      } else {
        done_ = false;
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
    return done_;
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
      "UPDATE local_products SET stock_quantity = MAX(0.0, ROUND(stock_quantity - ?, 6)) + 0.0 WHERE id = ?",
      "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint, "
      "payload_json, created_at, next_retry_at) VALUES (?1, 'b-1', 'sale_order', ?2, 'POST', '/sales/orders', ?3, ?4, "
      "?5)",
      "COMMIT",
      "SELECT entity_server_id FROM sync_queue WHERE entity_local_id = ? AND http_method = 'POST' AND "
      "entity_server_id IS NOT NULL AND status IN (4) ORDER BY id DESC LIMIT 1"};

  static std::string uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
  static void bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
  static std::string text(sqlite3_stmt* st, int column) {
    return reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  }
  // Runs a statement; one that writes must change a row (BEGIN and COMMIT count as reads here).
  void run(sqlite3_stmt* st) {
    const bool write = !sqlite3_stmt_readonly(st);
    if (sqlite3_step(st) != SQLITE_DONE || (write && sqlite3_changes(db_) != 1)) {
      std::fprintf(stderr, "plain sale: %s\n", sqlite3_errmsg(db_));
      done_ = false;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }

  bool done_ = true;
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> st_;
};

void floor(benchmark::State& state) {
  PlainSale sale(shop().floorPath);
  if (!requireWork(state, sale.prepared(), "the floor's statements prepared")) return;
  const qint64 now = shop().world.clock->now().toSecsSinceEpoch();
  long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long i = n++;
    const QByteArray payload = saleRequest(i).toJson();
    state.ResumeTiming();
    if (!requireWork(state, sale.record(i, now, payload.toStdString()), "the sale's statements did their work")) return;
  }
}

// --- After a sale, with the order list live -----------------------------------------------

// Times each event the UI thread handles at the top level, and keeps the time of the last one
// during which the sales state took a new list from the table (the watch's delivery).
class UiThreadClock : public QCoreApplication {
 public:
  using QCoreApplication::QCoreApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool top = depth_++ == 0;
    if (top) published_ = false;
    const auto start = std::chrono::steady_clock::now();
    const bool handled = QCoreApplication::notify(receiver, event);
    if (top && published_)
      deliverySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    --depth_;
    return handled;
  }
  void markPublished() { published_ = true; }

  double deliverySeconds = 0.0;

 private:
  int depth_ = 0;
  bool published_ = false;
};

UiThreadClock& uiThreadClock() { return *static_cast<UiThreadClock*>(QCoreApplication::instance()); }

// The size of the app's order list at the last sale, which the plain list read matches.
qsizetype listedOrders = orderCount;

// The sales tab's state over the shop's file, made as the container makes it, its first list
// arrived. One per run, so the createOrder case runs without a watch re-reading the list behind
// each sale. The sync engine is stopped: its push of each sale to the fake server (which has no
// route for it) is no part of the local path measured here.
class LiveSales {
 public:
  LiveSales() : notifier_(makeSalesNotifier(*shop().world.container)) {
    shop().world.container->read(syncEngineProvider).dispose();
    QObject::connect(notifier_.get(), &NotifierBase::changed, [this] {
      if (expected_ < 0 || published_) return;
      // The sale is the one row the list did not show before. Sales of the same second sort by
      // id, so it need not be on top: on the still clock it often is not.
      const QList<SaleOrder>& shown = notifier_->state().orders;
      if (std::none_of(shown.begin(), shown.end(), [this](const SaleOrder& o) { return !shownBefore_.contains(o.id); }))
        return;
      published_ = true;
      uiThreadClock().markPublished();
    });
    while (notifier_->state().isLoading) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  // Records sale `n` through the repository, then handles the UI thread's events until the
  // state holds the table's list with it; answers whether the sale was made whole and the list
  // holds a page.
  bool sell(OrderedJsonObject request) {
    // A second after the last sale: the newest sale, on top of the list's first page. On a still
    // clock every sale shares one second and sorts among the others by id, below the window once
    // more than a page of them share it.
    shop().world.clock->advance(std::chrono::seconds(1));
    expected_ = notifier_->state().counters.totalOrders + 1;
    shownBefore_.clear();
    for (const SaleOrder& o : notifier_->state().orders) shownBefore_.insert(o.id);
    published_ = false;
    const SaleOrder made = awaitTask(shop().repository().createOrder(std::move(request)));
    benchmark::DoNotOptimize(made.totalAmount);
    while (!published_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    listedOrders = expected_;
    return recordedWhole(made) && notifier_->state().orders.size() >= SalesNotifier::kPageSize;
  }

 private:
  std::shared_ptr<SalesNotifier> notifier_;
  qsizetype expected_ = -1;
  QSet<QString> shownBefore_;  // the orders the list showed before the sale
  bool published_ = false;
};

void afterSale(benchmark::State& state) {
  LiveSales sales;
  static long n = 1000000;  // apart from the createOrder case's sales
  for (auto _ : state) {
    state.PauseTiming();
    OrderedJsonObject request = saleRequest(n++);
    state.ResumeTiming();
    if (!requireWork(state, sales.sell(std::move(request)), "the sale recorded and listed")) return;
  }
  state.counters["orders"] = double(listedOrders);
}

void uiShare(benchmark::State& state) {
  LiveSales sales;
  static long n = 2000000;
  for (auto _ : state) {
    OrderedJsonObject request = saleRequest(n++);
    if (!requireWork(state, sales.sell(std::move(request)), "the sale recorded and listed")) return;
    state.SetIterationTime(uiThreadClock().deliverySeconds);
  }
  state.counters["orders"] = double(listedOrders);
}

// An order row as plain values.
struct PlainOrder {
  std::string id, tenantId, customerId, customerName, userId, orderNumber, saleType, status;
  double subtotal = 0, taxAmount = 0, totalAmount = 0;
  std::string paymentMethod, paymentRef, notes, invoiceId;
  int64_t orderedAt = 0, createdAt = 0, updatedAt = 0, syncStatus = 0;
};

// Every column of the newest `limit` orders, newest created first, into plain structs.
class PlainOrderList {
 public:
  explicit PlainOrderList(sqlite3* db) {
    prepared_ =
        SQLITE_OK == sqlite3_prepare_v2(
                         db,
                         "SELECT id, tenant_id, customer_id, customer_name, user_id, order_number, sale_type, status, "
                         "subtotal, tax_amount, total_amount, payment_method, payment_ref, notes, invoice_id, "
                         "ordered_at, created_at, updated_at, sync_status FROM local_sale_orders "
                         "ORDER BY created_at DESC LIMIT ?",
                         -1, &st_, nullptr);
  }
  ~PlainOrderList() { sqlite3_finalize(st_); }
  bool prepared() const { return prepared_; }

  std::vector<PlainOrder> read(qsizetype limit) {
    std::vector<PlainOrder> out;
    out.reserve(size_t(limit));
    sqlite3_bind_int64(st_, 1, limit);
    while (sqlite3_step(st_) == SQLITE_ROW) {
      PlainOrder o;
      std::string* texts[] = {&o.id,     &o.tenantId,    &o.customerId, &o.customerName,
                              &o.userId, &o.orderNumber, &o.saleType,   &o.status};
      for (int i = 0; i < 8; ++i) *texts[i] = text(i);
      o.subtotal = sqlite3_column_double(st_, 8);
      o.taxAmount = sqlite3_column_double(st_, 9);
      o.totalAmount = sqlite3_column_double(st_, 10);
      o.paymentMethod = text(11);
      o.paymentRef = text(12);
      o.notes = text(13);
      o.invoiceId = text(14);
      o.orderedAt = sqlite3_column_int64(st_, 15);
      o.createdAt = sqlite3_column_int64(st_, 16);
      o.updatedAt = sqlite3_column_int64(st_, 17);
      o.syncStatus = sqlite3_column_int64(st_, 18);
      out.push_back(std::move(o));
    }
    sqlite3_reset(st_);
    return out;
  }

 private:
  std::string text(int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
    return value ? std::string(value, size_t(sqlite3_column_bytes(st_, column))) : std::string();
  }
  sqlite3_stmt* st_ = nullptr;
  bool prepared_ = false;
};

// The same statements as a sale, then the order rows read back as the app's list holds them.
void afterSaleFloor(benchmark::State& state) {
  PlainSale sale(shop().floorPath);
  PlainOrderList list(sale.db());
  if (!requireWork(state, sale.prepared() && list.prepared(), "the floor's statements prepared")) return;
  const qint64 now = shop().world.clock->now().toSecsSinceEpoch();
  static long n = 1000000;
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long i = n++;
    const QByteArray payload = saleRequest(i).toJson();
    state.ResumeTiming();
    const bool recorded = sale.record(i, now, payload.toStdString());
    rows = list.read(SalesNotifier::kPageSize).size();
    if (!requireWork(state, recorded && rows == size_t(SalesNotifier::kPageSize), "the sale stored and a page read"))
      return;
  }
  state.counters["orders"] = double(rows);
}

// The floor of the UI thread's share: the list's pointers copied into a list.
void copyPointers(benchmark::State& state) {
  static const QList<SaleOrder> orders(orderCount);
  for (auto _ : state) {
    QList<const SaleOrder*> pointers;
    pointers.reserve(orders.size());
    for (const SaleOrder& o : orders) pointers.append(&o);
    benchmark::DoNotOptimize(pointers.constData());
    if (!requireWork(state, pointers.size() == orderCount, "every pointer copied")) return;
  }
}

std::string pragma(sqlite3* db, const char* name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr);
  std::string value = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "?";
  sqlite3_finalize(st);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  // The local calendar day of the counters is worked out in a real zone, as in a shop.
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  UiThreadClock app(argc, argv);
  initializeInterleaved(argc, argv, 8);
  struct Pair {
    std::string label, ours, floor;
    double target;       // ms, 0 for none
    double ratioTarget;  // 0 for none
  };
  const std::vector<Pair> pairs = {
      {"createOrder, 3 lines", "sales: createOrder, 3 lines", "plain SQL: the same statements", 10.0, 1.5},
      {"sale to published state", "sales: sale to published state, list live",
       "plain SQL: the same statements + SELECT of the orders", 0.0, 0.0},
      {"UI thread: new list delivered", "sales: UI thread's share of the new list", "plain Qt: copy the pointers", 16.0,
       0.0}};
  benchmark::RegisterBenchmark(pairs[0].ours.c_str(), ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[0].floor.c_str(), floor)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].ours.c_str(), afterSale)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(pairs[1].floor.c_str(), afterSaleFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
  // Each sale takes far longer than the UI thread's share timed: a fixed count keeps the run short.
  benchmark::RegisterBenchmark(pairs[2].ours.c_str(), uiShare)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(12);
  benchmark::RegisterBenchmark(pairs[2].floor.c_str(), copyPointers)->Unit(benchmark::kMillisecond)->UseRealTime();
  shop();  // built before the clock starts
  {
    const auto settings = [](DbJobContext& c) {
      return c.db.execAndGet("PRAGMA journal_mode").getString() + ", synchronous " +
             c.db.execAndGet("PRAGMA synchronous").getString();
    };
    const std::string mode = awaitTask(job(shop().world.db(), settings));
    PlainSale plain(shop().floorPath);
    std::printf("journal mode %s (app), %s, synchronous %s (plain)\n", mode.c_str(),
                pragma(plain.db(), "journal_mode").c_str(), pragma(plain.db(), "synchronous").c_str());
  }
  PairingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n%d products, %d orders at the start; load %s\n", productCount, orderCount, qPrintable(loadAverage()));
  for (const Pair& p : pairs) {
    if (!reporter.ms.count(p.ours) || !reporter.ms.count(p.floor)) continue;  // filtered out
    const double o = reporter.ms[p.ours], f = reporter.ms[p.floor];
    std::printf("%-32s %9.3f ms; floor %9.3f ms; ratio %7.2f", p.label.c_str(), o, f, o / f);
    if (p.ratioTarget > 0) std::printf(" (target <= %.1f)", p.ratioTarget);
    if (p.target > 0) std::printf("; %s %.0f ms", o < p.target ? "under" : "NOT under", p.target);
    std::printf("\n");
  }
  return benchExitCode();
}
