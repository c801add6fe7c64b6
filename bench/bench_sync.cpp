// Figures of the sync: the push of 1,000 queued writes to the fake server on loopback (with the
// in-memory session store, and with the system keychain when "keychain" is given: run it inside
// a D-Bus session with an unlocked gnome-keyring, as scripts/test does) beside the same requests
// sent through a plain QNetworkAccessManager with one plain commit per write; the pull of 10,000
// products and 10,000 orders of 3 lines, and the first pull of 100,000 products, each end to end
// (fetched, parsed, stored, the products' search index holding them) beside the same answer
// fetched by a plain QNetworkAccessManager, parsed and inserted with plain prepared sqlite3
// statements in one transaction into the same tables, the search index filled the plain way
// (product_search_floor.h), with the longest gap of the event loop (a 1 ms timer) during the
// pull. Every side checks what it stored (rows counted, the requests answered); one that did not
// do its work fails the program.
//
//   bench_sync [push] [keychain] [pull] [first]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "database/query.h"
#include "product_search_floor.h"
#include "platform/provider_container.h"
#include "platform/caching_secure_store.h"
#include "platform/secure_store.h"
#include "repositories/sync_repository.h"
#include "services/api_client.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/fake_server.h"
#include "utils/json_helpers.h"

namespace {

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

// The test world with a signed-in token and long time-outs (a pull of 10,000 records is slow).
struct Setup : AppWorld {
  Setup() : AppWorld(Options{.timeout = std::chrono::seconds(60)}) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("bench-token"));
  }
};

// The rows both sides push: 1,000 queued customer edits, all due.
void queueEdits(AppDatabase& db, const QDateTime& now) {
  auto fill = [now](DbJobContext& c) {
    c.transaction([&] {
      for (int i = 0; i < 1000; ++i) {
        const SyncQueueCompanion row{
            .operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
            .entityType = QStringLiteral("customer"),
            .entityLocalId = QStringLiteral("c-%1").arg(i),
            .httpMethod = QStringLiteral("PUT"),
            .endpoint = QStringLiteral("/sales/customers/c-%1").arg(i),
            .payloadJson = QStringLiteral(R"({"name":"Customer %1","phone":"+255700000000"})").arg(i),
            .createdAt = now,
            .nextRetryAt = now};
        query::insert(c, row);
      }
    });
  };
  QCoro::waitFor(job(db, fill));
}

// The floor the push is measured against, doing the push's work in plain Qt and plain SQLite:
// each queued write sent as the same PUT (same headers, body and key) to the same fake server
// through a plain QNetworkAccessManager, its answer parsed, then one commit on the database
// worker that completes its row and marks the next one in flight, in a file of its own with the
// app's tables and indexes (the first write's mark is one commit of its own, as in the push);
// the queue read first, and an empty pull last, as a pass does.
double fairFloor(FakeServer& server, const QString& path, const QDateTime& now) {
  AppDatabase db(path);
  queueEdits(db, now);
  QElapsedTimer timer;
  timer.start();
  struct Row {
    qint64 id;
    QByteArray operationId, endpoint, payload;
  };
  const std::vector<Row> rows = QCoro::waitFor(job(db, [](DbJobContext& c) {
    std::vector<Row> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.db.getHandle(),
                       "SELECT id, operation_id, endpoint, payload_json FROM sync_queue WHERE status IN (0, 3) "
                       "ORDER BY id",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto text = [st](int i) { return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
      out.push_back(Row{sqlite3_column_int64(st, 0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(st);
    return out;
  }));
  // One commit: row `done` completed (0 for none) and row `next` marked in flight (0 for none).
  sqlite3_stmt* complete = nullptr;
  sqlite3_stmt* mark = nullptr;
  auto commit = [&](qint64 done, qint64 next) {
    return job(db, [&, done, next](DbJobContext& c) {
      sqlite3* h = c.db.getHandle();
      if (!complete) {
        sqlite3_prepare_v2(h, "UPDATE sync_queue SET status = 4 WHERE id = ?", -1, &complete, nullptr);
        sqlite3_prepare_v2(h, "UPDATE sync_queue SET status = 1, sent_at = ? WHERE id = ? AND status IN (0, 3)", -1,
                           &mark, nullptr);
      }
      sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
      if (done) {
        sqlite3_bind_int64(complete, 1, done);
        sqlite3_step(complete);
        sqlite3_reset(complete);
      }
      if (next) {
        sqlite3_bind_int64(mark, 1, QDateTime::currentSecsSinceEpoch());
        sqlite3_bind_int64(mark, 2, next);
        sqlite3_step(mark);
        sqlite3_reset(mark);
      }
      sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
      return 0;
    });
  };
  QNetworkAccessManager http;
  http.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  const QString base = server.baseUrl() + QStringLiteral("/api/v1");
  int answered = 0;
  QCoro::waitFor(commit(0, rows.front().id));
  for (size_t i = 0; i < rows.size(); ++i) {
    QNetworkRequest request(QUrl(base + QString::fromUtf8(rows[i].endpoint)));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Idempotency-Key", rows[i].operationId);
    for (const auto& [name, value] : ApiClient::clientHeaders()) request.setRawHeader(name, value);
    request.setRawHeader("Authorization", "Bearer bench-token");
    QNetworkReply* reply = http.sendCustomRequest(request, "PUT", rows[i].payload);
    spinUntil([reply] { return reply->isFinished(); });
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
        QJsonDocument::fromJson(reply->readAll()).isObject())
      ++answered;
    reply->deleteLater();
    QCoro::waitFor(commit(rows[i].id, i + 1 < rows.size() ? rows[i + 1].id : 0));
  }
  // The pass ends with a pull, as the push's does: here an empty one.
  QNetworkRequest pull(QUrl(base + QStringLiteral("/sync/pull")));
  pull.setRawHeader("Accept", "application/json");
  pull.setRawHeader("Authorization", "Bearer bench-token");
  QNetworkReply* pulled = http.get(pull);
  spinUntil([pulled] { return pulled->isFinished(); });
  requireWork(QJsonDocument::fromJson(pulled->readAll()).isObject(), "the floor's pull answered");
  pulled->deleteLater();
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  QCoro::waitFor(job(db, [&](DbJobContext&) {
    sqlite3_finalize(complete);
    sqlite3_finalize(mark);
    return 0;
  }));
  const qint64 completed = QCoro::waitFor(
      job(db, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM sync_queue WHERE status = 4"); }));
  requireWork(answered == int(rows.size()) && completed == qint64(rows.size()),
              "the floor's 1000 writes answered and completed");
  return ms;
}

struct PushRound {
  double ms = 0, floorMs = 0;
  qint64 done = 0;
};

// One push of 1,000 queued writes; the floor runs right before or after it (alternately), on the
// same disk, so a drift of the machine weighs on both alike.
PushRound pushRound(bool keychain, bool floorFirst) {
  PushRound round;
  Setup s;
  std::shared_ptr<SecureStore> system;
  if (keychain) {
    // As makeSystemSecureStore() builds it: the keychain behind the session cache.
    system =
        std::make_shared<CachingSecureStore>(std::make_shared<KeychainSecureStore>(QStringLiteral("zorvek-bench")));
    s.container->overrideWithValue(secureStoreProvider, system);
    QCoro::waitFor(system->write(QStringLiteral("access_token"), QStringLiteral("bench-token")));
  }
  s.server.onJson("PUT", "^/api/v1/sales/customers/.*", 200, QJsonObject{{"ok", true}});
  s.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
  AppDatabase& db = s.container->read(appDatabaseProvider);
  const QDateTime now = s.clock->now();  // the world's clock stands still: every row is due
  queueEdits(db, now);
  SyncEngine& engine = s.container->read(syncEngineProvider);
  if (floorFirst) round.floorMs = fairFloor(s.server, s.dir.file(QStringLiteral("floor.db")), now);
  QElapsedTimer timer;
  timer.start();
  QCoro::waitFor(engine.flush());
  round.ms = double(timer.nsecsElapsed()) / 1e6;
  round.done = QCoro::waitFor(
      job(db, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM sync_queue WHERE status = 4"); }));
  if (!floorFirst) round.floorMs = fairFloor(s.server, s.dir.file(QStringLiteral("floor.db")), now);
  if (system) QCoro::waitFor(system->remove(QStringLiteral("access_token")));
  return round;
}

// Five rounds: each write's commit waits for the disk, whose pace on a shared machine swings by
// whole seconds over a thousand writes; the median round stands for the run.
constexpr int kPushRounds = 5;

void push(bool keychain) {
  std::vector<double> ours, floors, ratios;
  for (int r = 0; r < kPushRounds; ++r) {
    const PushRound round = pushRound(keychain, r % 2 == 1);
    requireWork(round.done == 1000, "the push's 1000 writes completed");
    ours.push_back(round.ms);
    floors.push_back(round.floorMs);
    ratios.push_back(round.ms / round.floorMs);
    std::printf(
        "push of 1000 queued writes (%s store), round %d: %.1f ms, %.0f writes/s (%lld completed); floor of the same "
        "requests and one plain commit per write: %.1f ms; ratio %.2f\n",
        keychain ? "keychain" : "in-memory", r + 1, round.ms, 1000.0 / (round.ms / 1000.0),
        static_cast<long long>(round.done), round.floorMs, round.ms / round.floorMs);
  }
  std::sort(ours.begin(), ours.end());
  std::sort(floors.begin(), floors.end());
  std::sort(ratios.begin(), ratios.end());
  const size_t mid = kPushRounds / 2;
  std::printf("push (%s store), medians of %d interleaved rounds: %.1f ms against %.1f ms; ratio %.2f (%.2f-%.2f); load %s\n",
              keychain ? "keychain" : "in-memory", kPushRounds, ours[mid], floors[mid], ratios[mid], ratios.front(), ratios.back(),
              qPrintable(loadAverage()));
}

// A pull's answer: `products` products, and `orders` orders of 3 lines each.
struct PullAnswer {
  QByteArray body;
  int products = 0;
  int orders = 0;
};

PullAnswer pullAnswer(int productCount, int orderCount) {
  QJsonArray products, orders;
  for (int i = 0; i < productCount; ++i)
    products.append(QJsonObject{{"id", QString("p-%1").arg(i)},
                                {"tenant_id", "t1"},
                                {"category_id", QString("cat-%1").arg(i % 20)},
                                {"sku", QString("SKU-%1").arg(i)},
                                {"name", QString("Product %1").arg(i)},
                                {"unit", "pcs"},
                                {"cost_price", 800 + i},
                                {"selling_price", 1000 + i},
                                {"reorder_level", 5},
                                {"is_active", true},
                                {"stock_quantity", 10 + i},
                                {"updated_at", "2026-12-14T08:00:00Z"}});
  for (int i = 0; i < orderCount; ++i) {
    QJsonArray items;
    for (int l = 0; l < 3; ++l)
      items.append(QJsonObject{{"id", QString("o-%1-%2").arg(i).arg(l)},
                               {"product_id", QString("p-%1").arg((i + l) % std::max(productCount, 1))},
                               {"product_name", "Product"},
                               {"quantity", 1 + l},
                               {"unit_price", 1000},
                               {"discount", 0},
                               {"line_total", 1000 * (1 + l)}});
    orders.append(QJsonObject{{"id", QString("o-%1").arg(i)},
                              {"tenant_id", "t1"},
                              {"user_id", "u1"},
                              {"order_number", QString("ORD-%1").arg(i)},
                              {"sale_type", "cash"},
                              {"status", "completed"},
                              {"subtotal", 6000},
                              {"tax_amount", 0},
                              {"total_amount", 6000},
                              {"payment_method", "cash"},
                              {"ordered_at", "2026-12-14T08:00:00Z"},
                              {"updated_at", "2026-12-14T08:00:00Z"},
                              {"items", items}});
  }
  QJsonObject body{{"pulled_at", "2026-12-14T09:00:00Z"}, {"products", products}};
  if (orderCount > 0) body.insert(QStringLiteral("sale_orders"), orders);
  return {QJsonDocument(body).toJson(QJsonDocument::Compact), productCount, orderCount};
}

void bindText(sqlite3_stmt* st, int i, const QJsonValue& v) {
  if (!v.isString()) {
    sqlite3_bind_null(st, i);
    return;
  }
  const QByteArray b = v.toString().toUtf8();
  sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}
qint64 seconds(const QJsonValue& v) {
  const auto t = parseDate(v);
  return t ? t->toSecsSinceEpoch() : 0;
}

// What a pull stored: the answer's rows in their tables, and the products in the search index.
struct Stored {
  qint64 products = 0, orders = 0, lines = 0, indexed = 0, waiting = 0;
  bool holds(const PullAnswer& answer) const {
    return products == answer.products && orders == answer.orders && lines == 3 * qint64(answer.orders) &&
           indexed == answer.products && waiting == 0;
  }
};
const char* const kStoredSql =
    "SELECT (SELECT COUNT(*) FROM local_products), (SELECT COUNT(*) FROM local_sale_orders), (SELECT COUNT(*) FROM "
    "local_sale_order_items), (SELECT COUNT(*) FROM local_product_search), (SELECT COUNT(*) FROM "
    "local_product_search_pending)";

// The floor: the answer fetched by a plain QNetworkAccessManager, parsed, and inserted with
// prepared statements in one transaction into the app's own tables and indexes (the file made by
// the app before the clock starts), the search index filled the plain way.
double plainPull(FakeServer& server, const QString& path, Stored& stored) {
  {
    AppDatabase schema(path, AppDatabase::Options{.buildSearchIndex = false});
    QCoro::waitFor(job(schema, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM sync_meta"); }));
  }
  QElapsedTimer timer;
  timer.start();
  QNetworkAccessManager http;
  QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/api/v1/sync/pull")));
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("Authorization", "Bearer bench-token");
  QNetworkReply* reply = http.get(request);
  spinUntil([reply] { return reply->isFinished(); });
  const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  AppDatabase::addSqlFunctions(db);  // the schema's triggers call them
  sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  product_search_floor::takeOffNotes(db);
  sqlite3_stmt *product = nullptr, *order = nullptr, *item = nullptr;
  sqlite3_prepare_v2(
      db,
      "INSERT INTO local_products (id, tenant_id, category_id, sku, name, unit, cost_price, selling_price, "
      "reorder_level, is_active, stock_quantity, updated_at, is_dirty) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0)",
      -1, &product, nullptr);
  sqlite3_prepare_v2(
      db,
      "INSERT INTO local_sale_orders (id, tenant_id, user_id, order_number, sale_type, status, subtotal, "
      "tax_amount, total_amount, payment_method, ordered_at, updated_at, sync_status) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0)",
      -1, &order, nullptr);
  sqlite3_prepare_v2(
      db,
      "INSERT INTO local_sale_order_items (id, sale_order_id, product_id, product_name, quantity, unit_price, "
      "discount, line_total) VALUES (?,?,?,?,?,?,?,?)",
      -1, &item, nullptr);
  bool stepped = true;
  auto step = [&stepped](sqlite3_stmt* st) {
    stepped = sqlite3_step(st) == SQLITE_DONE && stepped;
    sqlite3_reset(st);
  };
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const QJsonValue& v : body.value("products").toArray()) {
    const QJsonObject p = v.toObject();
    int i = 1;
    for (const char* k : {"id", "tenant_id", "category_id", "sku", "name", "unit"}) bindText(product, i++, p.value(k));
    sqlite3_bind_double(product, 7, parseDouble(p.value("cost_price")));
    sqlite3_bind_double(product, 8, parseDouble(p.value("selling_price")));
    sqlite3_bind_int64(product, 9, parseInt(p.value("reorder_level")));
    sqlite3_bind_int64(product, 10, p.value("is_active").toBool(true) ? 1 : 0);
    sqlite3_bind_double(product, 11, parseDouble(p.value("stock_quantity")));
    sqlite3_bind_int64(product, 12, seconds(p.value("updated_at")));
    step(product);
  }
  for (const QJsonValue& v : body.value("sale_orders").toArray()) {
    const QJsonObject o = v.toObject();
    int i = 1;
    for (const char* k : {"id", "tenant_id", "user_id", "order_number", "sale_type", "status"})
      bindText(order, i++, o.value(k));
    sqlite3_bind_double(order, 7, parseDouble(o.value("subtotal")));
    sqlite3_bind_double(order, 8, parseDouble(o.value("tax_amount")));
    sqlite3_bind_double(order, 9, parseDouble(o.value("total_amount")));
    bindText(order, 10, o.value("payment_method"));
    sqlite3_bind_int64(order, 11, seconds(o.value("ordered_at")));
    sqlite3_bind_int64(order, 12, seconds(o.value("updated_at")));
    step(order);
    for (const QJsonValue& lv : o.value("items").toArray()) {
      const QJsonObject l = lv.toObject();
      bindText(item, 1, l.value("id"));
      bindText(item, 2, o.value("id"));
      bindText(item, 3, l.value("product_id"));
      bindText(item, 4, l.value("product_name"));
      sqlite3_bind_double(item, 5, parseDouble(l.value("quantity")));
      sqlite3_bind_double(item, 6, parseDouble(l.value("unit_price")));
      sqlite3_bind_double(item, 7, parseDouble(l.value("discount")));
      sqlite3_bind_double(item, 8, parseDouble(l.value("line_total")));
      step(item);
    }
  }
  const bool indexed = product_search_floor::index(db);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  for (sqlite3_stmt* st : {product, order, item}) sqlite3_finalize(st);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, kStoredSql, -1, &count, nullptr);
  if (stepped && indexed && sqlite3_step(count) == SQLITE_ROW)
    stored = {sqlite3_column_int64(count, 0), sqlite3_column_int64(count, 1), sqlite3_column_int64(count, 2),
              sqlite3_column_int64(count, 3), sqlite3_column_int64(count, 4)};
  sqlite3_finalize(count);
  sqlite3_close(db);
  return ms;
}

struct PullRound {
  double ms = 0, fetchMs = 0, floorMs = 0, longestGapMs = 0, longestCpuMs = 0;
};

// One pull into an empty file beside its floor, the floor before or after it.
PullRound pullRound(const PullAnswer& answer, bool floorFirst) {
  PullRound round;
  Setup s;
  s.server.onResponse("GET", "/api/v1/sync/pull",
                      FakeResponse{200, answer.body, "application/json", {}, {}, false, false});
  Stored floorStored;
  const QString floorPath = s.dir.file(QStringLiteral("plain.db"));
  if (floorFirst) round.floorMs = plainPull(s.server, floorPath, floorStored);
  SyncRepository& repository = s.container->read(syncRepositoryProvider);
  AppDatabase& db = s.container->read(appDatabaseProvider);
  QCoro::waitFor(job(db, [](DbJobContext& c) { return query::scalar(c, "SELECT COUNT(*) FROM sync_meta"); }));  // open
  // The fetch alone, to tell the fake server's transfer apart from the work of the pull.
  QElapsedTimer timer;
  timer.start();
  QCoro::waitFor(s.container->read(apiClientProvider).get(QStringLiteral("/sync/pull")));
  round.fetchMs = double(timer.nsecsElapsed()) / 1e6;
  timer.restart();
  {
    EventLoopProbe probe;
    QCoro::waitFor(repository.pullServerChanges(lastingSession()));
    round.longestGapMs = probe.longestMs();
    round.longestCpuMs = probe.longestCpuMs();
  }
  round.ms = double(timer.nsecsElapsed()) / 1e6;
  const Stored stored = QCoro::waitFor(job(db, [](DbJobContext& c) {
    SQLite::Statement count(c.db, kStoredSql);
    count.executeStep();
    return Stored{count.getColumn(0).getInt64(), count.getColumn(1).getInt64(), count.getColumn(2).getInt64(),
                  count.getColumn(3).getInt64(), count.getColumn(4).getInt64()};
  }));
  if (!floorFirst) round.floorMs = plainPull(s.server, floorPath, floorStored);
  requireWork(stored.holds(answer), "the pull's rows stored and held by the search index");
  requireWork(floorStored.holds(answer), "the floor's rows stored and held by the search index");
  return round;
}

// Three rounds, each side first in turn; the medians stand for the run.
void pull(const char* what, const PullAnswer& answer) {
  std::vector<double> ours, floors, ratios, fetches, gaps, cpus;
  for (int r = 0; r < 3; ++r) {
    const PullRound round = pullRound(answer, r % 2 == 1);
    ours.push_back(round.ms);
    floors.push_back(round.floorMs);
    ratios.push_back(round.ms / round.floorMs);
    fetches.push_back(round.fetchMs);
    gaps.push_back(round.longestGapMs);
    cpus.push_back(round.longestCpuMs);
    std::printf("%s, round %d: pull %.1f ms (the HTTP fetch alone %.1f ms); floor %.1f ms; ratio %.2f\n", what, r + 1,
                round.ms, round.fetchMs, round.floorMs, round.ms / round.floorMs);
  }
  auto med = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "%s (%.1f MB answer), medians of 3 interleaved rounds: pull %.1f ms, fetched, parsed, stored and indexed; "
      "floor (plain fetch, parse, inserts and index) %.1f ms; ratio %.2f (%.2f-%.2f; goal <= 1.5); the HTTP fetch "
      "alone %.1f ms; longest event-loop gap %.1f ms (the UI thread's own CPU time in one gap at most %.1f ms); load "
      "%s\n",
      what, double(answer.body.size()) / 1e6, med(ours), med(floors), med(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), med(fetches),
      med(gaps), med(cpus), qPrintable(loadAverage()));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "ZorvekSync.info=false");
  QApplication app(argc, argv);
  // "push", "pull" or "first" runs only that figure.
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.contains(QStringLiteral("push"))) push(false);
  if (args.contains(QStringLiteral("keychain"))) push(true);
  if (args.isEmpty() || args.contains(QStringLiteral("pull")))
    pull("pull of 10000 products + 10000 orders x 3 lines", pullAnswer(10000, 10000));
  if (args.isEmpty() || args.contains(QStringLiteral("first")))
    pull("first pull of 100000 products", pullAnswer(100000, 0));
  return benchExitCode();
}
