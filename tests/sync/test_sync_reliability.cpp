// The promises of the offline-first design under a misbehaving network: no write is lost and
// none is recorded twice.
#include <QJsonArray>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>

#include "database/daos/services_dao.h"
#include "support/lock_watch.h"
#include "sync_fixture.h"
#include "support/test_registry.h"

using sync_test::await;

namespace {

QJsonObject obj(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

void insertCustomer(SyncFixture& f, const QString& id, const QString& name) {
  const LocalCustomersCompanion customer{.id = id, .tenantId = QStringLiteral("t1"), .name = name, .isDirty = true};
  await(f.salesDao().insertCustomer(customer));
}

void insertOrder(SyncFixture& f, const QString& id, std::optional<QString> customerId = std::nullopt) {
  const LocalSaleOrdersCompanion order{.id = id,
                                       .tenantId = QStringLiteral("t1"),
                                       .customerId = customerId,
                                       .status = QStringLiteral("completed"),
                                       .totalAmount = 1000.0,
                                       .syncStatus = qint64(1)};
  await(f.salesDao().insertOrder(order));
  const LocalSaleOrderItemsCompanion line{
      .id = id + "-l1", .saleOrderId = id, .quantity = 1.0, .unitPrice = 1000.0, .lineTotal = 1000.0};
  await(f.salesDao().insertOrderItem(line));
}

}  // namespace

class SyncReliabilityTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncFixture> f;

 private slots:
  void init() { f = std::make_unique<SyncFixture>(); }
  void cleanup() { f.reset(); }

  // The server stores the sale, but no answer of the first pass arrives, not even to a re-send
  // by the HTTP stack: only the engine's next pass can deliver it, and it must reuse the key.
  void lostReplyIsResentWithTheSameKeyAndStoredOnce() {
    f->server.setIdempotencyDedup(true);
    auto stored = std::make_shared<std::atomic<int>>(0);
    f->server.on("POST", "/api/v1/sales/orders", [stored](const RecordedRequest&) {
      stored->fetch_add(1);
      return FakeResponse::json(201, QJsonObject{{"id", "srv-1"}});
    });
    f->server.on("GET", "/api/v1/sync/pull", [stored](const RecordedRequest&) {
      QJsonArray orders;
      if (*stored > 0)
        orders.append(QJsonObject{
            {"id", "srv-1"},
            {"tenant_id", "t1"},
            {"status", "completed"},
            {"total_amount", 1000},
            {"items", QJsonArray{QJsonObject{
                          {"id", "srv-1-l1"}, {"quantity", 1}, {"unit_price", 1000}, {"line_total", 1000}}}}});
      return FakeResponse::json(QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}, {"sale_orders", orders}});
    });
    insertOrder(*f, "dev-1");
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", obj(R"({"total_amount":1000})"), "dev-1");
    f->clock->timeScale = 100.0;  // the retry timer stays out of the way

    f->server.setLoseAllAnswers(true);
    f->flush();
    const size_t firstPass = f->sent("POST", "/sales/orders").size();
    QVERIFY(firstPass >= 1);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::pending));  // held for the next pass, due at once
    QCOMPARE(f->text("SELECT id FROM local_sale_orders"), QString("dev-1"));

    f->server.setLoseAllAnswers(false);
    f->flush();  // unforced: a held row needs no forced pass

    const auto sent = f->sent("POST", "/sales/orders");
    QCOMPARE(sent.size(), firstPass + 1);
    for (const RecordedRequest& request : sent) QCOMPARE(request.header("X-Idempotency-Key"), f->row(id).operationId);
    QCOMPARE(stored->load(), 1);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->row(id).entityServerId, std::optional<QString>("srv-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders"), 1);
    QCOMPARE(f->text("SELECT id FROM local_sale_orders"), QString("srv-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items"), 1);
  }

  // The server stores a sale, then the connection drops before its answer. That pass holds the
  // row and does not pull (the server's copy would stand beside the device's row and count
  // twice); the 5 s retry resends it under the same key, re-keys the row, and only then pulls.
  void lostCreateAnswerIsResentBeforeAnyPull() {
    struct Orders {
      std::mutex mutex;
      std::set<QString> keys;  // one stored order per idempotency key
      std::atomic<bool> dropAnswers{true};
    };
    auto server = std::make_shared<Orders>();
    f->server.on("POST", "/api/v1/sales/orders", [server](const RecordedRequest& request) {
      std::lock_guard lock(server->mutex);
      server->keys.insert(request.header("X-Idempotency-Key"));
      FakeResponse answer = FakeResponse::json(201, QJsonObject{{"id", "srv-1"}});
      answer.dropConnection = server->dropAnswers;
      return answer;
    });
    f->server.on("GET", "/api/v1/sync/pull", [server](const RecordedRequest&) {
      std::lock_guard lock(server->mutex);
      QJsonArray orders;
      if (!server->keys.empty())
        orders.append(QJsonObject{
            {"id", "srv-1"},
            {"tenant_id", "t1"},
            {"status", "completed"},
            {"total_amount", 1000},
            {"items", QJsonArray{QJsonObject{
                          {"id", "srv-1-l1"}, {"quantity", 1}, {"unit_price", 1000}, {"line_total", 1000}}}}});
      return FakeResponse::json(QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}, {"sale_orders", orders}});
    });
    insertOrder(*f, "dev-1");
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", obj(R"({"total_amount":1000})"), "dev-1");
    auto storedOrders = [server] {
      std::lock_guard lock(server->mutex);
      return server->keys.size();
    };

    f->flush();
    QCOMPARE(storedOrders(), size_t(1));
    QCOMPARE(f->sent("GET", "/sync/pull").size(), size_t(0));
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::pending));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders"), 1);
    QVERIFY(f->engine().hasRetryTimer());

    server->dropAnswers = false;
    QVERIFY(waitUntil([&] {
      return !f->engine().hasRetryTimer() && !f->engine().isFlushing() && f->sent("GET", "/sync/pull").size() == 1;
    }));
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(storedOrders(), size_t(1));
    for (const RecordedRequest& request : f->sent("POST", "/sales/orders"))
      QCOMPARE(request.header("X-Idempotency-Key"), f->row(id).operationId);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders"), 1);
    QCOMPARE(f->text("SELECT id FROM local_sale_orders"), QString("srv-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items"), 1);
  }

  // An edit made offline to a record made offline is still queued when the create is accepted:
  // the re-key keeps the record marked, so the pull (of customers; services are refreshed by
  // their own list) does not overwrite the edit.
  void offlineEditSurvivesThePullWhileQueued_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("createPath");
    QTest::addColumn<QString>("editMethod");
    QTest::addColumn<QString>("pullKey");  // a kind the pull does not know is ignored
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("marker");
    QTest::newRow("customer") << "customer"
                              << "/sales/customers"
                              << "PUT"
                              << "customers"
                              << "local_customers"
                              << "is_dirty";
    QTest::newRow("service") << "service"
                             << "/services"
                             << "PATCH"
                             << "services"
                             << "local_services"
                             << "sync_status";
  }
  void offlineEditSurvivesThePullWhileQueued() {
    QFETCH(QString, kind);
    QFETCH(QString, createPath);
    QFETCH(QString, editMethod);
    QFETCH(QString, pullKey);
    QFETCH(QString, table);
    QFETCH(QString, marker);
    if (kind == "customer") {
      insertCustomer(*f, "dev-c", "Edited offline");
    } else {
      const LocalServicesCompanion service{.id = QStringLiteral("dev-c"),
                                           .tenantId = QStringLiteral("t1"),
                                           .name = QStringLiteral("Edited offline"),
                                           .syncStatus = qint64(1)};
      await(f->container->read(servicesDaoProvider).insertService(service));
    }
    f->queue(kind, "POST", createPath, obj(R"({"name":"First name"})"), "dev-c");
    const qint64 edit = f->queue(kind, editMethod, createPath + "/dev-c", obj(R"({"name":"Edited offline"})"), "dev-c");
    f->server.onJson("POST", "/api/v1" + createPath, 201, QJsonObject{{"id", "srv-c"}});
    f->server.onJson(editMethod, "/api/v1" + createPath + "/srv-c", 500, QJsonObject{});
    const QJsonObject copy{{"id", "srv-c"}, {"tenant_id", "t1"}, {"name", "First name"}};
    f->server.onJson("GET", "/api/v1/sync/pull", 200,
                     QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}, {pullKey, QJsonArray{copy}}});
    const std::string where = " FROM " + table.toStdString() + " WHERE id = 'srv-c'";

    f->flush();

    QCOMPARE(f->row(edit).status, qint64(SyncQueueStatus::waitingRetry));
    QCOMPARE(f->text("SELECT name" + where), QString("Edited offline"));
    QCOMPARE(f->scalar("SELECT " + marker.toStdString() + where), 1);

    // Once the edit is accepted too, the record follows the server again.
    f->server.onJson(editMethod, "/api/v1" + createPath + "/srv-c", 200, QJsonObject{});
    f->flush(true);
    QCOMPARE(f->row(edit).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->scalar("SELECT " + marker.toStdString() + where), 0);
    if (kind == "customer") QCOMPARE(f->text("SELECT name" + where), QString("First name"));
  }

  // Completing the queue row and moving the sale to the server's id commit together: when one
  // cannot be written, neither is, and the next pass does both.
  void reKeyAndCompletionCommitTogether() {
    insertOrder(*f, "dev-1");
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", obj(R"({"total_amount":1000})"), "dev-1");
    f->server.setIdempotencyDedup(true);
    f->server.onJson("POST", "/api/v1/sales/orders", 201, QJsonObject{{"id", "srv-1"}});
    f->exec(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF status ON sync_queue WHEN NEW.status = 4 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    f->flush();
    QVERIFY(f->row(id).status != qint64(SyncQueueStatus::completed));
    QCOMPARE(f->text("SELECT id FROM local_sale_orders"), QString("dev-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items WHERE sale_order_id = 'dev-1'"), 1);

    f->exec("DROP TRIGGER refuse");
    f->flush(true);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->text("SELECT id FROM local_sale_orders"), QString("srv-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items WHERE sale_order_id = 'srv-1'"), 1);
  }

  // The process stopped while a row was being sent.
  void interruptedPassResendsTheRowInFlight() {
    LogCapture log("ZorvekSync");
    const qint64 id = f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"Asha"})"), "c1");
    f->exec("UPDATE sync_queue SET status = 1");
    const QString key = f->row(id).operationId;
    f->container.reset();
    f->open();
    f->server.onJson("PUT", "/api/v1/sales/customers/c1", 200, QJsonObject{});

    f->flush();

    const auto sent = f->sent("PUT", "/sales/customers/c1");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("X-Idempotency-Key"), key);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(log.count("reset 1 in-flight row(s) back to pending"), 1);
  }

  // A customer made offline, a credit sale to them and an edit, then the network returns.
  void offlineDayReachesTheServerInOrderUnderServerIds() {
    f->server.onJson("POST", "/api/v1/sales/customers", 201, QJsonObject{{"id", "cust-srv"}});
    f->server.onJson("POST", "/api/v1/sales/orders", 201, QJsonObject{{"id", "ord-srv"}});
    f->server.onJson("PUT", "/api/v1/sales/customers/cust-srv", 200, QJsonObject{{"id", "cust-srv"}});
    insertCustomer(*f, "dev-c", "Neema");
    f->queue("customer", "POST", "/sales/customers", obj(R"({"name":"Neema"})"), "dev-c");
    insertOrder(*f, "dev-o", QStringLiteral("dev-c"));
    f->queue("sale_order", "POST", "/sales/orders",
             obj(R"({"customer_id":"dev-c","sale_type":"credit","items":[{"product_id":"p1","quantity":1}]})"),
             "dev-o");
    f->queue("customer", "PUT", "/sales/customers/dev-c", obj(R"({"name":"Neema J."})"), "dev-c");

    f->flush();

    const auto requests = f->server.requests();
    QStringList writes;
    for (const auto& r : requests)
      if (r.method != "GET") writes << r.method + " " + r.path;
    QCOMPARE(writes, QStringList({"POST /api/v1/sales/customers", "POST /api/v1/sales/orders",
                                  "PUT /api/v1/sales/customers/cust-srv"}));
    QCOMPARE(f->sent("POST", "/sales/orders").at(0).json().toObject().value("customer_id").toString(),
             QString("cust-srv"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue WHERE status = 4"), 3);
    QCOMPARE(f->text("SELECT customer_id FROM local_sale_orders WHERE id = 'ord-srv'"), QString("cust-srv"));
    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'cust-srv'"), 0);
  }

  // A record edited on this device takes server copies again once all its writes are accepted.
  void localChangeMarkerClearsWhenTheLastWriteCompletes_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("accepted") << 200 << true;
    QTest::newRow("backing off") << 500 << false;
  }
  void localChangeMarkerClearsWhenTheLastWriteCompletes() {
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    insertCustomer(*f, "c1", "Local edit");
    f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"Local edit"})"), "c1");
    const LocalServicesCompanion service{.id = QStringLiteral("s1"),
                                         .tenantId = QStringLiteral("t1"),
                                         .name = QStringLiteral("Cut"),
                                         .syncStatus = qint64(1)};
    await(f->container->read(servicesDaoProvider).insertService(service));
    f->queue("service", "PATCH", "/services/s1/archive", QJsonObject{}, "s1");
    f->server.onJson("PUT", "/api/v1/sales/customers/c1", answer, QJsonObject{});
    f->server.onJson("PATCH", "/api/v1/services/s1/archive", answer, QJsonObject{});
    f->server.onJson(
        "GET", "/api/v1/sync/pull", 200,
        QJsonObject{
            {"pulled_at", "2026-12-14T09:00:00Z"},
            {"customers", QJsonArray{QJsonObject{{"id", "c1"}, {"tenant_id", "t1"}, {"name", "Server copy"}}}}});

    f->flush();

    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), cleared ? 0 : 1);
    QCOMPARE(f->text("SELECT name FROM local_customers WHERE id = 'c1'"),
             cleared ? QString("Server copy") : QString("Local edit"));
    QCOMPARE(f->scalar("SELECT sync_status FROM local_services WHERE id = 's1'"), cleared ? 0 : 1);
  }

  // Settling the record runs after the completion has committed: when it fails, the write stays
  // completed (it is not sent again) and the marker waits for a later completion.
  void failedSettlingKeepsTheCompletion() {
    insertCustomer(*f, "c1", "Local edit");
    f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"Local edit"})"), "c1");
    f->server.onJson("PUT", "/api/v1/sales/customers/c1", 200, QJsonObject{});
    f->server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    f->exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF is_dirty ON local_customers "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    f->flush();

    QCOMPARE(f->scalar("SELECT status FROM sync_queue"), 4);
    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), 1);
    QCOMPARE(f->server.countOf("PUT", "/api/v1/sales/customers/c1"), 1);
  }

  // One write of two accepted: the record still carries an unsent change.
  void markerStaysWhileAnotherWriteIsUnfinished() {
    insertCustomer(*f, "c1", "Two edits");
    f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"One"})"), "c1");
    f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"Two"})"), "c1", "b2");  // another branch
    f->server.onJson("PUT", "/api/v1/sales/customers/c1", 200, QJsonObject{});

    f->flush();

    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), 1);
  }

  // A write's completion and the in-flight mark of the next one share a commit. Whatever part of
  // that step cannot be written, every request leaves with its row in flight on disk, an accepted
  // write is not sent again, and a write that could not be marked is not sent.
  void eachWriteLeavesInFlightOnDisk_data() {
    QTest::addColumn<QString>("refused");  // the update the database refuses, if any
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QList<int>>("sends");
    QTest::newRow("nothing refused") << QString() << QList<int>{4, 4, 4} << QList<int>{1, 1, 1};
    QTest::newRow("completion of the first") << "NEW.status = 4 AND OLD.id = 1" << QList<int>{2, 4, 4}
                                             << QList<int>{1, 1, 1};
    QTest::newRow("in-flight mark of the second") << "NEW.status = 1 AND OLD.id = 2" << QList<int>{4, 0, 0}
                                                  << QList<int>{1, 0, 0};
  }
  void eachWriteLeavesInFlightOnDisk() {
    QFETCH(QString, refused);
    QFETCH(QList<int>, statuses);
    QFETCH(QList<int>, sends);
    struct Seen {
      std::mutex mutex;
      std::vector<int> statusAtSend;
    };
    auto seen = std::make_shared<Seen>();
    const QString path = f->path;
    f->server.on("PUT", "^/api/v1/sales/customers/.*", [seen, path](const RecordedRequest& request) {
      // What a crash at this moment would leave: the row as committed, read by another connection.
      SQLite::Database other(path.toStdString(), SQLite::OPEN_READONLY);
      other.setBusyTimeout(5000);
      SQLite::Statement st(other, "SELECT status FROM sync_queue WHERE operation_id = ?");
      st.bind(1, request.header("X-Idempotency-Key").toStdString());
      const int status = st.executeStep() ? st.getColumn(0).getInt() : -1;
      std::lock_guard lock(seen->mutex);
      seen->statusAtSend.push_back(status);
      return FakeResponse::json(QJsonObject{});
    });
    for (const char* id : {"c1", "c2", "c3"})
      f->queue("customer", "PUT", QStringLiteral("/sales/customers/") + id, obj(R"({"name":"Asha"})"), id);
    if (!refused.isEmpty())
      f->exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF status ON sync_queue WHEN " + refused.toStdString() +
              " BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    f->flush();

    QList<int> stored, sent;
    for (const SyncQueueData& row : f->rows()) stored << int(row.status);
    for (const char* id : {"c1", "c2", "c3"})
      sent << f->server.countOf("PUT", QStringLiteral("/api/v1/sales/customers/") + id);
    QCOMPARE(stored, statuses);
    QCOMPARE(sent, sends);
    std::lock_guard lock(seen->mutex);
    for (const int status : seen->statusAtSend) QCOMPARE(status, int(SyncQueueStatus::inFlight));
  }

  // The app stops while a write is on its way: the next write is already in flight on disk or
  // not at all, so the next start sends every write, the interrupted one again under its key.
  void stopMidPushLosesAndDuplicatesNothing() {
    f->server.setIdempotencyDedup(true);
    auto handled = std::make_shared<std::atomic<int>>(0);
    f->server.on("PUT", "^/api/v1/sales/customers/.*", [handled](const RecordedRequest& request) {
      handled->fetch_add(1);
      FakeResponse answer = FakeResponse::json(QJsonObject{});
      answer.hang = request.path.endsWith("/c2");
      return answer;
    });
    std::vector<qint64> ids;
    for (const char* id : {"c1", "c2", "c3"})
      ids.push_back(f->queue("customer", "PUT", QStringLiteral("/sales/customers/") + id, obj(R"({"name":"Asha"})"), id));
    f->engine().flushInBackground();
    QVERIFY(waitUntil([&] { return f->server.countOf("PUT", "/api/v1/sales/customers/c2") == 1; }));
    QCOMPARE(f->row(ids[0]).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->row(ids[1]).status, qint64(SyncQueueStatus::inFlight));

    f->container.reset();
    f->server.releaseHangs();
    f->server.on("PUT", "^/api/v1/sales/customers/.*", [handled](const RecordedRequest&) {
      handled->fetch_add(1);
      return FakeResponse::json(QJsonObject{});
    });
    f->open();
    f->flush();

    for (const qint64 id : ids) QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(handled->load(), 3);
    QCOMPARE(f->server.countOf("PUT", "/api/v1/sales/customers/c1"), 1);
    QCOMPARE(f->server.countOf("PUT", "/api/v1/sales/customers/c3"), 1);
    const auto resent = f->sent("PUT", "/sales/customers/c2");
    QCOMPARE(resent.size(), size_t(2));
    QCOMPARE(resent[1].header("X-Idempotency-Key"), resent[0].header("X-Idempotency-Key"));
  }

  // Another program holds the data file (a read transaction, or the write lock) from before the
  // pass, or from the moment the server stored the write, so that its completion cannot be
  // written. The pass fails on the file and is tried again, as after a lost connection: once the
  // file is free the write completes, stored once by the server (a write sent before is sent
  // again under its key), and the file's refusals count against no write. So too when the file
  // is free again just after the completion gave up on it: the write is not put off as failed.
  void passMeetingABusyFileIsRetried_data() {
    QTest::addColumn<QString>("hold");          // "read", "write" or "exclusive" (no reads either)
    QTest::addColumn<bool>("fromAnswer");        // taken while the server handles the write
    QTest::addColumn<bool>("letGoWhenRefused");  // let go at the first refusal, else after the pass
    QTest::addColumn<int>("sends");
    QTest::newRow("read transaction before the pass") << "read" << false << false << 1;
    QTest::newRow("write lock before the pass") << "write" << false << false << 1;
    QTest::newRow("whole file before the pass") << "exclusive" << false << false << 1;
    QTest::newRow("read transaction from the answer on") << "read" << true << false << 2;
    QTest::newRow("write lock from the answer on") << "write" << true << false << 2;
    QTest::newRow("write lock from the answer to the completion's refusal") << "write" << true << true << 2;
  }
  void passMeetingABusyFileIsRetried() {
    QFETCH(QString, hold);
    QFETCH(bool, fromAnswer);
    QFETCH(bool, letGoWhenRefused);
    QFETCH(int, sends);
    struct OtherProgram {
      std::recursive_mutex mutex;  // a refusal of its own connection calls back on its thread
      std::unique_ptr<SQLite::Database> db;
      bool holding = false;
      int stored = 0;
    };
    auto other = std::make_shared<OtherProgram>();
    LockWatch locks;
    if (letGoWhenRefused)
      locks.onRefusal([other] {
        std::lock_guard lock(other->mutex);
        if (!other->holding) return;
        other->db.reset();  // the other program lets go (its transaction rolls back)
        other->holding = false;
      });
    // Each pass gives up on the file soon; let go at the refusal, the completion gives up at once.
    f->busyTimeout = std::chrono::milliseconds(letGoWhenRefused ? 0 : 50);
    f->open();
    f->server.setIdempotencyDedup(true);
    const auto take = [other, path = f->path.toStdString(), hold] {
      other->db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE);
      if (hold == "read") {
        other->db->exec("BEGIN");
        other->db->execAndGet("SELECT COUNT(*) FROM sync_queue");
      } else {
        other->db->exec(hold == "write" ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE");
      }
      other->holding = true;
    };
    f->server.on("POST", "/api/v1/sales/customers", [other, take, fromAnswer](const RecordedRequest&) {
      std::lock_guard lock(other->mutex);
      if (fromAnswer && other->stored == 0) take();
      ++other->stored;
      return FakeResponse::json(201, QJsonObject{{"id", "srv-c1"}});
    });
    insertCustomer(*f, "c1", "Asha");
    const qint64 id = f->queue("customer", "POST", "/sales/customers", obj(R"({"name":"Asha"})"), "c1");
    if (!fromAnswer) {
      std::lock_guard lock(other->mutex);
      take();
    }

    f->flush();
    if (!letGoWhenRefused) {
      if (hold != "exclusive") QVERIFY(f->row(id).status != qint64(SyncQueueStatus::completed));
      QCOMPARE(f->server.countOf("POST", "/api/v1/sales/customers"), fromAnswer ? 1 : 0);
      std::lock_guard lock(other->mutex);
      other->db.reset();
    }

    QVERIFY(waitUntil([&] { return f->row(id).status == qint64(SyncQueueStatus::completed); }));
    QVERIFY(waitUntil([&] { return !f->engine().isFlushing(); }));
    QVERIFY(locks.refusals() > 0);
    QCOMPARE(f->server.countOf("POST", "/api/v1/sales/customers"), sends);
    for (const RecordedRequest& request : f->sent("POST", "/sales/customers"))
      QCOMPARE(request.header("X-Idempotency-Key"), f->row(id).operationId);
    std::lock_guard lock(other->mutex);
    QCOMPARE(other->stored, 1);
    QCOMPARE(f->row(id).attemptCount, qint64(0));
    QCOMPARE(f->text("SELECT id FROM local_customers"), QString("srv-c1"));
  }

  // A write queued while a push is on its way is sent once, after the writes queued before it.
  void writeQueuedDuringAPushIsSentOnceInOrder() {
    f->server.on("PUT", "^/api/v1/sales/customers/.*", [](const RecordedRequest& request) {
      FakeResponse answer = FakeResponse::json(QJsonObject{});
      answer.hang = request.path.endsWith("/c1");
      return answer;
    });
    f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"One"})"), "c1");
    f->queue("customer", "PUT", "/sales/customers/c2", obj(R"({"name":"Two"})"), "c2");
    f->engine().flushInBackground();
    QVERIFY(waitUntil([&] { return f->server.countOf("PUT", "/api/v1/sales/customers/c1") == 1; }));
    const SyncQueueCompanion late{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  .branchId = QStringLiteral("b1"),
                                  .entityType = QStringLiteral("customer"),
                                  .entityLocalId = QStringLiteral("c3"),
                                  .httpMethod = QStringLiteral("PUT"),
                                  .endpoint = QStringLiteral("/sales/customers/c3"),
                                  .payloadJson = QStringLiteral(R"({"name":"Three"})"),
                                  .createdAt = f->clock->now(),
                                  .nextRetryAt = f->clock->now()};
    await(f->syncDao().enqueue(late));
    f->server.releaseHangs();
    QVERIFY(waitUntil([&] { return !f->engine().isFlushing(); }));

    QStringList writes;
    for (const auto& r : f->server.requests())
      if (r.method == "PUT") writes << r.path.section('/', -1);
    QCOMPARE(writes, QStringList({"c1", "c2", "c3"}));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue WHERE status = 4"), 3);
  }
};

ZORVEK_TEST(SyncReliabilityTest);
#include "test_sync_reliability.moc"
