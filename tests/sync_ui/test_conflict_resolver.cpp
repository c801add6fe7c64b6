/*
 * Drives the conflict resolver end to end against the sync fixture. A write is queued in the local
 * database and flushed to the fake server, which answers 409. The resolver should then open a
 * conflict sheet on the window's overlay while its wrapped page stays in place. Each test gets a
 * fresh fixture and a shown resolver from init. The sheet's two choices are checked through the
 * queue row, the server's request log and the local tables, and the last test checks only the
 * entity label text.
 */
#include <QJsonArray>
#include <QTest>

#include "providers/sync_errors_provider.h"
#include "screens/shell/main_layout.h"
#include "screens/sync/conflict_resolver.h"
#include "screens/sync/text_panel.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "sync_ui_fixture.h"

using namespace std::chrono_literals;
using sync_test::await;

class ConflictResolverTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncUiFixture> f;
  // The fixture's window owns this through the parent that show sets. Only
  // closingThePageDropsItsSheets deletes it directly.
  ConflictResolver* resolver = nullptr;

  // The resolver around a plain page, as the home route wraps the main layout.
  void showResolver() {
    auto* page = new QWidget;
    // The page is named so the first test can check that the resolver still holds this same child
    // after a sheet opens.
    page->setObjectName("homePage");
    // show reparents the resolver into a new 1100 by 800 window, replacing any window an earlier
    // call made.
    resolver = f->show(new ConflictResolver(*f->container, page));
  }
  // Registers a 409 reply with a detail text for a PUT to the path under /api/v1, so the next
  // flush that sends that queued write meets a conflict.
  void answerConflict(const QString& path) {
    f->server.onResponse("PUT", "/api/v1" + path,
                         FakeResponse::json(409, QJsonObject{{"detail", "Customer was changed on the server"}}));
  }

 private slots:
  void init() {
    f = std::make_unique<SyncUiFixture>();
    showResolver();
  }
  // The window goes first so the resolver and any open sheets are destroyed while the fixture they
  // were built from still exists.
  void cleanup() {
    f->window.reset();
    f.reset();
  }

  void conflictDuringPassOpensSheetOverThePage() {
    const qint64 id = f->queue("customer", "PUT", "/customers/c1", QJsonObject{{"name", "Asha"}}, "c1");
    answerConflict("/customers/c1");

    f->flush();

    // The sheet opens after the pass reports the conflict, not during flush, so the test polls for
    // it.
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1; }));
    ConflictSheet* sheet = f->conflictSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->event().id, id);
    // The wrapped page is still the resolver's child: the sheet is laid over it, not swapped in
    // for it.
    QCOMPARE(resolver->child()->objectName(), QString("homePage"));
    QCOMPARE(sheet->findChild<QLabel*>("conflictSheetTitle")->text(), QString("Sync Conflict"));
    QCOMPARE(sheet->findChild<QLabel*>("conflictSheetEntity")->text(), QString("Customer"));
    QCOMPARE(
        sheet->findChild<TextPanel*>("conflictSheetMessage")->text(),
        QString("This Customer was changed on another device while you were offline. Choose which version to keep."));
    // While the sheet is open the row stays a conflict; showing the sheet changes nothing in the
    // queue.
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::conflict));
  }

  // Both conflicts of one pass: the second sheet waits for the first to close; dismissing
  // leaves the row a conflict.
  // The home route's page: the main layout inside the resolver, which opens the sheet over it.
  void homePageOpensTheSheetOverTheMainLayout() {
    // Drops the default window, swaps in a fake connectivity monitor and publishes a scripted
    // owner session, all before the home page is built.
    f->window.reset();
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    f->container->overrideProvider(
        connectivityMonitorProvider,
        [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
    installScriptedSession(*f->container).publish(scripted_session::owner());
    QWidget* home = f->show(makeHomePage(*f->container));
    // makeHomePage must return the resolver itself, with the main layout as its wrapped child.
    auto* wrapper = qobject_cast<ConflictResolver*>(home);
    QVERIFY(wrapper);
    QVERIFY(qobject_cast<MainLayout*>(wrapper->child()));
    const qint64 id = f->queue("sale_order", "POST", "/sales/orders", QJsonObject{{"total_amount", 1000}}, "o1");
    // A POST conflict: the sheet opens for creates as well as updates, and sale_order is labelled
    // Sale Order.
    f->server.onResponse("POST", "/api/v1/sales/orders", FakeResponse::json(409, QJsonObject{{"detail", "Duplicate"}}));

    f->flush();

    QVERIFY(waitUntil([&] { return f->conflictSheet() != nullptr; }));
    QCOMPARE(f->conflictSheet()->event().id, id);
    QCOMPARE(f->conflictSheet()->findChild<QLabel*>("conflictSheetEntity")->text(), QString("Sale Order"));
  }

  // Both writes get 409 in one pass, the second with an empty body. The resolver shows the first
  // and holds the second, hence one sheet and a waiting count of one.
  void twoConflictsOpenOneSheetAfterTheOther() {
    const qint64 first = f->queue("customer", "PUT", "/customers/c1", QJsonObject{{"name", "A"}}, "c1");
    const qint64 second = f->queue("service", "PUT", "/services/s1", QJsonObject{{"name", "B"}}, "s1");
    answerConflict("/customers/c1");
    f->server.onResponse("PUT", "/api/v1/services/s1", FakeResponse::empty(409));

    f->flush();

    QVERIFY(waitUntil([&] { return f->sheetCount() == 1 && resolver->waitingCount() == 1; }));
    QCOMPARE(f->conflictSheet()->event().id, first);
    // Dismissing without a choice must let the waiting event open, and must leave the first row a
    // conflict.
    QVERIFY(f->overlay()->dismissTop());
    QVERIFY(waitUntil([&] { return f->conflictSheet() && f->conflictSheet()->event().id == second; }));
    // Still one sheet: the second takes the first's place and never stacks on it.
    QCOMPARE(f->sheetCount(), 1);
    QCOMPARE(f->conflictSheet()->findChild<QLabel*>("conflictSheetEntity")->text(), QString("Service"));
    QCOMPARE(f->row(first).status, qint64(SyncQueueStatus::conflict));
  }

  void keepMyVersionMakesRowPendingAndStartsAPass() {
    const qint64 id = f->queue("customer", "PUT", "/customers/c1", QJsonObject{{"name", "Asha"}}, "c1");
    answerConflict("/customers/c1");
    f->flush();
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1; }));

    // Signed out, the pass that the choice starts sends nothing: the row shows what the choice did.
    f->signOut();
    // Captured log lines count the passes. The click must start exactly one non-forced pass.
    LogCapture log("ZorvekSync");
    f->clickOnSheet("conflictKeepMine");
    QCOMPARE(f->sheetCount(), 0);
    // Waiting for that pass to end keeps it from racing the row read below.
    QVERIFY(waitUntil([&] { return log.count("flush start force=false") == 1 && !f->engine().isFlushing(); }));
    const SyncQueueData row = f->row(id);
    QCOMPARE(row.status, qint64(SyncQueueStatus::pending));
    QCOMPARE(row.attemptCount, qint64(0));
    QCOMPARE(row.errorMessage, std::optional<QString>());

    // The same write goes out again, under the same operation id.
    f->signIn();
    f->server.onJson("PUT", "/api/v1/customers/c1", 200, QJsonObject{{"id", "c1"}});
    f->flush();
    const auto sent = f->sent("PUT", "/customers/c1");
    // Two requests, the first conflict and the resend. Equal idempotency headers show the row kept
    // its operation id through the reset.
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent[1].header("X-Idempotency-Key"), sent[0].header("X-Idempotency-Key"));
    QCOMPARE(f->row(id).status, qint64(SyncQueueStatus::completed));
  }

  // The record's local-change marker goes with the dropped write, so the pull updates it.
  void useServerVersionDropsWriteClearsMarkerAndPulls() {
    // The local record starts dirty with a local name, so the test can see both the marker cleared
    // and the pulled name written over it.
    f->exec("INSERT INTO local_customers (id, tenant_id, name, is_dirty) VALUES ('c1', 't1', 'Edited here', 1)");
    const qint64 id = f->queue("customer", "PUT", "/customers/c1", QJsonObject{{"name", "Edited here"}}, "c1");
    answerConflict("/customers/c1");
    f->flush();
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1; }));
    // Pulls are counted from here so the check below sees only the pull that the choice starts.
    const size_t pullsBefore = f->sent("GET", "/sync/pull").size();
    f->server.onJson(
        "GET", "/api/v1/sync/pull", 200,
        QJsonObject{
            {"pulled_at", "2026-12-14T11:00:00Z"},
            {"customers", QJsonArray{QJsonObject{{"id", "c1"}, {"tenant_id", "t1"}, {"name", "From server"}}}}});

    f->clickOnSheet("conflictUseServer");

    QCOMPARE(f->sheetCount(), 0);
    QVERIFY(waitUntil([&] { return f->sent("GET", "/sync/pull").size() == pullsBefore + 1; }));
    // The pulled record is stored after the request goes out, so this waits on its own.
    QVERIFY(waitUntil([&] { return f->text("SELECT name FROM local_customers WHERE id = 'c1'") == "From server"; }));
    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue WHERE id = " + std::to_string(id)), 0);
  }

  // Another unfinished write of the same record keeps the marker: it still has to reach the server.
  void useServerVersionKeepsMarkerWhileOtherWritesWait() {
    f->exec("INSERT INTO local_customers (id, tenant_id, name, is_dirty) VALUES ('c1', 't1', 'Edited here', 1)");
    const qint64 id =
        f->queueOutcome("customer", "PUT", "/customers/c1", int(SyncQueueStatus::conflict), "Conflict", 60);
    f->queue("customer", "PUT", "/customers/local-customer", QJsonObject{{"phone", "+255700000002"}}, "local-customer");
    // Every queue row now belongs to c1, so the conflict row is not the record's only unfinished
    // write.
    f->exec("UPDATE sync_queue SET entity_local_id = 'c1'");

    // Calls the provider directly, with no sheet, to test only the marker rule.
    await(f->container->read(syncErrorsProvider).useServerVersion(id));

    QCOMPARE(f->scalar("SELECT is_dirty FROM local_customers WHERE id = 'c1'"), 1);
    // One row left: the conflict row is gone and the pending write stays.
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue"), 1);
  }

  void closingThePageDropsItsSheets() {
    f->queue("customer", "PUT", "/customers/c1", QJsonObject{{"name", "A"}}, "c1");
    const qint64 second = f->queue("customer", "PUT", "/customers/c2", QJsonObject{{"name", "B"}}, "c2");
    answerConflict("/customers/c1");
    answerConflict("/customers/c2");
    f->flush();
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1 && resolver->waitingCount() == 1; }));

    // The resolver goes while one sheet is open and another conflict waits. The open sheet must
    // close and the waiting one must never show.
    delete resolver;

    QVERIFY(waitUntil([&] { return f->sheetCount() == 0; }));
    // A short wait after the count reaches zero catches a waiting sheet that would open late.
    QTest::qWait(50);
    QCOMPARE(f->sheetCount(), 0);
    // Closing drops only the sheets; the waiting row stays a conflict in the queue.
    QCOMPARE(f->row(second).status, qint64(SyncQueueStatus::conflict));
  }

  // Words split on underscores, each first letter is upper-cased and the rest is left as is. So
  // a__b keeps an empty middle word and gives two spaces, and eXTRA_item gives EXTRA Item.
  void entityLabel_data() {
    QTest::addColumn<QString>("entityType");
    QTest::addColumn<QString>("label");
    QTest::newRow("two words") << "sale_order"
                               << "Sale Order";
    QTest::newRow("stock movement") << "stock_movement"
                                    << "Stock Movement";
    QTest::newRow("one word") << "customer"
                              << "Customer";
    QTest::newRow("empty word kept") << "a__b"
                                     << "A  B";
    QTest::newRow("rest unchanged") << "eXTRA_item"
                                    << "EXTRA Item";
  }
  void entityLabel() {
    QFETCH(QString, entityType);
    QFETCH(QString, label);
    QCOMPARE(ConflictSheet::entityLabel(entityType), label);
  }
};

ZORVEK_TEST(ConflictResolverTest);
#include "test_conflict_resolver.moc"
