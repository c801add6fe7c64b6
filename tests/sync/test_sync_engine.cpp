/*
 * Drives the sync engine end to end against a fake HTTP server through SyncFixture. Each test
 * queues rows in the local sync queue, scripts the server's answers, runs one or more flush
 * passes, and then checks the queue rows, the local tables, the requests the server recorded and
 * the log lines. init builds a fresh fixture before every test function and every data row, and
 * cleanup destroys it, so no queue row, server rule or clock setting carries over. Paths given to
 * the fixture's queue and sent calls leave out the /api/v1 prefix that the fake server's rules
 * name in full.
 */
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "sync_fixture.h"
#include "support/test_registry.h"

using namespace std::chrono_literals;
using sync_test::await;

namespace {

// Parses JSON text into an object. Text that is not a JSON object gives an empty object rather
// than an error, so a broken literal shows up as a failing comparison.
QJsonObject obj(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// Writes one completed order for tenant t1 under the given id, with two lines of 1500 each that
// add up to its 3000 total. The re-keying tests can then count both the order and its lines under
// either id. The order is awaited before its lines, which name it through saleOrderId.
void insertLocalOrder(SyncFixture& f, const QString& id, std::optional<QString> customerId = std::nullopt) {
  // Records are named before they go into a coroutine (g++ 12 double-destroys braced temporaries).
  const LocalSaleOrdersCompanion order{.id = id,
                                       .tenantId = QStringLiteral("t1"),
                                       .customerId = customerId,
                                       .status = QStringLiteral("completed"),
                                       .totalAmount = 3000.0,
                                       .syncStatus = qint64(1)};
  await(f.salesDao().insertOrder(order));
  // Line ids are the order id with -line1 and -line2 appended, e.g. dev-1-line1 and dev-1-line2.
  for (int i = 1; i <= 2; ++i) {
    const LocalSaleOrderItemsCompanion line{.id = id + "-line" + QString::number(i),
                                            .saleOrderId = id,
                                            .quantity = 1.0,
                                            .unitPrice = 1500.0,
                                            .lineTotal = 1500.0};
    await(f.salesDao().insertOrderItem(line));
  }
}

}  // namespace

// Owns one SyncFixture in f, replaced in init and reset in cleanup, so each test gets its own
// database, fake server and clock.
class SyncEngineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncFixture> f;

 private slots:
  void init() { f = std::make_unique<SyncFixture>(); }
  void cleanup() { f.reset(); }

  // A create accepted with 201 and a server id must re-key the local order. The row records srv-1,
  // the order and both its lines move from dev-1 to srv-1, and the body sent carries no _local_id
  // key and an unchanged total_amount.
  void acceptedCreateTakesServerIdAndNeverSendsLocalId() {
    insertLocalOrder(*f, "dev-1");
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", obj(R"({"total_amount":3000})"), "dev-1");
    f->server.onJson("POST", "/api/v1/sales/orders", 201, QJsonObject{{"id", "srv-1"}});

    f->flush();

    const auto sent = f->sent("POST", "/sales/orders");
    QCOMPARE(sent.size(), size_t(1));
    QVERIFY(!sent[0].json().toObject().contains("_local_id"));
    QCOMPARE(sent[0].json().toObject().value("total_amount").toInt(), 3000);
    // The idempotency header must equal the operation id stored on the queue row.
    QCOMPARE(sent[0].header("X-Idempotency-Key"), f->row(id).operationId);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->row(id).entityServerId, std::optional<QString>("srv-1"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders WHERE id = 'srv-1' AND sync_status = 0"), 1);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items WHERE sale_order_id = 'srv-1'"), 2);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders WHERE id = 'dev-1'"), 0);
    // A pass that sent writes still ends with exactly one pull.
    QCOMPARE(f->sent("GET", "/sync/pull").size(), size_t(1));
  }

  // A queued body goes out as the repository wrote it: its keys in their stored order (not
  // sorted), values untouched, only the local id taken out wherever it stood.
  void queuedBodyKeepsItsStoredKeyOrder_data() {
    // stored is the raw text written into payload_json, and sent is the exact byte body expected.
    // A serializer that reorders keys or drops the null customer_id therefore fails the
    // comparison.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("create, local id in the middle")
        << "POST"
        << "/sales/orders"
        << R"({"total_amount":3000,"customer_id":null,"_local_id":"dev-1","items":[{"product_id":"p-1","quantity":2}],"branch_id":"b1"})"
        << QByteArray(
               R"({"total_amount":3000,"customer_id":null,"items":[{"product_id":"p-1","quantity":2}],"branch_id":"b1"})");
    // A body with no _local_id must go out byte for byte as stored.
    QTest::newRow("update without a local id")
        << "PUT"
        << "/sales/customers/c-1"
        << R"({"name":"Asha","phone":"0712","email":"a@duka.co.tz"})"
        << QByteArray(R"({"name":"Asha","phone":"0712","email":"a@duka.co.tz"})");
  }
  void queuedBodyKeepsItsStoredKeyOrder() {
    QFETCH(QString, method);
    QFETCH(QString, endpoint);
    QFETCH(QString, stored);
    QFETCH(QByteArray, sent);
    // The row is queued with an empty body and its payload_json is then overwritten with raw SQL.
    // The stored key order comes from this text rather than from a QJsonObject, which keeps its
    // keys sorted. The text sits between single quotes in the SQL, so a data row must not contain
    // one.
    const qint64 id = f->queue("customer", method, endpoint, QJsonObject{}, "c-1");
    f->exec("UPDATE sync_queue SET payload_json = '" + stored.toStdString() + "' WHERE id = " + std::to_string(id));
    f->server.onJson(method, "/api/v1" + endpoint, 200, QJsonObject{});

    f->flush();

    const auto requests = f->sent(method, endpoint);
    QCOMPARE(requests.size(), size_t(1));
    // Compares raw bytes, not parsed JSON, so key order and spacing both count.
    QCOMPARE(requests[0].body, sent);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
  }

  // Successes that replace no local id.
  void successWithoutReKeying_data() {
    // serverId is what the row's entityServerId must hold afterwards, with empty meaning none. A
    // PUT answer's id is not recorded, a stock movement records its own id, and an empty body or a
    // null id leaves a create with no server id.
    QTest::addColumn<QString>("entityType");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("serverId");
    QTest::newRow("PUT with an id") << "sale_order"
                                    << "PUT"
                                    << "/sales/orders/dev-1" << QByteArray(R"({"id":"srv-9"})") << "";
    QTest::newRow("stock movement") << "stock_movement"
                                    << "POST"
                                    << "/inventory/movements" << QByteArray(R"({"id":"mv-1"})") << "mv-1";
    QTest::newRow("empty answer") << "sale_order"
                                  << "POST"
                                  << "/sales/orders" << QByteArray() << "";
    QTest::newRow("null id") << "sale_order"
                             << "POST"
                             << "/sales/orders" << QByteArray(R"({"id":null})") << "";
  }
  void successWithoutReKeying() {
    QFETCH(QString, entityType);
    QFETCH(QString, method);
    QFETCH(QString, endpoint);
    QFETCH(QByteArray, answer);
    QFETCH(QString, serverId);
    insertLocalOrder(*f, "dev-1");
    const qint64 id = f->queue(entityType, method, endpoint, obj(R"({"quantity":2})"), "dev-1");
    // Status 200 with the row's answer bytes as the body, including empty bytes, and a JSON
    // content type.
    f->server.onResponse(method, "/api/v1" + endpoint,
                         FakeResponse{200, answer, "application/json", {}, {}, false, false});

    f->flush();

    const SyncQueueData row = f->row(id);
    QCOMPARE(row.status, qint64(SyncQueueStatus::completed));
    QCOMPARE(row.entityServerId.value_or(""), serverId);
    // The order is still under dev-1 in every row, so none of these successes re-keys it.
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders WHERE id = 'dev-1'"), 1);
    // The body reaches the server unchanged in every row.
    QCOMPARE(f->server.requestsTo(method, "/api/v1" + endpoint).at(0).json().toObject(), obj(R"({"quantity":2})"));
  }

  // rowStatus, attempts and errorText are what the row must hold after one pass against a server
  // answering with status; conflictEvents counts conflicts signals. 400 and 422 fail the row
  // without spending an attempt, 409 marks a conflict and emits one event, 426 leaves the row
  // pending with its own message, and 404 and 500 back off after one attempt.
  void outcomeOfAFailedSend_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rowStatus");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("conflictEvents");
    const QString refused = "The request returned an invalid status code of %1.";
    QTest::newRow("400 rejected") << 400 << int(SyncQueueStatus::failed) << 0 << refused.arg(400) << 0;
    QTest::newRow("422 rejected") << 422 << int(SyncQueueStatus::failed) << 0 << refused.arg(422) << 0;
    QTest::newRow("409 conflict") << 409 << int(SyncQueueStatus::conflict) << 0 << refused.arg(409) << 1;
    QTest::newRow("426 held") << 426 << int(SyncQueueStatus::pending) << 0 << "App upgrade required" << 0;
    QTest::newRow("404 backs off") << 404 << int(SyncQueueStatus::waitingRetry) << 1 << refused.arg(404) << 0;
    QTest::newRow("500 backs off") << 500 << int(SyncQueueStatus::waitingRetry) << 1 << refused.arg(500) << 0;
  }
  void outcomeOfAFailedSend() {
    QFETCH(int, status);
    QFETCH(int, rowStatus);
    QFETCH(int, attempts);
    QFETCH(QString, errorText);
    QFETCH(int, conflictEvents);
    const qint64 id = f->queue("customer", "PUT", "/sales/customers/c1", obj(R"({"name":"Asha"})"), "c1");
    f->server.onJson("PUT", "/api/v1/sales/customers/c1", status, QJsonObject{{"detail", "no"}});
    // The spy is attached before the pass so an emission during flush is counted. Each emission
    // carries a ConflictEvent as its first argument.
    QSignalSpy conflicts(&f->engine(), &SyncEngine::conflicts);

    f->flush();

    const SyncQueueData row = f->row(id);
    QCOMPARE(row.status, qint64(rowStatus));
    QCOMPARE(row.attemptCount, qint64(attempts));
    QCOMPARE(row.errorMessage.value_or(""), errorText);
    QCOMPARE(conflicts.size(), conflictEvents);
    if (conflictEvents) {
      const auto event = conflicts.at(0).at(0).value<ConflictEvent>();
      QCOMPARE(event.id, id);
      QCOMPARE(event.entityType, QString("customer"));
    }
    // A held row is offered again by the next pass; the others are not.
    f->flush();
    // Only the 426 case is sent again by the second pass: 2 requests for it and 1 for every other
    // status.
    QCOMPARE(f->sent("PUT", "/sales/customers/c1").size(), size_t(status == 426 ? 2 : 1));
  }

  // Ten rows c0..c9 where only c0 is refused. A refusal must not end the pass, and the requests
  // must still go out one by one in queue order.
  void rejectedFirstRowDoesNotStopTheOthers() {
    std::vector<qint64> ids;
    for (int i = 0; i < 10; ++i)
      ids.push_back(f->queue("customer", "PUT", QString("/sales/customers/c%1").arg(i), obj(R"({"name":"X"})"),
                             QString("c%1").arg(i)));
    // The catch-all pattern is registered before the c0 rule, and c0 must still get the 400.
    f->server.onJson("PUT", "^/api/v1/sales/customers/.*", 200, QJsonObject{});
    f->server.onJson("PUT", "/api/v1/sales/customers/c0", 400, QJsonObject{});

    f->flush();

    QCOMPARE(f->row(ids[0]).status, qint64(SyncQueueStatus::failed));
    for (int i = 1; i < 10; ++i) QCOMPARE(f->row(ids[i]).status, qint64(SyncQueueStatus::completed));
    // Sent strictly in queue order.
    const auto requests = f->server.requests();
    // requests() lists every request in arrival order. Because the ten writes fill indexes 0..9,
    // no pull went out before them.
    for (int i = 0; i < 10; ++i) QCOMPARE(requests.at(size_t(i)).path, QString("/api/v1/sales/customers/c%1").arg(i));
  }

  // A write that names a record whose create has not gone through waits for it: an edit queued
  // while the create was on its way, or a sale naming the new customer, would name an id the
  // server does not know (404, or a sale refused). Once the create is answered they go, re-keyed.
  void writesNamingAnUnsentCreateWaitForIt_data() {
    QTest::addColumn<bool>("answerLost");  // else the create waits out a back-off
    QTest::newRow("the create's answer is lost") << true;
    QTest::newRow("the create is backing off") << false;
  }
  void writesNamingAnUnsentCreateWaitForIt() {
    QFETCH(bool, answerLost);
    f->clock->timeScale = 100.0;  // no retry pass of its own while the test looks
    std::optional<QDateTime> createRetryAt;
    // When the answer is not lost, the create gets a retry time an hour ahead, so the unforced
    // pass skips it as backing off and never sends it.
    if (!answerLost) createRetryAt = f->clock->now().addSecs(3600);
    const qint64 create =
        f->queue("customer", "POST", "/sales/customers", obj(R"({"name":"Asha"})"), "c-dev", "b1", createRetryAt);
    const qint64 edit = f->queue("customer", "PUT", "/sales/customers/c-dev", obj(R"({"name":"Asha K"})"), "c-dev");
    const qint64 sale =
        f->queue("sale_order", "POST", "/sales/orders", obj(R"({"customer_id":"c-dev","sale_type":"credit"})"), "o-dev");
    // This row names c-old, which no queued create uses, so it must go in the first pass while the
    // three rows tied to c-dev wait.
    const qint64 other = f->queue("customer", "PUT", "/sales/customers/c-old", obj(R"({"name":"Juma"})"), "c-old");
    f->server.onJson("POST", "/api/v1/sales/customers", 201, QJsonObject{{"id", "c-srv"}, {"name", "Asha"}});
    f->server.onJson("PUT", "^/api/v1/sales/customers/[^/]+$", 200, QJsonObject{{"name", "x"}});
    f->server.onJson("POST", "/api/v1/sales/orders", 201, QJsonObject{{"id", "o-srv"}});
    // With answers lost, the server handles the create but the engine never sees the 201, so the
    // create stays unanswered.
    f->server.setLoseAnswersTo("POST", "/api/v1/sales/customers", answerLost);

    f->flush();

    // The create is sent only in the lost-answer case. Either way the edit and the sale are not
    // sent and keep zero attempts, since waiting on a create does not count as a try.
    QCOMPARE(f->sent("POST", "/sales/customers").empty(), !answerLost);
    QVERIFY(f->sent("PUT", "/sales/customers/c-dev").empty());
    QVERIFY(f->sent("POST", "/sales/orders").empty());
    for (qint64 id : {create, edit, sale}) QVERIFY(f->row(id).status != qint64(SyncQueueStatus::completed));
    for (qint64 id : {edit, sale}) QCOMPARE(f->row(id).attemptCount, qint64(0));
    QCOMPARE(f->row(other).status, qint64(SyncQueueStatus::completed));  // a write naming no such record goes

    f->server.setLoseAnswersTo("POST", "/api/v1/sales/customers", false);
    // The forced pass also sends a backing-off create, and its answer now arrives. The edit and
    // the sale then follow re-keyed: the PUT path takes c-srv and the sale's customer_id becomes
    // c-srv.
    f->flush(true);

    for (qint64 id : {create, edit, sale}) QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->sent("PUT", "/sales/customers/c-srv").size(), size_t(1));
    const auto sales = f->sent("POST", "/sales/orders");
    QCOMPARE(sales.size(), size_t(1));
    QCOMPARE(sales[0].json().toObject().value("customer_id").toString(), QString("c-srv"));
  }

  void unreachableServerHoldsRowsAndArmsOneTimer() {
    LogCapture log("ZorvekSync");
    const qint64 a = f->queue("customer", "PUT", "/sales/customers/c1", obj("{}"), "c1");
    const qint64 b = f->queue("customer", "DELETE", "/sales/customers/c2", obj("{}"), "c2");
    const int port = f->server.port();
    f->container->overrideWithValue(apiClientOptionsProvider,
                                    std::make_shared<ApiClient::Options>(ApiClient::Options{
                                        QString("http://127.0.0.1:%1").arg(port == 1 ? 2 : 1), 2s, 2s}));
    f->clock->timeScale = 100.0;  // keep the timer armed while the second pass fails

    // The first pass arms the retry timer. The forced second pass fails the same way and must find
    // the timer already armed, which the skip log line records.
    f->flush();
    QVERIFY(f->engine().hasRetryTimer());
    f->flush(true);

    // A network failure holds rows: they stay pending with no attempt spent, yet keep an error
    // message.
    for (qint64 id : {a, b}) {
      const SyncQueueData row = f->row(id);
      QCOMPARE(row.status, qint64(SyncQueueStatus::pending));
      QCOMPARE(row.attemptCount, qint64(0));
      QVERIFY(!row.errorMessage.value_or("").isEmpty());
    }
    // held id= is logged four times: two rows times two passes.
    QCOMPARE(log.count("scheduling delayed flush in 5s"), 1);
    QCOMPARE(log.count("delayed retry already scheduled — skip"), 1);
    QCOMPARE(log.count("held id="), 4);
  }

  // The pull fails on the network in the first pass and arms the timer; the timer's own pass then
  // succeeds and writes one sync_meta mark.
  void retryTimerStartsAnotherPass() {
    LogCapture log("ZorvekSync");
    // The pull fails on the network once, then answers.
    auto calls = std::make_shared<std::atomic<int>>(0);
    f->server.on("GET", "/api/v1/sync/pull", [calls](const RecordedRequest&) {
      FakeResponse r = FakeResponse::json(QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
      r.dropConnection = calls->fetch_add(1) < 2;  // Qt re-sends once on a closed connection
      return r;
    });
    f->flush();
    QVERIFY2(f->engine().hasRetryTimer(), qPrintable(log.all().join('\n')));
    // Three pulls in total: two from the failed pass, counting the resend, and one from the
    // timer's pass. The wait also requires that pass to have ended before the timer is checked.
    QVERIFY(waitUntil([&] { return f->server.countOf("GET", "/api/v1/sync/pull") == 3 && !f->engine().isFlushing(); }));
    QVERIFY(!f->engine().hasRetryTimer());
    QCOMPARE(log.count("delayed flush firing"), 1);
    // The single sync_meta row is the mark written by the answered pull.
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_meta"), 1);
  }

  void unforcedPassSkipsWaitingRowsForcedPassSendsThem() {
    LogCapture log("ZorvekSync");
    const qint64 waiting =
        f->queue("customer", "PUT", "/sales/customers/w", obj("{}"), "w", "b1", f->clock->now().addSecs(3600));
    // The UPDATE has no WHERE but runs before the second row is queued, so it touches only the
    // waiting row.
    f->exec("UPDATE sync_queue SET status = 2, attempt_count = 3");
    const qint64 pending = f->queue("customer", "PUT", "/sales/customers/p", obj("{}"), "p");
    f->server.onJson("PUT", "^/api/v1/sales/customers/.*", 200, QJsonObject{});

    f->flush();
    QCOMPARE(f->row(waiting).status, qint64(SyncQueueStatus::waitingRetry));
    QCOMPARE(f->row(pending).status, qint64(SyncQueueStatus::completed));
    // The unforced pass logs the skip with the row id, method, path and retry time.
    QCOMPARE(log.count(QString("skip id=%1 PUT /sales/customers/w until ").arg(waiting)), 1);

    // A forced pass clears the back-off on the one waiting row and sends it; attempt_count stays
    // at 3 after the success.
    f->flush(true);
    QCOMPARE(f->row(waiting).status, qint64(SyncQueueStatus::completed));
    QCOMPARE(f->row(waiting).attemptCount, qint64(3));
    QCOMPARE(log.count("cleared backoff on 1 row(s)"), 1);
  }

  // Calls during a pass collapse into one further pass, forced when any of them was.
  void flushesDuringAPassGiveOneMorePass_data() {
    // oneForced makes the middle one of the three calls during the pass a forced call.
    QTest::addColumn<bool>("oneForced");
    QTest::newRow("all unforced") << false;
    QTest::newRow("one forced") << true;
  }
  void flushesDuringAPassGiveOneMorePass() {
    QFETCH(bool, oneForced);
    // Only a forced pass sends this row: it waits until next hour.
    const qint64 waiting =
        f->queue("customer", "PUT", "/sales/customers/w", obj("{}"), "w", "b1", f->clock->now().addSecs(3600));
    // Only one row exists here, so the UPDATE sets just it.
    f->exec("UPDATE sync_queue SET status = 2");
    f->server.onJson("PUT", "/api/v1/sales/customers/w", 200, QJsonObject{});
    // The first pass's pull waits until the calls below have been made during it.
    auto pulls = std::make_shared<std::atomic<int>>(0);
    // The first pull hangs until releaseHangs, holding the first pass open; later pulls answer at
    // once.
    f->server.on("GET", "/api/v1/sync/pull", [pulls](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
      answer.hang = pulls->fetch_add(1) == 0;
      return answer;
    });

    SyncEngine& engine = f->engine();
    // series is the first pass, left un-awaited so the next three calls happen during it. Each of
    // them completes without the first pass ending, as isFlushing shows.
    auto series = engine.flush();
    QVERIFY(engine.isFlushing());
    await(engine.flush());
    await(engine.flush(oneForced));
    await(engine.flush());
    QVERIFY(engine.isFlushing());
    // Waits until the hanging pull has reached the server before releasing it, so releaseHangs
    // does not run before the request exists.
    QVERIFY(waitUntil([&] { return f->server.countOf("GET", "/api/v1/sync/pull") == 1; }));
    f->server.releaseHangs();
    await(std::move(series));

    QVERIFY(!engine.isFlushing());
    // Two pulls: the first pass and one further pass for the three collapsed calls. That further
    // pass sends the waiting row only when one of the calls was forced.
    QCOMPARE(f->server.countOf("GET", "/api/v1/sync/pull"), 2);
    QCOMPARE(f->row(waiting).status,
             qint64(oneForced ? int(SyncQueueStatus::completed) : int(SyncQueueStatus::waitingRetry)));
  }

  // A row that names a branch goes only while that branch is the active one, also when no
  // branch is active at all; a row without a branch always goes.
  void rowOfAnotherBranchIsFailedWithoutSending_data() {
    QTest::addColumn<bool>("activeBranchStored");
    QTest::newRow("another branch active") << true;
    QTest::newRow("no branch active") << false;
  }
  void rowOfAnotherBranchIsFailedWithoutSending() {
    QFETCH(bool, activeBranchStored);
    // Removing active_branch leaves no branch active. In the other data row the stored active
    // branch stays and differs from b2.
    if (!activeBranchStored) await(f->store->remove(QStringLiteral("active_branch")));
    const qint64 other = f->queue("customer", "PUT", "/sales/customers/a", obj("{}"), "a", "b2");
    // std::nullopt is passed as the branch, so this row names none.
    const qint64 noBranch = f->queue("customer", "PUT", "/sales/customers/b", obj("{}"), "b", std::nullopt);
    f->server.onJson("PUT", "^/api/v1/sales/customers/.*", 200, QJsonObject{});

    f->flush();

    // The b2 row is failed without a request and without spending an attempt, and it gets a fixed
    // message.
    QCOMPARE(f->row(other).status, qint64(SyncQueueStatus::failed));
    QCOMPARE(f->row(other).errorMessage, std::optional<QString>("Queued write belongs to a different branch"));
    QCOMPARE(f->row(other).attemptCount, qint64(0));
    QCOMPARE(f->sent("PUT", "/sales/customers/a").size(), size_t(0));
    QCOMPARE(f->row(noBranch).status, qint64(SyncQueueStatus::completed));
  }

  // Not even a pull goes out without a session, whether writes wait or not.
  void withoutSessionNothingIsSent_data() {
    QTest::addColumn<bool>("queued");
    QTest::newRow("a write queued") << true;
    QTest::newRow("queue empty") << false;
  }
  void withoutSessionNothingIsSent() {
    QFETCH(bool, queued);
    // Clearing the store removes the session. The row is queued with no branch, so branch checks
    // play no part.
    f->store->clear();
    const qint64 id = queued ? f->queue("customer", "PUT", "/sales/customers/a", obj("{}"), "a", std::nullopt) : 0;
    f->clock->timeScale = 0.0;

    f->flush(true);
    f->flush();
    // Pending events are processed once after both passes, so anything they queued gets to run
    // before the checks.
    QCoreApplication::processEvents();

    QVERIFY(f->server.requests().empty());
    // No retry timer either: a missing session is not treated like a network failure.
    QVERIFY(!f->engine().hasRetryTimer());
    if (queued) {
      QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::pending));
      QCOMPARE(f->row(id).attemptCount, qint64(0));
    }
  }

  // A sign-in has stored its session but the local data still names the previous account, so
  // the pass that looks now is skipped; the sign-in then settles the owner and asks for a forced
  // pass while that pass is still ending. The forced pass runs right after it.
  void forcedPassAskedDuringASkippedPassRuns() {
    await(LocalDataOwner(f->db()).record(DataOwnerIds{"t-9", "u-9"}));
    const qint64 id = f->queue("customer", "PUT", "/sales/customers/a", obj("{}"), "a");
    f->server.onJson("PUT", "/api/v1/sales/customers/a", 200, QJsonObject{});
    SyncEngine& engine = f->engine();

    auto series = engine.flush();
    QVERIFY(engine.isFlushing());
    f->store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t-9"));
    f->store->setValue(QStringLiteral("user_id"), QStringLiteral("u-9"));
    await(engine.flush(true));
    await(std::move(series));

    QVERIFY(!engine.isFlushing());
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
    // One pull only: the skipped pass sends nothing, not even a pull, and the forced pass sends
    // the write and one pull.
    QCOMPARE(f->server.countOf("GET", "/api/v1/sync/pull"), 1);
  }

  // A redirect is an answer outside 200..299: the sale waits under its device id and nothing is
  // sent to the other address.
  void redirectedWriteIsNotTakenAsSuccess_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("302") << 302;
    QTest::newRow("303") << 303;
    QTest::newRow("307") << 307;
  }
  void redirectedWriteIsNotTakenAsSuccess() {
    QFETCH(int, status);
    insertLocalOrder(*f, "dev-1");
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", obj(R"({"total_amount":3000})"), "dev-1");
    FakeResponse redirect = FakeResponse::empty(status);
    // Location points at the fake server's own /portal, where the GET and POST rules would answer
    // with success. Any followed redirect would therefore show as a count above zero.
    redirect.headers.insert("Location", f->server.baseUrl() + "/portal");
    f->server.onResponse("POST", "/api/v1/sales/orders", redirect);
    f->server.onJson("GET", "/portal", 200, QJsonObject{{"id", "portal-page"}});
    f->server.onJson("POST", "/portal", 201, QJsonObject{{"id", "portal-page"}});

    f->flush();

    QCOMPARE(f->server.countOf("GET", "/portal") + f->server.countOf("POST", "/portal"), 0);
    const SyncQueueData row = f->row(id);
    // The redirect counts as a retryable failure: one attempt spent, no server id, and the order
    // still under dev-1 with the sync_status that insertLocalOrder gave it.
    QCOMPARE(row.status, qint64(SyncQueueStatus::waitingRetry));
    QCOMPARE(row.attemptCount, qint64(1));
    QVERIFY(!row.entityServerId);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_orders WHERE id = 'dev-1' AND sync_status = 1"), 1);
  }

  // A redirected pull must neither be followed nor store a mark, even though the redirect target
  // would answer with a valid pulled_at.
  void redirectedPullKeepsItsMark() {
    FakeResponse redirect = FakeResponse::empty(302);
    redirect.headers.insert("Location", f->server.baseUrl() + "/portal");
    f->server.onResponse("GET", "/api/v1/sync/pull", redirect);
    f->server.onJson("GET", "/portal", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});

    f->flush();

    QCOMPARE(f->server.countOf("GET", "/portal"), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_meta"), 0);
  }

  // Only a network failure arms the retry timer; a refusal or a broken answer waits for the
  // next trigger.
  void retryTimerOnlyAfterANetworkFailure_data() {
    // dropped closes the connection instead of answering, and timer says whether the retry timer
    // must be armed afterwards.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("timer");
    QTest::newRow("connection lost") << 200 << QByteArray("{}") << true << true;
    QTest::newRow("server error") << 500 << QByteArray("{}") << false << false;
    QTest::newRow("not JSON") << 200 << QByteArray("{\"pulled_at\": nope}") << false << false;
  }
  void retryTimerOnlyAfterANetworkFailure() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, dropped);
    QFETCH(bool, timer);
    LogCapture log("ZorvekSync");
    FakeResponse answer = FakeResponse::empty(status);
    answer.body = body;
    answer.dropConnection = dropped;
    f->server.onResponse("GET", "/api/v1/sync/pull", answer);
    f->clock->timeScale = 100.0;  // an armed timer stays armed

    f->flush();

    QCOMPARE(f->engine().hasRetryTimer(), timer);
    // Each case logs exactly one flush failure, whatever its kind.
    QCOMPARE(log.count("flush failed"), 1);
    // Only the not-JSON row reaches this check: status 200 and not dropped.
    if (!dropped && status == 200) {
      // The parser's own reason and where it stopped, not only "not an object".
      const QString lines = log.all().join('\n');
      QVERIFY2(lines.contains(QRegularExpression("illegal value at offset \\d+")), qPrintable(lines));
    }
  }

  // The row starts at five attempts with a body that is a JSON array rather than an object. Each
  // pass counts a failed attempt: the sixth backs off, the seventh gives the row up as failed, and
  // no request is ever sent.
  void undecodablePayloadBacksOffAndIsGivenUpAtTheSeventh() {
    const qint64 id = f->queue("customer", "PUT", "/sales/customers/a", obj("{}"), "a");
    f->exec("UPDATE sync_queue SET payload_json = '[1, 2]', attempt_count = 5");
    f->flush();
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::waitingRetry));
    QCOMPARE(f->row(id).attemptCount, qint64(6));
    // Forced, so the backed-off row is tried again at once.
    f->flush(true);
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::failed));
    QCOMPARE(f->row(id).attemptCount, qint64(7));
    QVERIFY(f->row(id).errorMessage.value_or("").contains("not a JSON object"));
    QCOMPARE(f->sent("PUT", "/sales/customers/a").size(), size_t(0));
  }

  // No flush is called here. Enqueueing through the DAO must by itself lead the engine to run a
  // pass that sends the row and then pulls.
  void enqueueEventStartsAPass() {
    SyncEngine& engine = f->engine();
    f->server.onJson("POST", "/api/v1/inventory/movements", 201, QJsonObject{{"id", "mv-1"}});
    // Fields left out of the initializer keep their defaults. nextRetryAt is set to the clock's
    // current time.
    const SyncQueueCompanion entry{.operationId = QStringLiteral("op-1"),
                                   .entityType = QStringLiteral("stock_movement"),
                                   .entityLocalId = QStringLiteral("m1"),
                                   .httpMethod = QStringLiteral("POST"),
                                   .endpoint = QStringLiteral("/inventory/movements"),
                                   .payloadJson = QStringLiteral(R"({"_local_id":"m1"})"),
                                   .createdAt = f->clock->now(),
                                   .nextRetryAt = f->clock->now()};
    await(f->syncDao().enqueue(entry));
    // The pass runs on its own and this slot has nothing to await, so it polls until the pull has
    // happened and the pass has ended.
    QVERIFY(waitUntil([&] { return f->server.countOf("GET", "/api/v1/sync/pull") == 1 && !engine.isFlushing(); }));
    QCOMPARE(f->rows().at(0).status, qint64(SyncQueueStatus::completed));
  }
};

ZORVEK_TEST(SyncEngineTest);
#include "test_sync_engine.moc"
