#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>

#include <ctime>

#include "platform/clock.h"
#include "providers/locale_provider.h"
#include "theme/theme_controller.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/overlay_host.h"
#include "support/test_registry.h"

namespace {

const QDate kToday(2025, 3, 7);

QPushButton* button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(name); }

// Installs a clock standing at noon of `kToday` for the test's length.
struct ClockAtToday {
  ClockAtToday() { Clock::install(std::make_shared<ManualClock>(QDateTime(kToday, QTime(12, 0)))); }
  ~ClockAtToday() { Clock::install(nullptr); }
};

// Runs the process in `zone` and with `language`'s locale as the application's default (as the
// running application sets it), both given back at the end.
struct ZoneAndLanguage {
  ZoneAndLanguage(const QByteArray& zone, const QLocale& language) : zone_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(language);
  }
  ~ZoneAndLanguage() {
    qputenv("TZ", zone_);
    tzset();
    QLocale::setDefault(locale_);
  }
  QByteArray zone_;
  QLocale locale_;
};

// What the calendar's grid shows, read from its own model cell by cell: the days drawn as the
// range's ends (`edge` fill), as inside it (`inside` fill), and the days its view selects.
struct GridDays {
  QList<QDate> edges;
  QList<QDate> inside;
  QList<QDate> selected;
};

GridDays gridDays(QCalendarWidget* calendar, const QColor& edge, const QColor& inside) {
  auto* view = calendar->findChild<QTableView*>();
  const QAbstractItemModel* model = view->model();
  const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
  GridDays days;
  int week = 0;
  for (int row = 0; row < model->rowCount(); ++row) {
    bool dayRow = false;
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      bool isDay = false;
      const int day = index.data().toInt(&isDay);
      if (!isDay) continue;  // the row of day names
      dayRow = true;
      // The first week may begin in the month before, the last ones end in the month after.
      QDate date = shown.addDays(day - 1);
      if (week == 0 && day > 7) date = shown.addMonths(-1).addDays(day - 1);
      if (week >= 4 && day < 15) date = shown.addMonths(1).addDays(day - 1);
      const QColor fill = index.data(Qt::BackgroundRole).value<QBrush>().color();
      if (fill == edge) days.edges << date;
      if (fill == inside) days.inside << date;
      if (view->selectionModel()->isSelected(index)) days.selected << date;
    }
    if (dayRow) ++week;
  }
  return days;
}

QList<QDate> daysBetween(QDate first, QDate last) {
  QList<QDate> days;
  for (QDate day = first.addDays(1); day < last; day = day.addDays(1)) days << day;
  return days;
}

}  // namespace

class DateRangePickerTest : public QObject {
  Q_OBJECT
 private slots:
  void clicksMarkARange_data() {
    QTest::addColumn<QList<QDate>>("clicks");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");  // invalid: no end yet
    const QDate d3(2025, 3, 3), d5(2025, 3, 5), d1(2025, 3, 1);
    QTest::newRow("one click") << QList<QDate>{d3} << d3 << QDate();
    QTest::newRow("two clicks") << QList<QDate>{d3, d5} << d3 << d5;
    QTest::newRow("same day twice") << QList<QDate>{d3, d3} << d3 << d3;
    QTest::newRow("second before first starts again") << QList<QDate>{d3, d1} << d1 << QDate();
    QTest::newRow("third click starts again") << QList<QDate>{d1, d3, d5} << d5 << QDate();
    QTest::newRow("future day ignored") << QList<QDate>{d3, kToday.addDays(1)} << d3 << QDate();
    QTest::newRow("day before 2020 ignored") << QList<QDate>{QDate(2019, 12, 31)} << QDate() << QDate();
  }
  void clicksMarkARange() {
    QFETCH(QList<QDate>, clicks);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    DateRangePickerDialog picker(DateRangePickerDialog::firstSelectableDay(), kToday);
    for (const QDate& day : clicks) picker.pick(day);
    QCOMPARE(picker.rangeStart().value_or(QDate()), start);
    QCOMPARE(picker.rangeEnd().value_or(QDate()), end);
    QCOMPARE(button(&picker, "dateRangeOk")->isEnabled(), start.isValid());
    if (start.isValid()) {
      // A start alone closes as a one-day range; the end is the last second of its day.
      const DateTimeRange range = *picker.chosenRange();
      QCOMPARE(range.start, QDateTime(start, QTime(0, 0, 0)));
      QCOMPARE(range.end, QDateTime(end.isValid() ? end : start, QTime(23, 59, 59)));
    }
  }

  void rangeIsShaded() {
    DateRangePickerDialog picker(DateRangePickerDialog::firstSelectableDay(), kToday);
    picker.pick({2025, 3, 2});
    picker.pick({2025, 3, 4});
    const AppColorScheme& scheme = colors(&picker);
    QCalendarWidget* calendar = picker.calendar();
    QCOMPARE(calendar->dateTextFormat({2025, 3, 2}).background().color(), scheme.primary);
    QCOMPARE(calendar->dateTextFormat({2025, 3, 3}).background().color(), scheme.primaryContainer);
    QCOMPARE(calendar->dateTextFormat({2025, 3, 4}).background().color(), scheme.primary);
    QCOMPARE(calendar->dateTextFormat({2025, 3, 5}).background().style(), Qt::NoBrush);
    // Days after the last one are drawn faint.
    QCOMPARE(calendar->dateTextFormat(kToday.addDays(1)).foreground().color().alpha(), 97);
    QCOMPARE(picker.findChild<QLabel*>("dateRangeSummary")->text(), QString("02/03/2025  →  04/03/2025"));
    // Starting again clears the old shading.
    picker.pick({2025, 3, 1});
    QCOMPARE(calendar->dateTextFormat({2025, 3, 3}).background().style(), Qt::NoBrush);
  }

  void preselectionIsClampedIntoTheDays_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("inside") << QDate(2025, 1, 5) << QDate(2025, 2, 1) << QDate(2025, 1, 5) << QDate(2025, 2, 1);
    QTest::newRow("before 2020") << QDate(2019, 6, 1) << QDate(2020, 2, 1) << QDate(2020, 1, 1) << QDate(2020, 2, 1);
    QTest::newRow("past today") << QDate(2025, 3, 1) << QDate(2025, 4, 30) << QDate(2025, 3, 1) << kToday;
    QTest::newRow("wholly in the future") << QDate(2026, 1, 1) << QDate(2026, 2, 1) << kToday << kToday;
  }
  void preselectionIsClampedIntoTheDays() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    DateRangePickerDialog picker(DateRangePickerDialog::firstSelectableDay(), kToday, DateTimeRange::ofDays(from, to));
    QCOMPARE(*picker.rangeStart(), start);
    QCOMPARE(*picker.rangeEnd(), end);
    QCOMPARE(picker.calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker.calendar()->maximumDate(), kToday);
  }

  // Opened as an overlay: OK answers the range, Cancel and Esc answer nothing, and the days end
  // today by the application clock.
  void showAnswersOnClose_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answered");
    QTest::newRow("ok") << "ok" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("esc") << "esc" << false;
  }
  void showAnswersOnClose() {
    QFETCH(QString, how);
    QFETCH(bool, answered);
    ClockAtToday clock;
    QWidget window;
    window.resize(1300, 800);
    window.show();
    auto answer = DateRangePickerDialog::show(&window, DateTimeRange::ofDays({2025, 3, 1}, {2025, 3, 2}));
    auto* picker = window.findChild<DateRangePickerDialog*>();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->maximumDate(), kToday);
    picker->pick({2025, 2, 10});
    picker->pick({2025, 2, 12});
    if (how == "ok") QTest::mouseClick(button(&window, "dateRangeOk"), Qt::LeftButton);
    if (how == "cancel") QTest::mouseClick(button(&window, "dateRangeCancel"), Qt::LeftButton);
    if (how == "esc") QTest::keyClick(OverlayHost::of(&window)->topPanel(), Qt::Key_Escape);
    const std::optional<DateTimeRange> range = QCoro::waitFor(std::move(answer));
    QCOMPARE(range.has_value(), answered);
    if (answered) QCOMPARE(*range, DateTimeRange::ofDays({2025, 2, 10}, {2025, 2, 12}));
    QCOMPARE(OverlayHost::of(&window)->depth(), 0);
  }

  // From the keyboard alone: arrows move the focused day, Enter marks it.
  void keyboardPicksDays() {
    DateRangePickerDialog picker(DateRangePickerDialog::firstSelectableDay(), kToday);
    picker.show();
    auto* view = picker.calendar()->findChild<QAbstractItemView*>();
    QVERIFY(view);
    picker.calendar()->setSelectedDate({2025, 3, 3});
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(*picker.rangeStart(), QDate(2025, 3, 3));
    QCOMPARE(*picker.rangeEnd(), QDate(2025, 3, 5));
  }

  // Opened as an overlay, the calendar has the keyboard: arrows, Space and Enter mark the days, then
  // Tab to OK and Space answer a range without a click.
  void openedCalendarTakesTheKeyboard() {
    ClockAtToday clock;
    QWidget window;
    window.resize(1300, 800);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto answer = DateRangePickerDialog::show(&window);
    auto* picker = window.findChild<DateRangePickerDialog*>();
    QVERIFY(picker);
    auto* view = picker->calendar()->findChild<QAbstractItemView*>();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Space);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(*picker->rangeStart(), kToday.addDays(-2));
    QCOMPARE(*picker->rangeEnd(), kToday.addDays(-1));
    QWidget* at = view;
    for (int i = 0; i < 20 && at != button(&window, "dateRangeOk"); ++i) {
      QTest::keyClick(at, Qt::Key_Tab);
      at = QApplication::focusWidget();
    }
    QCOMPARE(at, button(&window, "dateRangeOk"));
    QTest::keyClick(at, Qt::Key_Space);
    const std::optional<DateTimeRange> range = QCoro::waitFor(std::move(answer));
    QVERIFY(range);
    QCOMPARE(*range, DateTimeRange::ofDays(kToday.addDays(-2), kToday.addDays(-1)));
  }

  // In any zone, at either end of the local day, and in the application's own language: the
  // grid draws exactly the range's first and last day as its ends, the days between as inside,
  // and selects the last day (the style sheet draws the selected day like an end), never the day
  // after. The preset ranges are the ones the reports offer: this month up to today, last month.
  void gridMarksTheRangeDays_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QLocale>("language");
    QTest::addColumn<bool>("lastMonth");
    QTest::addColumn<bool>("givenInUtc");  // the range handed over as UTC times of the local days
    for (const char* zone : {"UTC", "Africa/Dar_es_Salaam"})
      for (const QTime at : {QTime(0, 30), QTime(23, 30)})
        for (const bool lastMonth : {false, true}) {
          const QByteArray name = QByteArray(zone) + " " + at.toString("HH:mm").toLatin1() + (lastMonth ? " last month" : " this month");
          QTest::newRow(name + " en") << QByteArray(zone) << at << LocaleNotifier::english() << lastMonth << false;
          QTest::newRow(name + " sw") << QByteArray(zone) << at << LocaleNotifier::swahili() << lastMonth << false;
        }
    QTest::newRow("Africa/Dar_es_Salaam 00:30 given in UTC")
        << QByteArray("Africa/Dar_es_Salaam") << QTime(0, 30) << LocaleNotifier::english() << true << true;
  }
  void gridMarksTheRangeDays() {
    QFETCH(QByteArray, zone);
    QFETCH(QTime, at);
    QFETCH(QLocale, language);
    QFETCH(bool, lastMonth);
    QFETCH(bool, givenInUtc);
    const ZoneAndLanguage process(zone, language);
    const QDate today(2026, 12, 17);
    Clock::install(std::make_shared<ManualClock>(QDateTime(today, at)));
    const auto systemClock = qScopeGuard([] { Clock::install(nullptr); });
    const QDate first = lastMonth ? QDate(2026, 11, 1) : QDate(2026, 12, 1);
    const QDate last = lastMonth ? QDate(2026, 11, 30) : today;
    DateTimeRange initial = DateTimeRange::ofDays(first, lastMonth ? last : QDate(2026, 12, 31));
    if (givenInUtc) initial = {initial.start.toUTC(), initial.end.toUTC()};

    QWidget window;
    window.resize(1300, 800);
    window.show();
    auto answer = DateRangePickerDialog::show(&window, initial);
    auto* picker = window.findChild<DateRangePickerDialog*>();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->maximumDate(), today);
    QCOMPARE(picker->rangeStart().value_or(QDate()), first);
    QCOMPARE(picker->rangeEnd().value_or(QDate()), last);
    const AppColorScheme& scheme = colors(picker);
    const GridDays days = gridDays(picker->calendar(), scheme.primary, scheme.primaryContainer);
    QCOMPARE(days.edges, (QList<QDate>{first, last}));
    QCOMPARE(days.inside, daysBetween(first, last));
    QCOMPARE(days.selected, QList<QDate>{last});
    OverlayHost::of(&window)->dismissTop();
    QVERIFY(!QCoro::waitFor(std::move(answer)));
  }

  void speaksSwahili() {
    QWidget window;
    window.setLocale(QLocale("sw_TZ"));
    auto* picker = new DateRangePickerDialog(DateRangePickerDialog::firstSelectableDay(), kToday, {}, &window);
    QCOMPARE(button(picker, "dateRangeOk")->text(), QString("Sawa"));
    QCOMPARE(button(picker, "dateRangeCancel")->text(), QString("Ghairi"));
    QCOMPARE(picker->calendar()->locale().language(), QLocale::Swahili);
    QCOMPARE(picker->findChild<QLabel*>("dateRangeSummary")->text(), QString("Chagua siku ya kwanza"));
  }
};

ZORVEK_TEST(DateRangePickerTest);
#include "test_date_range_picker.moc"
