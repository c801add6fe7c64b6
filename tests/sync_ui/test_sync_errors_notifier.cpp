#include <QJsonArray>
#include <QTest>

#include "providers/sync_errors_provider.h"
#include "support/test_registry.h"
#include "sync_ui_fixture.h"

using sync_test::await;

class SyncErrorsNotifierTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncUiFixture> f;

  SyncErrorsNotifier& errors() { return f->container->read(syncErrorsProvider); }
  std::vector<qint64> listedIds() {
    std::vector<qint64> ids;
    for (const SyncQueueData& row : errors().state().rows) ids.push_back(row.id);
    return ids;
  }
  // Waits until the published list holds exactly `ids`, in that order.
  bool listed(const std::vector<qint64>& ids) {
    return waitUntil([&] { return !errors().state().isLoading && listedIds() == ids; });
  }
  qint64 failedRow(const QString& entityType, qint64 ageSeconds, int attempts = 0) {
    return f->queueOutcome(entityType, "POST", "/" + entityType, int(SyncQueueStatus::failed), "Rejected", ageSeconds,
                           attempts);
  }
  qint64 conflictRow(const QString& entityType, qint64 ageSeconds) {
    return f->queueOutcome(entityType, "PUT", "/" + entityType + "/1", int(SyncQueueStatus::conflict), "Conflict",
                           ageSeconds);
  }
  // Runs `sql` in one job and tells the queue's watchers, as a write to the queue does.
  void changeQueueTable(const std::string& sql) {
    await(sync_test::job(f->db(), [sql](DbJobContext& c) {
      c.db.exec(sql);
      c.markChanged("sync_queue");
    }));
  }

 private slots:
  void init() { f = std::make_unique<SyncUiFixture>(); }
  void cleanup() { f.reset(); }

  // Only failed and conflict rows, newest first, re-read after every change to the queue.
  void listFollowsTheQueue() {
    f->queue("customer", "POST", "/customers", QJsonObject{}, "c1");
    f->queueOutcome("expense", "POST", "/expenses", int(SyncQueueStatus::completed), {}, 10);
    const qint64 older = failedRow("sale_order", 3600);
    QVERIFY(errors().state().isLoading);
    QVERIFY(listed({older}));
    QCOMPARE(errors().state().rows[0].errorMessage, std::optional<QString>(QString("Rejected")));
    QVERIFY(!isSyncConflict(errors().state().rows[0]));

    const qint64 newer = conflictRow("customer", 60);
    QVERIFY(listed({newer, older}));
    QVERIFY(isSyncConflict(errors().state().rows[0]));

    await(f->syncDao().markCompleted(older));
    QVERIFY(listed({newer}));
    await(f->syncDao().deleteQueueItem(newer));
    QVERIFY(listed({}));
    QVERIFY(!errors().state().error);
  }

  // A failed read of the queue is published as an error without rows, and the next good read
  // replaces it: the count that is watched failing, or the list read after it.
  void failedReadShowsTheErrorUntilTheQueueReadsAgain_data() {
    QTest::addColumn<QString>("stand_in");
    QTest::addColumn<QString>("error");
    QTest::newRow("count fails") << ""
                                 << "no such table";
    // The list reads every column; the count never reads the payload.
    QTest::newRow("list fails") << "CREATE VIEW sync_queue AS SELECT id, operation_id, branch_id, entity_type, "
                                   "entity_local_id, entity_server_id, http_method, endpoint, "
                                   "abs(-9223372036854775807 - 1) AS payload_json, attempt_count, status, "
                                   "error_message, created_at, next_retry_at FROM sync_queue_kept"
                                << "integer overflow";
  }
  void failedReadShowsTheErrorUntilTheQueueReadsAgain() {
    QFETCH(QString, stand_in);
    QFETCH(QString, error);
    const qint64 id = failedRow("sale_order", 60);
    QVERIFY(listed({id}));

    changeQueueTable("ALTER TABLE sync_queue RENAME TO sync_queue_kept; " + stand_in.toStdString());
    QVERIFY(waitUntil([&] { return errors().state().error.has_value(); }));
    QVERIFY2(errors().state().error->contains(error), qPrintable(*errors().state().error));
    QVERIFY(errors().state().rows.empty());
    QVERIFY(!errors().state().isLoading);

    changeQueueTable("DROP VIEW IF EXISTS sync_queue; ALTER TABLE sync_queue_kept RENAME TO sync_queue");
    QVERIFY(listed({id}));
    QVERIFY(!errors().state().error);
  }

  // Each leaves its rows pending with no attempts and no error text, then starts one pass.
  void resetsMakeRowsPendingAndStartOnePass_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("retry the failed row") << "retry";
    QTest::newRow("keep my version of the conflict") << "keep";
    QTest::newRow("retry all") << "all";
  }
  void resetsMakeRowsPendingAndStartOnePass() {
    QFETCH(QString, action);
    const qint64 failed = failedRow("sale_order", 600, 7);
    const qint64 conflict = conflictRow("customer", 60);
    QVERIFY(listed({conflict, failed}));
    // Signed out, the pass sends nothing and the rows keep what the reset made of them.
    f->signOut();
    LogCapture log("ZorvekSync");

    std::vector<qint64> reset;
    std::vector<qint64> untouched;
    if (action == "retry") {
      await(errors().retry(failed));
      reset = {failed};
      untouched = {conflict};
    } else if (action == "keep") {
      await(errors().keepMyVersion(conflict));
      reset = {conflict};
      untouched = {failed};
    } else {
      await(errors().retryAll());
      reset = {failed, conflict};
    }

    for (const qint64 id : reset) {
      const SyncQueueData row = f->row(id);
      QCOMPARE(row.status, qint64(SyncQueueStatus::pending));
      QCOMPARE(row.attemptCount, qint64(0));
      QCOMPARE(row.errorMessage, std::optional<QString>());
    }
    QVERIFY(listed(untouched));
    QVERIFY(waitUntil([&] { return log.count("flush start force=false") == 1 && !f->engine().isFlushing(); }));
    QCOMPARE(log.count("flush start"), 1);
  }

  // The retried write really goes out again, under its first operation id.
  void retriedWriteIsSentAgain() {
    const qint64 id = failedRow("stock_movement", 60, 2);
    const QString operationId = f->row(id).operationId;
    f->server.onJson("POST", "/api/v1/stock_movement", 201, QJsonObject{{"id", "mv-1"}});
    QVERIFY(listed({id}));

    await(errors().retry(id));

    QVERIFY(waitUntil([&] { return f->row(id).status == int(SyncQueueStatus::completed); }));
    const auto sent = f->sent("POST", "/stock_movement");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("X-Idempotency-Key"), operationId);
    QVERIFY(listed({}));
  }

  void discardDeletesOnlyTheQueuedWrite() {
    f->exec(
        "INSERT INTO local_stock_movements (id, tenant_id, product_id, movement_type, quantity, moved_at) "
        "VALUES ('local-stock_movement', 't1', 'p1', 'in', 5, 1700000000)");
    const qint64 dropped = failedRow("stock_movement", 120);
    const qint64 kept = conflictRow("customer", 60);
    QVERIFY(listed({kept, dropped}));

    await(errors().discard(dropped));

    QVERIFY(listed({kept}));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue WHERE id = " + std::to_string(dropped)), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_stock_movements WHERE id = 'local-stock_movement'"), 1);
    QCOMPARE(f->row(kept).status, qint64(SyncQueueStatus::conflict));
  }

  // The server's version wins: the write goes, the marker is cleared and the server's record
  // is pulled. Answering a conflict already answered (from the other sheet) only pulls.
  void useServerVersionDropsTheWriteAndPulls_data() {
    QTest::addColumn<bool>("alreadyAnswered");
    QTest::newRow("first answer") << false;
    QTest::newRow("row already gone") << true;
  }
  void useServerVersionDropsTheWriteAndPulls() {
    QFETCH(bool, alreadyAnswered);
    f->exec("INSERT INTO local_customers (id, tenant_id, name, is_dirty) VALUES ('c1', 't1', 'Edited here', 1)");
    const qint64 id = conflictRow("customer", 60);
    f->exec("UPDATE sync_queue SET entity_local_id = 'c1'");
    QVERIFY(listed({id}));
    if (alreadyAnswered) await(errors().useServerVersion(id));
    const size_t pullsBefore = f->sent("GET", "/sync/pull").size();
    f->server.onJson(
        "GET", "/api/v1/sync/pull", 200,
        QJsonObject{
            {"pulled_at", "2026-12-14T11:00:00Z"},
            {"customers", QJsonArray{QJsonObject{{"id", "c1"}, {"tenant_id", "t1"}, {"name", "From server"}}}}});

    await(errors().useServerVersion(id));

    QCOMPARE(f->sent("GET", "/sync/pull").size(), pullsBefore + 1);
    QCOMPARE(f->text("SELECT name FROM local_customers WHERE id = 'c1'"), QString("From server"));
    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue"), 0);
    QVERIFY(listed({}));
  }
};

ZORVEK_TEST(SyncErrorsNotifierTest);
#include "test_sync_errors_notifier.moc"
