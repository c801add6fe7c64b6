/*
 * Checks the sync errors screen against a real queue table. Rows stored as failed or conflict
 * through queueOutcome show as cards, and the screen's buttons reset, resend, discard or resolve
 * them. Each test fills the queue first and then builds the screen with showScreen. Cards are
 * found by object name, the hidden ones are dropped and the rest are ordered by vertical position,
 * so tests read them as a user sees them. listed waits until both the visible cards and the
 * screen's own rows reach a count.
 */
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "screens/sync/sync_error_card.h"
#include "screens/sync/sync_errors_screen.h"
#include "screens/sync/text_panel.h"
#include "screens/sync/tint_badge.h"
#include "support/test_registry.h"
#include "sync_ui_fixture.h"

using namespace std::chrono_literals;

namespace {

// Hidden cards are filtered out so only displayed ones count, and sorting by y turns the child
// list into top-to-bottom order.
QList<SyncErrorCard*> cards(QWidget* screen) {
  QList<SyncErrorCard*> list = screen->findChildren<SyncErrorCard*>("syncErrorCard");
  list.erase(std::remove_if(list.begin(), list.end(), [](SyncErrorCard* c) { return c->isHidden(); }), list.end());
  std::sort(list.begin(), list.end(), [](SyncErrorCard* a, SyncErrorCard* b) { return a->y() < b->y(); });
  return list;
}

// Every card read here is expected to carry a badge child named syncErrorBadge.
QString badgeOf(SyncErrorCard* card) { return card->findChild<TintBadge*>("syncErrorBadge")->text(); }

}  // namespace

class SyncErrorsScreenTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncUiFixture> f;
  // The fixture's window owns this once showScreen has run; it stays null until then.
  SyncErrorsScreen* screen = nullptr;

  void showScreen() { screen = f->show(new SyncErrorsScreen(*f->container)); }
  QPushButton* retryAll() { return screen->findChild<QPushButton*>("syncErrorsRetryAll"); }
  // The stacked widget's current page shows which state is on screen: empty, list or error, told
  // apart by object name.
  QWidget* page() { return screen->findChild<QStackedWidget*>("syncErrorsStates")->currentWidget(); }
  // Both the cards and the screen's row list must match, so a test cannot pass while one lags
  // behind the other.
  bool listed(int count) {
    return waitUntil([&] { return cards(screen).size() == count && int(screen->rows().size()) == count; });
  }

 private slots:
  void init() { f = std::make_unique<SyncUiFixture>(); }
  void cleanup() {
    // The window goes first so the screen is destroyed while the fixture it reads from still
    // exists.
    f->window.reset();
    f.reset();
  }

  // Pending and completed rows are not errors.
  void noErrorsShowsTheEmptyState_data() {
    QTest::addColumn<bool>("withRows");
    QTest::newRow("empty queue") << false;
    QTest::newRow("pending and completed rows") << true;
  }
  void noErrorsShowsTheEmptyState() {
    QFETCH(bool, withRows);
    // Neither a pending nor a completed row counts as an error, so both cases reach the empty page
    // with retry all hidden.
    if (withRows) {
      f->queue("customer", "POST", "/customers", QJsonObject{}, "c1");
      f->queueOutcome("sale_order", "POST", "/sales/orders", int(SyncQueueStatus::completed), {}, 10);
    }
    showScreen();
    QVERIFY(waitUntil([&] { return page()->objectName() == "syncErrorsEmpty"; }));
    QCOMPARE(screen->findChild<QLabel*>("syncErrorsEmptyTitle")->text(), QString("No sync errors"));
    QCOMPARE(screen->findChild<QLabel*>("syncErrorsEmptyDetail")->text(),
             QString("All changes have been synced successfully."));
    QVERIFY(retryAll()->isHidden());
  }

  void listsConflictAboveOlderFailedRow() {
    // The text opens with markup and repeats well past three lines, to check plain-text drawing
    // and the cut.
    const QString longError =
        QString("<b>Request rejected</b> ") + QString("the server refused this write ").repeated(20);
    // 2 hours 59 minutes old, shown as 2h because ages round down to whole units.
    const qint64 failed =
        f->queueOutcome("sale_order", "POST", "/sales/orders", int(SyncQueueStatus::failed), longError, 2 * 3600 + 59);
    // At 30 seconds this is the newest row, so it comes first, then the failed row at 2h59m, then
    // the three-day row.
    const qint64 conflict =
        f->queueOutcome("customer", "PUT", "/customers/c1", int(SyncQueueStatus::conflict), "Conflict", 30);
    // An empty error text is stored as no message, so this card gets no message panel.
    const qint64 quiet =
        f->queueOutcome("expense", "PATCH", "/expenses/e1", int(SyncQueueStatus::failed), {}, 3 * 86400);
    showScreen();

    QVERIFY(listed(3));
    const auto list = cards(screen);
    QCOMPARE(list[0]->row().id, conflict);
    QCOMPARE(badgeOf(list[0]), QString("CONFLICT"));
    // A conflict card offers Resolve in place of Retry, and its badge names the conflict rather
    // than the HTTP method.
    QVERIFY(list[0]->findChild<QPushButton*>("syncErrorResolve"));
    QVERIFY(!list[0]->findChild<QPushButton*>("syncErrorRetry"));
    QCOMPARE(list[0]->findChild<QLabel*>("syncErrorAge")->text(), QString("0m ago"));

    QCOMPARE(list[1]->row().id, failed);
    QCOMPARE(badgeOf(list[1]), QString("POST"));
    // The card shows the raw entity type with underscores as spaces, unlike the sheet's
    // title-cased label.
    QCOMPARE(list[1]->findChild<QLabel*>("syncErrorEntity")->text(), QString("sale order"));
    QCOMPARE(list[1]->findChild<QLabel*>("syncErrorEndpoint")->text(), QString("/sales/orders"));
    QCOMPARE(list[1]->findChild<QLabel*>("syncErrorAge")->text(), QString("2h ago"));
    QVERIFY(list[1]->findChild<QPushButton*>("syncErrorRetry"));
    QVERIFY(!list[1]->findChild<QPushButton*>("syncErrorResolve"));
    // The server's text is drawn as it is (never as markup) and cut after three lines.
    auto* message = list[1]->findChild<TextPanel*>("syncErrorMessage");
    const QStringList lines = message->visibleLines(message->width());
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("<b>Request rejected</b>"));
    // The third line ends in a horizontal ellipsis, U+2026, where the text was cut.
    QVERIFY(lines[2].endsWith(QChar(0x2026)));

    QCOMPARE(list[2]->row().id, quiet);
    QCOMPARE(badgeOf(list[2]), QString("PATCH"));
    QVERIFY(!list[2]->findChild<TextPanel*>("syncErrorMessage"));
    QCOMPARE(list[2]->findChild<QLabel*>("syncErrorAge")->text(), QString("3d ago"));
    QVERIFY(!retryAll()->isHidden());
  }

  void retryAllLeavesEveryRowPendingWithoutAttempts() {
    // Seven stored attempts make the reset to zero visible.
    const qint64 failed =
        f->queueOutcome("sale_order", "POST", "/sales/orders", int(SyncQueueStatus::failed), "Rejected", 600, 7);
    const qint64 conflict =
        f->queueOutcome("customer", "PUT", "/customers/c1", int(SyncQueueStatus::conflict), "Conflict", 60);
    showScreen();
    QVERIFY(listed(2));
    // Signed out, the pass sends nothing and the rows keep what the retry made of them.
    f->signOut();
    LogCapture log("ZorvekSync");

    QTest::mouseClick(retryAll(), Qt::LeftButton);

    // Once both rows are pending, neither is an error, so the screen falls back to the empty
    // state.
    QVERIFY(waitUntil([&] { return page()->objectName() == "syncErrorsEmpty"; }));
    for (const qint64 id : {failed, conflict}) {
      const SyncQueueData row = f->row(id);
      QCOMPARE(row.status, qint64(SyncQueueStatus::pending));
      QCOMPARE(row.attemptCount, qint64(0));
      QCOMPARE(row.errorMessage, std::optional<QString>());
    }
    QVERIFY(waitUntil([&] { return !f->engine().isFlushing(); }));
    // The single click starts exactly one non-forced pass.
    QCOMPARE(log.count("flush start force=false"), 1);
    QVERIFY(retryAll()->isHidden());
  }

  void retryOfOneRowSendsItAgain() {
    const qint64 failed = f->queueOutcome("stock_movement", "POST", "/inventory/movements",
                                          int(SyncQueueStatus::failed), "Rejected", 60, 2);
    // The server accepts the resend with 201, so the row completes and leaves the list.
    f->server.onJson("POST", "/api/v1/inventory/movements", 201, QJsonObject{{"id", "mv-1"}});
    showScreen();
    QVERIFY(listed(1));

    QTest::mouseClick(cards(screen)[0]->findChild<QPushButton*>("syncErrorRetry"), Qt::LeftButton);

    QVERIFY(waitUntil([&] { return f->row(failed).status == int(SyncQueueStatus::completed); }));
    // One POST: the row was only stored as failed, never sent, before this retry.
    QCOMPARE(f->sent("POST", "/inventory/movements").size(), size_t(1));
    QVERIFY(listed(0));
  }

  // Cancel keeps the row; confirm deletes the queued write and nothing else.
  void discardAsksFirstAndDeletesOnlyTheQueueRow() {
    // A local movement whose id matches the row's entity local id, to show that discarding leaves
    // the record itself.
    f->exec(
        "INSERT INTO local_stock_movements (id, tenant_id, product_id, movement_type, quantity, moved_at) "
        "VALUES ('local-stock_movement', 't1', 'p1', 'in', 5, 1700000000)");
    const qint64 id =
        f->queueOutcome("stock_movement", "POST", "/inventory/movements", int(SyncQueueStatus::failed), "Rejected", 60);
    showScreen();
    QVERIFY(listed(1));

    QTest::mouseClick(cards(screen)[0]->findChild<QPushButton*>("syncErrorDiscard"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1; }));
    QCOMPARE(f->overlay()->topPanel()->findChild<QLabel*>("confirmationMessage")->text(),
             QString("This will permanently discard the failed stock movement. This action cannot be undone."));
    f->clickOnSheet("confirmationCancel");
    QVERIFY(waitUntil([&] { return f->sheetCount() == 0; }));
    // A short wait after the sheet closes gives any stray delete time to land before the count.
    QTest::qWait(20);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue"), 1);

    QTest::mouseClick(cards(screen)[0]->findChild<QPushButton*>("syncErrorDiscard"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f->sheetCount() == 1; }));
    // Only confirming deletes; the list then empties and the local movement remains.
    f->clickOnSheet("confirmationConfirm");

    QVERIFY(listed(0));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_queue WHERE id = " + std::to_string(id)), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_stock_movements WHERE id = 'local-stock_movement'"), 1);
  }

  void resolveOpensTheConflictSheetForTheRow() {
    const qint64 conflict =
        f->queueOutcome("sale_order", "POST", "/sales/orders", int(SyncQueueStatus::conflict), "Conflict", 60);
    showScreen();
    QVERIFY(listed(1));
    // Signed out, the pass that Keep mine starts sends nothing, so the row stays pending for the
    // check below.
    f->signOut();

    QTest::mouseClick(cards(screen)[0]->findChild<QPushButton*>("syncErrorResolve"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f->conflictSheet(); }));
    QCOMPARE(f->conflictSheet()->event().id, conflict);
    QCOMPARE(f->conflictSheet()->findChild<QLabel*>("conflictSheetEntity")->text(), QString("Sale Order"));
    f->clickOnSheet("conflictKeepMine");

    QVERIFY(listed(0));
    QCOMPARE(f->row(conflict).status, qint64(SyncQueueStatus::pending));
  }

  // A queue that cannot be read shows the error text in place of the list, until it reads again.
  void unreadableQueueShowsTheError() {
    f->queueOutcome("sale_order", "POST", "/sales/orders", int(SyncQueueStatus::failed), "Rejected", 60);
    showScreen();
    QVERIFY(listed(1));
    // Runs the SQL in one job and marks sync_queue changed, so the screen's watcher reads the
    // queue again.
    auto renameQueue = [&](const std::string& sql) {
      sync_test::await(sync_test::job(f->db(), [sql](DbJobContext& c) {
        c.db.exec(sql);
        c.markChanged("sync_queue");
      }));
    };

    renameQueue("ALTER TABLE sync_queue RENAME TO sync_queue_kept");
    QVERIFY(waitUntil([&] { return page()->objectName() == "syncErrorsError"; }));
    QVERIFY(screen->findChild<QLabel*>("syncErrorsError")->text().contains("no such table"));
    // A failed read publishes no rows, so the row list is empty and retry all hides.
    QVERIFY(screen->rows().empty());
    QVERIFY(retryAll()->isHidden());

    // Restoring the name and marking the change again brings back the list and the button.
    renameQueue("ALTER TABLE sync_queue_kept RENAME TO sync_queue");
    QVERIFY(listed(1));
    QCOMPARE(page()->objectName(), QString("syncErrorsList"));
    QVERIFY(!retryAll()->isHidden());
  }

  // Under an hour shows minutes, under a day hours, then days, each rounded down. So 3599 seconds
  // shows 59m and 3600 shows 1h.
  void ageInWholeUnits_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("this minute") << qint64(59) << "0m ago";
    QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << "59m ago";
    QTest::newRow("60 minutes") << qint64(60 * 60) << "1h ago";
    QTest::newRow("23 hours") << qint64(23 * 3600 + 3599) << "23h ago";
    QTest::newRow("24 hours") << qint64(24 * 3600) << "1d ago";
  }
  void ageInWholeUnits() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    // Ages are taken from the fixture clock, the same one that queueOutcome ages rows with, so the
    // text matches exactly.
    QCOMPARE(SyncErrorCard::formatDate(f->clock->now().addSecs(-seconds)), text);
  }
};

ZORVEK_TEST(SyncErrorsScreenTest);
#include "test_sync_errors_screen.moc"
