#include <QtTest>

#include <QCalendarWidget>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>

#include "audit/audit_world.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_log_screen.h"
#include "screens/audit/audit_widgets.h"
#include "support/test_registry.h"
#include "theme/theme_controller.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/overlay_host.h"

using audit_test::entryJson;
using audit_test::raw;

namespace {

// The audit world with its two pages on a router.
struct AuditScreens : AuditWorld {
  explicit AuditScreens(int width = 1300) {
    ProviderContainer* c = container.get();
    showRouter({{"/audit-logs", [c](const RouteState&) -> QWidget* { return new AuditLogScreen(*c); }},
                {"/audit-logs/:id",
                 [c](const RouteState& s) -> QWidget* { return new AuditLogDetailScreen(*c, s.pathParameter("id")); }}},
               width);
  }
  AuditLogScreen* openList() {
    auto* screen = push<AuditLogScreen>("/audit-logs");
    settle(1);
    QCoreApplication::processEvents();
    return screen;
  }
  QString text(const QString& name) const {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
  }
};

QStringList labelTexts(QWidget* root, const QString& name) {
  QStringList texts;
  for (QLabel* label : root->findChildren<QLabel*>(name)) texts << label->text();
  return texts;
}

}  // namespace

class AuditScreensTest : public QObject {
  Q_OBJECT
 private slots:
  // Within 400 px of the end one further page is asked for (skip 50); with no more, none.
  void loadsMoreNearTheEnd() {
    AuditScreens w;
    AuditLogScreen* screen = w.openList();
    QVERIFY(screen);
    QCOMPARE(screen->model()->entryCount(), 50);
    QScrollBar* bar = screen->list()->verticalScrollBar();
    QVERIFY(bar->maximum() > AuditLogScreen::kLoadMoreDistance);
    bar->setValue(bar->maximum() - AuditLogScreen::kLoadMoreDistance - 1);
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 1);
    bar->setValue(bar->maximum() - AuditLogScreen::kLoadMoreDistance);
    bar->setValue(bar->maximum() - 10);
    QVERIFY(w.settle(2));
    QCOMPARE(w.listCount(), 2);
    QCOMPARE(w.lists().back().queryValue("skip"), QString("50"));
    QCOMPARE(screen->model()->entryCount(), 100);

    bar->setValue(bar->maximum());
    QVERIFY(w.settle(3));
    QVERIFY(waitUntil([screen] { return screen->model()->entryCount() == 120; }));
    QVERIFY(!w.state().hasMore);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 3);
  }

  // A page too short to scroll asks for the next at once, until there is no more.
  void shortPagesKeepLoading() {
    AuditScreens w;
    w.window->resize(1300, 8000);
    w.count = 70;
    w.openList();
    QVERIFY(waitUntil([&w] { return w.state().items.size() == 70; }));
    QCOMPARE(w.listCount(), 2);
  }

  // A server that claims more entries than its pages hold: a page shorter than asked, or an
  // empty one, ends the paging whatever the total says. The list asks for the pages that exist
  // and at most one more, however far it is scrolled.
  void aMiscountedTotalEndsAtTheLastPage_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("requests");
    QTest::newRow("the last page short") << 70 << 2;
    QTest::newRow("the last page full, then an empty one") << 100 << 3;
    QTest::newRow("nothing at all") << 0 << 1;
  }
  void aMiscountedTotalEndsAtTheLastPage() {
    QFETCH(int, entries);
    QFETCH(int, requests);
    AuditScreens w;
    w.window->resize(1300, 8000);
    w.count = entries;
    w.claimedTotal = 10000;
    w.openList();
    auto* list = w.find<QListView>("auditLogList");
    QVERIFY(list);
    // Scrolled to the end again and again, as a person reading on would.
    QVERIFY(waitUntil([&w, list, entries] {
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      return w.state().items.size() == entries && !w.state().hasMore && !w.state().isLoading &&
             !w.state().isLoadingMore;
    }));
    for (int i = 0; i < 3; ++i) {
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
    }
    QCOMPARE(w.listCount(), requests);
  }

  // A window made taller brings the end of a scrolling page within reach without a scroll: the
  // next page is read then.
  void aWindowMadeTallerReadsTheNextPage() {
    AuditScreens w;
    w.count = 70;
    w.openList();
    QVERIFY(w.settle(1));
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 1);
    w.window->resize(1300, 8000);
    QVERIFY(waitUntil([&w] { return w.state().items.size() == 70; }));
  }

  // The focus ring shows on a highlighted chip too: on-surface ink over its primary border.
  void focusRingOnHighlightedChip() {
    AuditScreens w;
    w.openList();
    w.log().setFilters(w.state().filters.copyWith({.action = QString("delete")}));
    QVERIFY(w.settle(2));
    auto* chip = w.find<AuditChip>("auditActionChip");
    QVERIFY(chip->isHighlighted());
    const auto& c = colors(chip);
    const auto distance = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QPoint edge(chip->width() / 2, 1);
    const QColor unfocused = chip->grab().toImage().pixelColor(edge);
    QVERIFY2(distance(unfocused, c.primary) < distance(unfocused, c.onSurface), "highlighted border is primary");
    chip->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([chip] { return chip->hasFocus(); }));
    const QColor focused = chip->grab().toImage().pixelColor(edge);
    QVERIFY2(distance(focused, c.onSurface) < 40, qPrintable(focused.name()));
    QVERIFY(distance(focused, c.primary) > 60);
  }

  // "All actions" clears the action and reloads; dismissing the sheet sends nothing.
  void actionPicker() {
    AuditScreens w;
    w.openList();
    w.log().setFilters(w.state().filters.copyWith({.action = QString("delete")}));
    QVERIFY(w.settle(2));
    auto* chip = w.find<AuditChip>("auditActionChip");
    QCOMPARE(chip->text(), QString("delete"));
    QVERIFY(chip->isHighlighted());
    QVERIFY(w.shows("auditClearFilters"));

    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(waitUntil([&w] { return w.find<ActionPicker>("auditActionPicker"); }));
    auto* picker = w.find<ActionPicker>("auditActionPicker");
    QStringList lines;
    for (QPushButton* line : picker->findChildren<QPushButton*>("auditActionLine"))
      lines << line->property("auditAction").toString();
    QCOMPARE(lines, QStringList({"All actions", "create", "update", "delete", "archive", "cancel", "issue", "login",
                                 "password_changed", "permissions_changed"}));
    QCOMPARE(picker->findChildren<QWidget*>("auditActionCheck").size(), 1);
    // The sheet runs on every width: its panel stands on the bottom edge of the window.
    QWidget* panel = w.topSheet();
    QVERIFY(panel);
    QVERIFY(waitUntil([&] { return panel->mapTo(w.window.get(), QPoint(0, panel->height())).y() >= w.window->height() - 1; }));

    QTest::keyClick(picker->findChildren<QPushButton*>("auditActionLine").at(3), Qt::Key_Escape);
    QVERIFY(waitUntil([&w] { return !w.topSheet(); }));
    QCoreApplication::processEvents();
    QCOMPARE(w.listCount(), 2);
    QCOMPARE(w.state().filters.action, std::optional<QString>("delete"));

    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(waitUntil([&w] { return w.topSheet() && w.topSheet()->findChild<ActionPicker*>(); }));
    QPushButton* all = w.topSheet()->findChild<ActionPicker*>()->findChildren<QPushButton*>("auditActionLine").at(0);
    QTest::keyClick(all, Qt::Key_Return);
    QVERIFY(w.settle(3));
    QVERIFY(!w.state().filters.action);
    QVERIFY(w.lists().back().queryValue("action").isEmpty());
    QCOMPARE(chip->text(), QString("All actions"));
    QVERIFY(!chip->isHighlighted());
    QVERIFY(!w.shows("auditClearFilters"));
  }

  // Days 3 to 5 March 2024: midnight to 23:59:59 local time, chip "03/03 – 03/05"; the picker
  // offers 1 January 2024 to today.
  void dateRange() {
    AuditScreens w;
    w.clock->set(QDateTime(QDate(2024, 6, 10), QTime(15, 0)));
    w.openList();
    auto* chip = w.find<AuditChip>("auditDateChip");
    QCOMPARE(chip->text(), QString("Date range"));
    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(waitUntil([&w] { return w.find<DateRangePickerDialog>("dateRangePicker"); }));
    auto* picker = w.find<DateRangePickerDialog>("dateRangePicker");
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2024, 6, 10));
    picker->pick(QDate(2023, 12, 31));
    picker->pick(QDate(2024, 6, 11));
    QVERIFY(!picker->chosenRange());
    picker->pick(QDate(2024, 3, 3));
    picker->pick(QDate(2024, 3, 5));
    QTest::mouseClick(w.find<QPushButton>("dateRangeOk"), Qt::LeftButton);
    QVERIFY(w.settle(2));
    QCOMPARE(w.state().filters.startDate, std::optional(QDateTime(QDate(2024, 3, 3), QTime(0, 0, 0))));
    QCOMPARE(w.state().filters.endDate, std::optional(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))));
    QCOMPARE(w.state().filters.endDate->time().msec(), 0);
    QCOMPARE(chip->text(), QString("03/03 – 03/05"));
    QVERIFY(chip->isHighlighted());
    // Dar es Salaam is three hours ahead of UTC.
    QCOMPARE(w.lists().back().queryValue("start_date"), QString("2024-03-02T21:00:00.000Z"));
    QCOMPARE(w.lists().back().queryValue("end_date"), QString("2024-03-05T20:59:59.000Z"));
  }

  // An entry without user name, IP address or user agent; its changes in the server's order.
  void detailOfASparseEntry() {
    AuditScreens w;
    QByteArray entry = entryJson(9, R"({"zeta":{"before":1,"after":2},"alpha":{"z":1,"a":[]}})");
    entry.replace("\"user_name\":\"Asha\"", "\"user_name\":null")
        .replace("\"ip_address\":\"10.0.0.1\"", "\"ip_address\":null")
        .replace("\"user_agent\":\"Agent\"", "\"user_agent\":null");
    w.server.on("GET", "/api/v1/audit-logs/e-9", [entry](const RecordedRequest&) { return raw(entry); });
    auto* screen = w.push<AuditLogDetailScreen>("/audit-logs/e-9");
    QVERIFY(screen);
    QVERIFY(waitUntil([&w] { return w.shows("auditEntryName"); }));
    QCOMPARE(w.find<QWidget>("auditEntryAvatar")->accessibleName(), QString("?"));
    QCOMPARE(w.text("auditEntryName"), QString("Unknown user"));
    QCOMPARE(w.text("auditMetaUserAgent"), QString("—"));
    QCOMPARE(w.text("auditMetaUserAgentLabel"), QString("User-agent"));
    QVERIFY(!w.find<QLabel>("auditMetaIp"));
    QCOMPARE(w.text("auditMetaResourceId"), QString("p-9"));
    QCOMPARE(labelTexts(screen, "auditChangeField"), QStringList({"zeta", "alpha"}));
    QCOMPARE(labelTexts(screen, "auditValueLabel"), QStringList({"Before", "After", "Value"}));
    QCOMPARE(labelTexts(screen, "auditValueText"), QStringList({"1", "2", R"({"z":1,"a":[]})"}));
  }

  // No "Changes" card for an empty map; a failure shows its text and "Retry" loads again.
  void detailFailureAndRetry() {
    AuditScreens w;
    std::atomic<bool> fail = true;
    w.server.on("GET", "/api/v1/audit-logs/e-3", [&fail](const RecordedRequest&) {
      if (fail) return FakeResponse::json(404, QJsonObject{{"detail", "Audit log entry not found"}});
      return raw(entryJson(3, "{}"));
    });
    w.push<AuditLogDetailScreen>("/audit-logs/e-3");
    QVERIFY(waitUntil([&w] { return w.shows("auditEntryRetry"); }));
    QCOMPARE(w.text("auditEntryError"), QString("Audit log entry not found"));
    fail = false;
    QTest::mouseClick(w.find<QPushButton>("auditEntryRetry"), Qt::LeftButton);
    QVERIFY(waitUntil([&w] { return w.shows("auditEntryName"); }));
    QCOMPARE(w.text("auditEntryName"), QString("Asha"));
    QCOMPARE(w.text("auditMetaIp"), QString("10.0.0.1"));
    QVERIFY(!w.find<QWidget>("auditChangesCard"));
  }

  // A failed page shows one toast and clears the text; the empty view shows when nothing loaded.
  void failureToastAndEmptyView() {
    AuditScreens w;
    w.failNext = true;
    w.openList();
    QVERIFY(waitUntil([&w] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QString("error: Server down"));
    QVERIFY(waitUntil([&w] { return !w.state().errorMessage; }));
    QVERIFY(w.shows("auditLogEmptyTitle"));
    QCOMPARE(w.toasts.count(), 1);
    // A row opens its entry.
    w.server.onResponse("GET", "^/api/v1/audit-logs/(.+)$", raw(entryJson(0)));
    w.log().clearFilters();
    QVERIFY(w.settle(2));
    auto* list = w.find<QListView>("auditLogList");
    QVERIFY(waitUntil([list] { return list->isVisible(); }));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(waitUntil([&w] { return w.router().location() == "/audit-logs/e-0"; }));
  }
};

ZORVEK_TEST(AuditScreensTest);
#include "test_audit_screens.moc"
