#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTextCharFormat>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <mutex>

#include "providers/reports_provider.h"
#include "reports/reports_support.h"
#include "screens/reports/reports_screen.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/enter_presses_buttons.h"
#include "widgets/save_dialog_share_service.h"

namespace {

const QString kSales = QStringLiteral("/api/v1/accounting/reports/sales-summary");
const QString kProfitLoss = QStringLiteral("/api/v1/accounting/reports/profit-loss");
const QString kTax = QStringLiteral("/api/v1/accounting/reports/tax-summary");

// The reports routes, answering figures made from the range's first day (total sales = month
// number × 1000), so a test sees which range a screen shows. Answers for ranges starting on a
// day in `hanging` wait for releaseHangs(); those in `failing` answer 500.
struct ReportsWorld : ScreenWorld {
  std::shared_ptr<CapturingShareService> share = std::make_shared<CapturingShareService>();
  std::mutex mutex;
  QSet<QString> hanging;
  QSet<QString> failing;
  double netProfit = 5000;

  ReportsWorld() {
    container->overrideWithValue<ShareService>(shareServiceProvider, share);
    for (const QString& path : {kSales, kProfitLoss, kTax})
      server.on(QStringLiteral("GET"), path, [this, path](const RecordedRequest& r) {
        const QString start = r.queryValue(QStringLiteral("start_date"));
        const QDate day = QDate::fromString(start.left(10), Qt::ISODate);
        const std::lock_guard lock(mutex);
        if (failing.contains(start.left(10)))
          return FakeResponse::json(500, QJsonObject{{"detail", "Reports are resting"}});
        QJsonObject body;
        if (path == kSales)
          body = {{"total_sales", day.month() * 1000}, {"total_orders", day.month()}, {"total_tax", 18}, {"average_order_value", 1000}};
        else if (path == kProfitLoss)
          body = {{"revenue", 9000}, {"cost_of_goods_sold", 3000}, {"gross_profit", 6000}, {"operating_expenses", 1000},
                  {"net_profit", netProfit}};
        else
          body = {{"total_collected", 18}, {"total_paid", 8}, {"net_tax_liability", 10}};
        FakeResponse answer = FakeResponse::json(body);
        answer.hang = hanging.contains(start.left(10));
        return answer;
      });
  }

  ReportsScreen* open(const QDateTime& now) {
    clock->set(now);
    auto* screen = show(new ReportsScreen(*container), 1300);
    waitUntil([screen] { return !screen->isLoading(); });
    return screen;
  }
  void press(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  int requests() { return server.countOf(QStringLiteral("GET"), kSales); }
  QString revenue() const {
    auto* label = find<QLabel>(QStringLiteral("reportsTotalRevenueValue"));
    return label && shows(QStringLiteral("reportsTabPages")) ? label->text() : QString();
  }
  int selectedSegment() const {
    const char* names[] = {"reportsThisMonth", "reportsLastMonth", "reportsCustom"};
    for (int i = 0; i < 3; ++i)
      if (find(QString::fromLatin1(names[i]))->property("variant").toString() == QLatin1String("segmentSelected")) return i;
    return -1;
  }
};

// Answers `path` for every save and keeps what it was asked.
class SavePathPicker : public FilePicker {
 public:
  explicit SavePathPicker(std::optional<QString> path) : path_(std::move(path)) {}
  QString suggestedName;
  QString filter;
  int asked = 0;
  QCoro::Task<std::optional<QString>> pickFile(QString, QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> pickSaveFile(QString, QString name, QString f) override {
    ++asked;
    suggestedName = name;
    filter = f;
    std::optional<QString> answer = path_;  // co_return of a member would move it out
    co_return answer;
  }

 private:
  std::optional<QString> path_;
};

const QDateTime k15March(QDate(2024, 3, 15), QTime(10, 0));
// 01:30 on 1 December 2026 in Dar es Salaam (UTC+3), held as the UTC instant it is.
const QDateTime kFirstOfDecemberEarly(QDate(2026, 11, 30), QTime(22, 30), Qt::UTC);

// The colour inside `area` of `image` that stands out most from `fill`: a label's own colour
// (its antialiased edges only blend towards the fill).
QColor strongestAgainst(const QImage& image, const QRect& area, const QColor& fill) {
  QColor best = fill;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (contrastRatio(image.pixelColor(x, y), fill) > contrastRatio(best, fill)) best = image.pixelColor(x, y);
  return best;
}

// The day numbers of the calendar's cells drawn with `edge` behind them, as a person sees the
// month: read from the painted grid, in reading order.
QList<int> paintedEdgeDays(QCalendarWidget* calendar, const QColor& edge) {
  auto* view = calendar->findChild<QTableView*>();
  const QImage image = view->viewport()->grab().toImage();
  QList<int> days;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    for (int column = 0; column < view->model()->columnCount(); ++column) {
      const QModelIndex index = view->model()->index(row, column);
      const QRect cell = view->visualRect(index);
      if (cell.isEmpty()) continue;
      const QPoint corner = cell.topLeft() + QPoint(3, 3);  // clear of the day's digits
      // The selected day is drawn in the view's selection colour, a shade off the edge's fill.
      if (contrastRatio(image.pixelColor(corner * image.devicePixelRatio()), edge) < 1.2) days << index.data().toInt();
    }
  return days;
}

}  // namespace

class ReportsScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void ranges_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("thisMonth");
    QTest::addColumn<QString>("lastMonth");
    QTest::newRow("15 March") << k15March << "2024-03-01T00:00:00.000_2024-03-31T23:59:59.000"
                              << "2024-02-01T00:00:00.000_2024-02-29T23:59:59.000";
    QTest::newRow("10 January") << QDateTime(QDate(2025, 1, 10), QTime(9, 0))
                                << "2025-01-01T00:00:00.000_2025-01-31T23:59:59.000"
                                << "2024-12-01T00:00:00.000_2024-12-31T23:59:59.000";
    QTest::newRow("March of a common year") << QDateTime(QDate(2023, 3, 31), QTime(23, 59))
                                            << "2023-03-01T00:00:00.000_2023-03-31T23:59:59.000"
                                            << "2023-02-01T00:00:00.000_2023-02-28T23:59:59.000";
    // 01:30 on 1 December in Dar es Salaam is still 30 November in UTC: the months are local.
    QTest::newRow("01:30 on the 1st, the day before in UTC")
        << kFirstOfDecemberEarly << "2026-12-01T00:00:00.000_2026-12-31T23:59:59.000"
        << "2026-11-01T00:00:00.000_2026-11-30T23:59:59.000";
  }
  void ranges() {
    ScopedManualClock clock;
    QFETCH(QDateTime, now);
    clock->set(now);
    const DateTimeRange thisMonth = ReportsScreen::thisMonthRange();
    const DateTimeRange lastMonth = ReportsScreen::lastMonthRange();
    QTEST(ReportsNotifier::cacheKey(thisMonth.start, thisMonth.end), "thisMonth");
    QTEST(ReportsNotifier::cacheKey(lastMonth.start, lastMonth.end), "lastMonth");
  }

  // The three reports of this month, at once, with the whole days of the month.
  void opensOnThisMonth() {
    ReportsWorld w;
    w.open(k15March);
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    for (const QString& path : {kSales, kProfitLoss, kTax}) {
      const auto sent = w.server.requestsTo(QStringLiteral("GET"), path);
      QCOMPARE(int(sent.size()), 1);
      QCOMPARE(sent[0].queryValue(QStringLiteral("start_date")), QStringLiteral("2024-03-01T00:00:00.000"));
      QCOMPARE(sent[0].queryValue(QStringLiteral("end_date")), QStringLiteral("2024-03-31T23:59:59.000"));
    }
    QCOMPARE(w.find<QLabel>(QStringLiteral("reportsTotalOrdersValue"))->text(), QStringLiteral("3"));
    QVERIFY(w.find<QToolButton>(QStringLiteral("reportsExportButton"))->isEnabled());
  }

  // Just after midnight on the 1st, "This Month" asks for the local month that has begun, and the
  // custom picker offers the local today as its last day.
  void localMonthAndTodayAfterMidnight() {
    ReportsWorld w;
    w.open(kFirstOfDecemberEarly);
    for (const QString& path : {kSales, kProfitLoss, kTax}) {
      const auto sent = w.server.requestsTo(QStringLiteral("GET"), path);
      QCOMPARE(int(sent.size()), 1);
      QCOMPARE(sent[0].queryValue(QStringLiteral("start_date")), QStringLiteral("2026-12-01T00:00:00.000"));
      QCOMPARE(sent[0].queryValue(QStringLiteral("end_date")), QStringLiteral("2026-12-31T23:59:59.000"));
    }
    QCOMPARE(w.revenue(), QStringLiteral("TZS 12,000"));
    w.press(QStringLiteral("reportsCustom"));
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<DateRangePickerDialog*>(); }));
    auto* picker = w.topSheet()->findChild<DateRangePickerDialog*>();
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 12, 1));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
  }

  // Switching back and refreshing within the hour fetch nothing; at the hour the refresh fetches.
  void cacheKeepsARangeForAnHour() {
    ReportsWorld w;
    w.open(k15March);
    w.press(QStringLiteral("reportsLastMonth"));
    QVERIFY(waitUntil([&] { return w.revenue() == QStringLiteral("TZS 2,000"); }));
    w.press(QStringLiteral("reportsThisMonth"));
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    QCOMPARE(w.requests(), 2);

    w.clock->advance(std::chrono::minutes(10));
    w.press(QStringLiteral("reportsRefreshButton"));
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    QCOMPARE(w.requests(), 2);

    w.clock->set(k15March.addSecs(3600));
    w.press(QStringLiteral("reportsRefreshButton"));
    QVERIFY(waitUntil([&] { return w.requests() == 3; }));
    QVERIFY(waitUntil([&] { return w.revenue() == QStringLiteral("TZS 3,000"); }));
  }

  // A failed range shows the error view and disables export; the range before comes back from
  // the cache without a request and without the error.
  void failedRangeThenCachedRange() {
    ReportsWorld w;
    w.failing.insert(QStringLiteral("2024-02-01"));
    w.open(k15March);
    w.press(QStringLiteral("reportsLastMonth"));
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("reportsError")); }));
    QCOMPARE(w.find<QLabel>(QStringLiteral("reportsErrorText"))->text(), QStringLiteral("Reports are resting"));
    QVERIFY(!w.find<QToolButton>(QStringLiteral("reportsExportButton"))->isEnabled());
    const int before = w.requests();
    w.press(QStringLiteral("reportsThisMonth"));
    QVERIFY(!w.shows(QStringLiteral("reportsError")));
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    QCOMPARE(w.requests(), before);

    // Retry fetches again.
    w.press(QStringLiteral("reportsLastMonth"));
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("reportsError")); }));
    w.failing.clear();
    w.press(QStringLiteral("reportsRetry"));
    QVERIFY(waitUntil([&] { return w.revenue() == QStringLiteral("TZS 2,000"); }));
  }

  // An answer for a range no longer selected fills the cache but not the screen.
  void lateAnswerIsCachedNotShown() {
    ReportsWorld w;
    w.hanging.insert(QStringLiteral("2024-03-01"));
    w.clock->set(k15March);
    auto* screen = w.show(new ReportsScreen(*w.container), 1300);
    QVERIFY(waitUntil([&] { return w.requests() == 1; }));
    QVERIFY(screen->isLoading());
    QVERIFY(!w.find<QToolButton>(QStringLiteral("reportsExportButton"))->isEnabled());
    w.press(QStringLiteral("reportsLastMonth"));
    QVERIFY(waitUntil([&] { return w.revenue() == QStringLiteral("TZS 2,000"); }));
    w.server.releaseHangs();
    QVERIFY(waitUntil([&] { return screen->isCached(ReportsScreen::thisMonthRange()); }));
    QCoreApplication::processEvents();
    QCOMPARE(w.revenue(), QStringLiteral("TZS 2,000"));
    w.press(QStringLiteral("reportsThisMonth"));
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    QCOMPARE(w.requests(), 2);
  }

  // Closing the screen mid-load leaves nothing behind: no toast, no crash.
  void closedMidLoad() {
    ReportsWorld w;
    w.hanging.insert(QStringLiteral("2024-03-01"));
    w.clock->set(k15March);
    w.show(new ReportsScreen(*w.container), 1300);
    QVERIFY(waitUntil([&] { return w.requests() == 1; }));
    w.close();
    w.server.releaseHangs();
    QTest::qWait(200);
    QCOMPARE(w.toasts.count(), 0);
  }

  // Opened over a preset, the custom picker marks the preset's own first and last days and no
  // other (on the 17th: not the 1st of the next month, not tomorrow). The range asked of the
  // server stays the whole days of the month.
  void customPickerMarksThePresetDays_data() {
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("Last Month") << "reportsLastMonth" << QDate(2026, 11, 1) << QDate(2026, 11, 30);
    QTest::newRow("This Month") << "reportsThisMonth" << QDate(2026, 12, 1) << QDate(2026, 12, 17);
  }
  void customPickerMarksThePresetDays() {
    QFETCH(QString, preset);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    // Painted with the application's own style sheet, which draws the selected day as an edge.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    const auto restore = qScopeGuard([&] {
      qApp->setStyleSheet(sheet);
      QApplication::setPalette(palette);
    });
    applyAppTheme(AppTheme::lightTheme());
    ReportsWorld w;
    w.open(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    w.press(preset);
    QVERIFY(waitUntil([&] { return !w.find<ReportsScreen>(QStringLiteral("reportsScreen"))->isLoading(); }));
    w.press(QStringLiteral("reportsCustom"));
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<DateRangePickerDialog*>(); }));
    auto* picker = w.topSheet()->findChild<DateRangePickerDialog*>();
    QCOMPARE(picker->rangeStart().value_or(QDate()), first);
    QCOMPARE(picker->rangeEnd().value_or(QDate()), last);
    const QColor edge = colors(picker).primary;
    QList<QDate> marked;
    for (QDate day = first.addDays(-7); day <= last.addDays(7); day = day.addDays(1))
      if (picker->calendar()->dateTextFormat(day).background().color() == edge) marked << day;
    QCOMPARE(marked, (QList<QDate>{first, last}));
    QCOMPARE(paintedEdgeDays(picker->calendar(), edge), (QList<int>{first.day(), last.day()}));
    OverlayHost::of(w.window.get())->dismissTop();
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    const auto sent = w.server.requestsTo(QStringLiteral("GET"), kSales);
    QCOMPARE(sent.back().queryValue(QStringLiteral("start_date")), first.toString(Qt::ISODate) + "T00:00:00.000");
    QCOMPARE(sent.back().queryValue(QStringLiteral("end_date")),
             first.addMonths(1).addDays(-1).toString(Qt::ISODate) + "T23:59:59.000");
  }

  // Esc from the custom picker gives the keyboard back to "Custom", which opened it.
  void escFromCustomPickerReturnsToCustom() {
    ReportsWorld w;
    w.open(k15March);
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* custom = w.find<QPushButton>(QStringLiteral("reportsCustom"));
    custom->setFocus(Qt::TabFocusReason);
    QTest::keyClick(custom, Qt::Key_Space);
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<DateRangePickerDialog*>(); }));
    QTRY_VERIFY(w.topSheet()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    QTRY_COMPARE(QApplication::focusWidget(), custom);
    QCOMPARE(w.selectedSegment(), 0);
  }

  // Cancelling the picker keeps the segment; a picked range is fetched; "Custom" again does nothing.
  void customRange() {
    ReportsWorld w;
    w.open(k15March);
    w.press(QStringLiteral("reportsCustom"));
    QVERIFY(waitUntil([&] { return w.topSheet() != nullptr; }));
    QTest::mouseClick(w.topSheet()->findChild<QPushButton*>(QStringLiteral("dateRangeCancel")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    QCoreApplication::processEvents();
    QCOMPARE(w.selectedSegment(), 0);
    QCOMPARE(w.revenue(), QStringLiteral("TZS 3,000"));
    QCOMPARE(w.requests(), 1);

    w.press(QStringLiteral("reportsCustom"));
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<DateRangePickerDialog*>(); }));
    auto* picker = w.topSheet()->findChild<DateRangePickerDialog*>();
    picker->pick(QDate(2024, 1, 5));
    picker->pick(QDate(2024, 1, 20));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("dateRangeOk")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.revenue() == QStringLiteral("TZS 1,000"); }));
    QCOMPARE(w.selectedSegment(), 2);
    const auto sent = w.server.requestsTo(QStringLiteral("GET"), kSales);
    QCOMPARE(sent.back().queryValue(QStringLiteral("start_date")), QStringLiteral("2024-01-05T00:00:00.000"));
    QCOMPARE(sent.back().queryValue(QStringLiteral("end_date")), QStringLiteral("2024-01-20T23:59:59.000"));

    w.press(QStringLiteral("reportsCustom"));
    QTest::qWait(50);
    QVERIFY(w.topSheet() == nullptr);
  }

  // Net profit 0 is a gain: success colour and the rising icon; below 0 the error colour, falling.
  void netProfitTone_data() {
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("gain");
    QTest::newRow("zero") << 0.0 << "trending_up" << true;
    QTest::newRow("loss") << -1.0 << "trending_down" << false;
  }
  void netProfitTone() {
    ReportsWorld w;
    QFETCH(double, net);
    w.netProfit = net;
    w.open(k15March);
    auto* card = w.find(QStringLiteral("reportsNetProfit"));
    QVERIFY(card);
    QTEST(w.find(QStringLiteral("reportsNetProfitIcon"))->property("iconName").toString(), "icon");
    QFETCH(bool, gain);
    QCOMPARE(card->property("tone").value<QColor>(), gain ? semanticColors(card).success : colors(card).error);
  }

  void exportSharesTheReport() {
    ReportsWorld w;
    w.open(k15March);
    w.press(QStringLiteral("reportsExportButton"));
    QVERIFY(waitUntil([&] { return w.share->shared == 1; }));
    QCOMPARE(w.share->fileName, QStringLiteral("zorvek-report-20240301.pdf"));
    const QString text = PdfFile(w.share->bytes).text();
    QVERIFY2(text.contains(QStringLiteral("My Business")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Period: 01 Mar 2024 \u2013 31 Mar 2024")));
    QVERIFY(waitUntil([&] { return !w.find<ReportsScreen>(QStringLiteral("reportsScreen"))->isExporting(); }));
    QVERIFY(w.find<QToolButton>(QStringLiteral("reportsExportButton"))->isVisible());
  }

  void failedExportToasts() {
    ReportsWorld w;
    w.share->failure = QStringLiteral("No space left on device");
    w.open(k15March);
    w.press(QStringLiteral("reportsExportButton"));
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Export failed: No space left on device"));
    QVERIFY(w.find<QToolButton>(QStringLiteral("reportsExportButton"))->isEnabled());
  }

  // Saved through the desktop's share (its file picker answering a path in a temporary folder),
  // the report lands in that file and a notice names the file and its folder.
  void savedReportNamesFileAndFolder_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << false << "Saved %1 in %2";
    QTest::newRow("Swahili") << true << "%1 imehifadhiwa kwenye %2";
  }
  void savedReportNamesFileAndFolder() {
    QFETCH(bool, swahili);
    QFETCH(QString, text);
    ReportsWorld w;
    QTemporaryDir dir;
    auto picker = std::make_shared<SavePathPicker>(dir.filePath(QStringLiteral("march.pdf")));
    w.container->overrideWithValue<ShareService>(shareServiceProvider,
                                                 std::make_shared<SaveDialogShareService>(picker));
    w.clock->set(k15March);
    auto* screen = w.show(new ReportsScreen(*w.container), 1300, swahili);
    QVERIFY(waitUntil([screen] { return !screen->isLoading(); }));
    w.press(QStringLiteral("reportsExportButton"));
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: ") + text.arg(QStringLiteral("march.pdf"),
                                                                    QDir::toNativeSeparators(dir.path())));
    QCOMPARE(picker->suggestedName, QStringLiteral("zorvek-report-20240301.pdf"));
    QCOMPARE(picker->filter, QStringLiteral("PDF (*.pdf)"));
    QFile saved(dir.filePath(QStringLiteral("march.pdf")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().startsWith("%PDF"));
  }

  // Declining the save dialog saves nothing and says nothing.
  void declinedSaveIsQuiet() {
    ReportsWorld w;
    auto picker = std::make_shared<SavePathPicker>(std::nullopt);
    w.container->overrideWithValue<ShareService>(shareServiceProvider,
                                                 std::make_shared<SaveDialogShareService>(picker));
    w.open(k15March);
    w.press(QStringLiteral("reportsExportButton"));
    QVERIFY(waitUntil([&] { return picker->asked == 1; }));
    QVERIFY(waitUntil([&] { return !w.find<ReportsScreen>(QStringLiteral("reportsScreen"))->isExporting(); }));
    QCoreApplication::processEvents();
    QCOMPARE(w.toasts.count(), 0);
  }

  // The save dialog's writer replaces the file whole.
  void shareWritesTheWholeFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    SaveDialogShareService::writeFile(path, QByteArray("first, longer content"));
    SaveDialogShareService::writeFile(path, QByteArray("second"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             SaveDialogShareService::writeFile(dir.filePath(QStringLiteral("no/such/dir/x.pdf")), "x"));
  }

  // The revenue card's caption and figure read at 4.5:1 on its primary fill, in both themes
  // (read from the rendered pixels).
  void totalRevenueReads_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void totalRevenueReads() {
    QFETCH(bool, dark);
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    const auto restore = qScopeGuard([&] {
      applyAppTheme(AppTheme::lightTheme());
      qApp->setStyleSheet(sheet);
      QApplication::setPalette(palette);
    });
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    ReportsWorld w;
    w.open(k15March);
    auto* card = w.find(QStringLiteral("reportsTotalRevenue"));
    QVERIFY(card);
    QImage image = card->grab().toImage();
    image.setDevicePixelRatio(1.0);
    image = image.scaled(card->size()).convertToFormat(QImage::Format_RGB32);
    const QColor fill = image.pixelColor(card->width() / 2, 4);
    QCOMPARE(fill.name(), colors(card).primary.name());
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    QCOMPARE(int(labels.size()), 2);
    for (QLabel* label : labels) {
      const QColor text = strongestAgainst(image, label->geometry(), fill);
      QVERIFY2(contrastRatio(text, fill) >= 4.5, qPrintable(QString("%1 \"%2\" on %3: %4")
                                                                .arg(text.name(), label->text(), fill.name())
                                                                .arg(contrastRatio(text, fill))));
    }
  }

  // Enter on the focused icon buttons of the app bar presses them: Export shares the report,
  // Refresh past the hour fetches again.
  void enterPressesTheAppBarButtons() {
    installEnterPressesButtons(qApp);
    ReportsWorld w;
    w.open(k15March);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.window->activateWindow();
    auto* exportButton = w.find<QToolButton>(QStringLiteral("reportsExportButton"));
    exportButton->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), exportButton);
    QTest::keyClick(exportButton, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.share->shared == 1; }));
    QVERIFY(waitUntil([&] { return !w.find<ReportsScreen>(QStringLiteral("reportsScreen"))->isExporting(); }));

    w.clock->advance(std::chrono::minutes(61));
    auto* refresh = w.find<QToolButton>(QStringLiteral("reportsRefreshButton"));
    refresh->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), refresh);
    QTest::keyClick(refresh, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(waitUntil([&] { return w.requests() == 2; }));
  }

  // Ctrl+Tab switches between the tabs.
  void keyboardSwitchesTabs() {
    ReportsWorld w;
    w.open(k15March);
    auto* tabs = w.find<QTabBar>(QStringLiteral("reportsTabs"));
    QTest::keyClick(w.find(QStringLiteral("reportsThisMonth")), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(w.shows(QStringLiteral("reportsNetProfit")));
  }
};

ZORVEK_TEST(ReportsScreenTest);
#include "test_reports_screen.moc"
