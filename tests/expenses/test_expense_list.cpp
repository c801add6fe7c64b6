// The expense list as a person sees it: the three totals, day groups, search, the range chip,
// who may change expenses, offline behaviour, deletes and overlapping loads.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <numeric>

#include "expenses/expense_fixture.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_sw.h"
#include "screens/expenses/expense_day_groups.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_view.h"
#include "support/test_registry.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/date_range_picker_dialog.h"
#include "widgets/summary_stat_card.h"

using expense_test::expenseJson;
using expense_test::local;

namespace {

// Returns nullptr when the route shows no list screen, so callers can stop with QVERIFY. Otherwise
// it waits for the first load to finish and categories to be fetched at least once. It then pumps
// twenty event rounds and waits again, so a loading flag raised during those rounds is also seen
// clear before the screen is handed back.
ExpenseListScreen* openList(ExpenseFixture& f, int width = 1300) {
  f.open(QStringLiteral("/expenses"), {}, width);
  auto* screen = f.find<ExpenseListScreen>(QStringLiteral("expenseListScreen"));
  if (!screen) return nullptr;
  waitUntil([&] {
    // Both halves must hold together: the notifier has stopped loading, and the category endpoint
    // has been hit at least once.
    return !screen->notifier().state().loading && f.server.countOf("GET", "/api/v1/accounting/expense-categories") > 0;
  });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  waitUntil([&] { return !screen->notifier().state().loading; });
  return screen;
}

// Lets a load that is still reading back its rows finish.
void settle(ExpenseListScreen* screen, ExpenseFixture& f, int categoryFetches) {
  // categoryFetches is a running total of category requests since the screen opened. Each load in
  // these tests fetches categories, so the opening load makes one; after one chip press a caller
  // passes 2, and after a second reload 3.
  waitUntil([&] { return f.server.countOf("GET", "/api/v1/accounting/expense-categories") >= categoryFetches; });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  waitUntil([&] { return !screen->notifier().state().loading; });
  f.db();
}

// Reads the value text a summary card shows, found by object name. Tests compare it with formatTzs
// output, not with raw numbers.
QString card(ExpenseFixture& f, const char* name) { return f.find<SummaryStatCard>(name)->data().value; }

// The lines of the grouped list: "# label total" for a header, "  id" for a row.
QStringList lines(ExpenseListScreen* screen) {
  // Header rows carry a label and a day total, and other rows map back to an expense id. The
  // result shows both the order and the grouping in one comparable list.
  QStringList out;
  ExpenseListModel* model = screen->listView()->expenseModel();
  // Model rows hold headers and expenses together, so a row number is not an index into the
  // notifier's expense list.
  for (int row = 0; row < model->rowCount(); ++row) {
    const ExpenseDays::Item& item = model->item(row);
    if (item.header)
      out << QStringLiteral("# %1 %2").arg(item.label, formatTzs(item.dayTotal));
    else
      out << QStringLiteral("  ") + model->expenseAt(row)->id;
  }
  return out;
}

// The body is a stack, and each state has its own page. The tests below meet expenseEmpty,
// expenseNoMatch, expenseError and expensePull.
QString page(ExpenseFixture& f) {
  return f.find<QStackedWidget>(QStringLiteral("expenseBody"))->currentWidget()->objectName();
}

// Focus comes first so that later key clicks reach the view. rowOf gives the model row of an
// expense id, and header rows count in that number.
void selectRow(ExpenseListScreen* screen, const QString& id) {
  ExpenseListView* view = screen->listView();
  view->setFocus();
  view->setCurrentIndex(view->model()->index(view->expenseModel()->rowOf(id), 0));
}

}  // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows that its
// same-named case reads with QFETCH.
class ExpenseListTest : public QObject {
  Q_OBJECT
 private slots:
  // One expense of 1000 at `incurred`, seen at `now`: which cards count it and its day header.
  void cardsAndDayHeader_data() {
    // Columns are declared in the same order as the values each newRow streams.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("incurred");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("week");
    QTest::addColumn<bool>("month");
    // From these rows, weeks begin on Monday: Dec 14 and Nov 30, 2026 are Mondays. So from
    // Wednesday Dec 16 the Monday counts in the week and the Sunday before does not.
    const QDateTime monday = local(2026, 12, 14, 10, 0);
    const QDateTime wednesday = local(2026, 12, 16, 10, 0);
    const QDateTime secondOfMonth = local(2026, 12, 2, 10, 0);  // a Wednesday
    QTest::newRow("midnight today") << monday << local(2026, 12, 14) << "Today" << true << true << true;
    // 21:30 UTC on Dec 13 is expected under Today (Dec 14). So the fixture's local zone puts that
    // instant on the next day, and grouping uses local time.
    QTest::newRow("21:30Z the evening before")
        << monday << QDateTime(QDate(2026, 12, 13), QTime(21, 30), Qt::UTC) << "Today" << true << true << true;
    QTest::newRow("Sunday before Monday")
        << monday << local(2026, 12, 13, 23, 59, 59) << "Yesterday" << false << false << true;
    QTest::newRow("Monday from Wednesday")
        << wednesday << local(2026, 12, 14) << "Dec 14, 2026" << false << true << true;
    QTest::newRow("Sunday from Wednesday")
        << wednesday << local(2026, 12, 13, 12, 0) << "Dec 13, 2026" << false << false << true;
    QTest::newRow("this week, last month")
        << secondOfMonth << local(2026, 11, 30, 23, 0) << "Nov 30, 2026" << false << true << false;
    // From Wednesday Dec 2, Dec 1 is yesterday, in the week that began Monday Nov 30, and in the
    // month.
    QTest::newRow("first of the month") << secondOfMonth << local(2026, 12, 1) << "Yesterday" << false << true << true;
    // Just after midnight: the expense of 23:00 is yesterday's, and last week's on a Monday.
    QTest::newRow("01:30 Monday, 23:00 Sunday")
        << local(2026, 12, 14, 1, 30) << local(2026, 12, 13, 23, 0) << "Yesterday" << false << false << true;
    // Same hours as the row above, one day later: still yesterday, but now Monday and Tuesday
    // share a week.
    QTest::newRow("01:30 Tuesday, 23:00 Monday")
        << local(2026, 12, 15, 1, 30) << local(2026, 12, 14, 23, 0) << "Yesterday" << false << true << true;
  }
  void cardsAndDayHeader() {
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, incurred);
    QFETCH(QString, label);
    QFETCH(bool, today);
    QFETCH(bool, week);
    QFETCH(bool, month);
    ExpenseFixture f;
    f.clock->set(now);
    f.expense("e1", 1000, incurred);
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    // A card shows either the one expense's 1000 or a formatted zero, never a partial amount.
    const auto shown = [](bool counted) { return formatTzs(counted ? 1000 : 0); };
    QCOMPARE(card(f, "expenseCardToday"), shown(today));
    QCOMPARE(card(f, "expenseCardWeek"), shown(week));
    QCOMPARE(card(f, "expenseCardMonth"), shown(month));
    // A single expense gives exactly one header, whose total equals that expense, followed by its
    // row.
    QCOMPARE(lines(screen), (QStringList{"# " + label + " " + formatTzs(1000), "  e1"}));
  }

  void timeOfDay_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // Twelve-hour clock with lowercase am/pm and no leading zero on the hour. Midnight reads 12:00
    // am and noon reads 12:00 pm.
    QTest::newRow("midnight") << QTime(0, 0) << "12:00 am";
    QTest::newRow("morning") << QTime(9, 5) << "9:05 am";
    QTest::newRow("before noon") << QTime(11, 59) << "11:59 am";
    QTest::newRow("noon") << QTime(12, 0) << "12:00 pm";
    QTest::newRow("evening") << QTime(21, 30) << "9:30 pm";
  }
  void timeOfDay() {
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The date is fixed and only the time of day varies, so only the time part affects the text.
    QCOMPARE(ExpenseDays::timeOfDay(QDateTime(QDate(2026, 12, 14), time)), text);
  }

  void dayLabelsInBothLanguages_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("swahili");
    // Labels are relative to the reference day Mar 7, 2025. Only Today and Yesterday are
    // translated.
    QTest::newRow("today") << QDate(2025, 3, 7) << "Today"
                           << "Leo";
    QTest::newRow("yesterday") << QDate(2025, 3, 6) << "Yesterday"
                               << "Jana";
    // Older days use the same month-name format in both languages.
    QTest::newRow("older") << QDate(2025, 3, 5) << "Mar 5, 2025"
                           << "Mar 5, 2025";
    QTest::newRow("last year") << QDate(2024, 12, 31) << "Dec 31, 2024"
                               << "Dec 31, 2024";
  }
  void dayLabelsInBothLanguages() {
    QFETCH(QDate, day);
    QFETCH(QString, english);
    QFETCH(QString, swahili);
    QCOMPARE(ExpenseDays::dayLabel(day, QDate(2025, 3, 7), AppLocalizationsEn()), english);
    QCOMPARE(ExpenseDays::dayLabel(day, QDate(2025, 3, 7), AppLocalizationsSw()), swahili);
  }

  void categoryColour_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // "Rent": 82 + 101 + 110 + 116 = 409, 409 % 8 = 1; "Fuel": 70 + 117 + 101 + 108 = 396 -> 4.
    QTest::newRow("Rent") << "Rent" << 1;
    QTest::newRow("Fuel") << "Fuel" << 4;
    // An empty name stands for no category: it becomes nullopt, and -1 marks the neutral
    // onSurfaceVariant colour instead of a chart colour.
    QTest::newRow("none") << "" << -1;
  }
  void categoryColour() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QWidget context;
    const std::optional<QString> category = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    // The expected colour comes from the same theme helpers, resolved against a throwaway widget
    // as context.
    const QColor expected = index < 0 ? colors(&context).onSurfaceVariant : chartColors(&context)[size_t(index)];
    QCOMPARE(ExpenseDays::categoryColor(category, &context), expected);
  }

  // The fixture clock's day is Dec 14, 2026, since its expenses head a Today group. Two of them
  // fall today and one two days earlier.
  void searchNarrowsTheGroupsButNotTheCards() {
    ExpenseFixture f;
    f.expense("e-rent", 1000, local(2026, 12, 14, 8, 0), "Kodi ya duka", QStringLiteral("Rent"));
    f.expense("e-bus", 500, local(2026, 12, 14, 9, 0), "Daladala", QStringLiteral("Transport"));
    f.expense("e-old", 300, local(2026, 12, 12, 9, 0), "Nauli", QStringLiteral("Transport"));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    // Within a day, newer rows come first: e-bus at 9:00 is above e-rent at 8:00, and the day
    // header sums both to 1500.
    QCOMPARE(lines(screen), (QStringList{"# Today " + formatTzs(1500), "  e-bus", "  e-rent",
                                         "# Dec 12, 2026 " + formatTzs(300), "  e-old"}));
    auto* search = f.find<QLineEdit>(QStringLiteral("expenseSearch"));
    // Search matches the category text case-insensitively. Dropping e-rent also cuts Today's
    // header total to the 500 left.
    QTest::keyClicks(search, "TRANS");  // part of a category name, any case
    QTRY_COMPARE(lines(screen),
                 (QStringList{"# Today " + formatTzs(500), "  e-bus", "# Dec 12, 2026 " + formatTzs(300), "  e-old"}));
    // Cards ignore the search: Today still counts both of today's expenses.
    QCOMPARE(card(f, "expenseCardToday"), formatTzs(1500));
    search->clear();
    QTest::keyClicks(search, "zzz");
    // When nothing matches, the stack turns to the no-match page. The month card still shows all
    // three, 1000 + 500 + 300 = 1800.
    QTRY_COMPARE(page(f), QStringLiteral("expenseNoMatch"));
    QCOMPARE(f.text("expenseNoMatchTitle"), QStringLiteral("No matching expenses"));
    QCOMPARE(card(f, "expenseCardMonth"), formatTzs(1800));
  }

  // A category filter that the server answers with no rows leads to the empty page, not the
  // no-match page kept for search.
  void aCategoryWithoutExpensesIsEmptyNotNoMatch() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.category("c-fuel", "Fuel");
    f.expense("e-rent", 1000, local(2026, 12, 14, 8, 0));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    auto* fuel = f.find<QPushButton>(QStringLiteral("expenseChip_c-fuel"));
    QVERIFY(fuel);
    QTest::mouseClick(fuel, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return screen->notifier().state().selectedCategoryId == QStringLiteral("c-fuel"); }));
    // Two category fetches: one from opening and one from the reload the chip started.
    settle(screen, f, 2);
    QCOMPARE(page(f), QStringLiteral("expenseEmpty"));
    QCOMPARE(f.text("expenseEmptyTitle"), QStringLiteral("No expenses found"));
    // The newest expense request carries the chosen category as the category_id query value.
    QCOMPARE(f.server.requestsTo("GET", "/api/v1/accounting/expenses").back().queryValue("category_id"),
             QStringLiteral("c-fuel"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("expenseChipAll")), Qt::LeftButton);
    // The All chip clears the filter and reloads, a third category fetch. The single header plus
    // e-rent makes two lines.
    settle(screen, f, 3);
    QCOMPARE(lines(screen).size(), 2);
  }

  // A screen reader's toggle or press on a category chip chooses that category; the chosen chip
  // stays chosen whatever presses it again.
  void categoryChipsByAssistiveTools_data() {
    QTest::addColumn<QString>("action");
    // Both action names are expected to choose the chip, so each row runs the same checks.
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
  }
  void categoryChipsByAssistiveTools() {
    QFETCH(QString, action);
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.category("c-fuel", "Fuel");
    f.expense("e-rent", 1000, local(2026, 12, 14, 8, 0));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    // The chip shown now (a row of chips is rebuilt when the choice changes; the old one waits
    // hidden for its deletion).
    const auto chip = [&](const QString& name) -> QPushButton* {
      // The name can match several buttons while a rebuilt row replaces an old one, so only the
      // one not hidden is taken.
      for (QPushButton* button : f.window->findChildren<QPushButton*>(name))
        if (!button->isHidden()) return button;
      return nullptr;
    };
    const auto act = [&](const QString& name) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(chip(name));
      QVERIFY(a11y && a11y->actionInterface());
      a11y->actionInterface()->doAction(action);
    };
    act("expenseChip_c-fuel");
    QVERIFY(waitUntil([&] { return screen->notifier().state().selectedCategoryId == QStringLiteral("c-fuel"); }));
    settle(screen, f, 2);
    QVERIFY(chip("expenseChip_c-fuel")->isChecked());
    QVERIFY(!chip("expenseChipAll")->isChecked());
    // Acting again on the chosen chip still reloads (a third fetch), but the choice stays c-fuel
    // and does not fall back to All.
    act("expenseChip_c-fuel");
    settle(screen, f, 3);
    QCOMPARE(screen->notifier().state().selectedCategoryId, std::optional<QString>("c-fuel"));
    QVERIFY(chip("expenseChip_c-fuel")->isChecked());
  }

  // Left open overnight, the cards and the day labels count from the new day at midnight,
  // without a load.
  void theDayTurnsAtMidnight() {
    ExpenseFixture f;
    // 23:30 on Monday Dec 14, with the expense half an hour earlier, so it is today's.
    f.clock->set(local(2026, 12, 14, 23, 30));  // a Monday
    f.expense("e1", 1000, local(2026, 12, 14, 23, 0));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    QCOMPARE(card(f, "expenseCardToday"), formatTzs(1000));
    QCOMPARE(lines(screen).value(0), "# Today " + formatTzs(1000));
    const int loads = f.server.countOf("GET", "/api/v1/accounting/expenses");
    // One second past midnight, Tuesday. The header is recomputed at once, while the Today card
    // catches up asynchronously, hence QTRY.
    f.clock->set(local(2026, 12, 15, 0, 0, 1));
    QCOMPARE(lines(screen).value(0), "# Yesterday " + formatTzs(1000));
    QTRY_COMPARE(card(f, "expenseCardToday"), formatTzs(0));
    // Monday and Tuesday share a week, so the week card still counts the expense.
    QCOMPARE(card(f, "expenseCardWeek"), formatTzs(1000));
    // No new expense request: the day turn only re-labels and re-totals rows already held.
    QCOMPARE(f.server.countOf("GET", "/api/v1/accounting/expenses"), loads);
  }

  // Who sees the add controls and whose rows react, by right and window width; followed live.
  void rightsAndWidth_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("barButton");
    QTest::addColumn<bool>("fab");
    // Owners need no listed permissions. Width alone picks the bar button at 1300 and the floating
    // button at 800.
    QTest::newRow("owner, wide") << "owner" << QStringList{} << 1300 << true << false;
    QTest::newRow("owner, narrow") << "owner" << QStringList{} << 800 << false << true;
    QTest::newRow("recorder, wide") << "cashier" << QStringList{"expenses:view", "expenses:record"} << 1300 << true
                                    << false;
    // View-only users get neither control at any width.
    QTest::newRow("viewer, wide") << "cashier" << QStringList{"expenses:view"} << 1300 << false << false;
    QTest::newRow("viewer, narrow") << "cashier" << QStringList{"expenses:view"} << 800 << false << false;
  }
  void rightsAndWidth() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(int, width);
    QFETCH(bool, barButton);
    QFETCH(bool, fab);
    ExpenseFixture f(scripted_session::signedIn(role, permissions));
    f.expense("e-old", 700, local(2026, 12, 12, 9, 0));
    ExpenseListScreen* screen = openList(f, width);
    QVERIFY(screen);
    QCOMPARE(f.shows("expenseAddButton"), barButton);
    QCOMPARE(f.shows("expenseFab"), fab);
    // Either control showing means the user may record, and the rows' actions are enabled to
    // match.
    const bool records = barButton || fab;
    QCOMPARE(screen->listView()->actionsEnabled(), records);

    // A tap on an older expense: the toast for a recorder, nothing at all for a viewer.
    selectRow(screen, "e-old");
    // e-old is dated Dec 12, before today, so Return on it cannot edit. A recorder sees the toast;
    // a viewer gets no reaction.
    QTest::keyClick(screen->listView(), Qt::Key_Return);
    QCOMPARE(f.toast(), records ? QStringLiteral("Only today's expenses can be edited.") : QString());
    // Delete asks for confirmation only for a recorder. The sheet is cancelled, and the route
    // stays on the list throughout.
    QTest::keyClick(screen->listView(), Qt::Key_Delete);
    QCOMPARE(f.sheets(), records ? 1 : 0);
    if (records) f.clickOnSheet("confirmationCancel");
    QCOMPARE(f.router().location(), QStringLiteral("/expenses"));

    // The right changes while the page is open.
    const QStringList flipped =
        records ? QStringList{"expenses:view"} : QStringList{"expenses:view", "expenses:record"};
    f.session->publish(scripted_session::signedIn(QStringLiteral("cashier"), flipped));
    QCoreApplication::processEvents();
    QCOMPARE(f.shows("expenseAddButton") || f.shows("expenseFab"), !records);
    QCOMPARE(screen->listView()->actionsEnabled(), !records);
  }

  void offline_data() {
    QTest::addColumn<bool>("withRows");
    QTest::newRow("local rows") << true;
    QTest::newRow("nothing local") << false;
  }
  void offline() {
    QFETCH(bool, withRows);
    ExpenseFixture f;
    // The only local row is today's, so an offline screen has rows from the device to show.
    if (withRows) f.expense("e1", 1000, local(2026, 12, 14, 8, 0));
    f.goOffline();
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    QVERIFY(waitUntil([&] { return !screen->notifier().state().loading; }));
    // With rows no error is awaited; without rows the test waits for an error text to appear.
    QVERIFY(waitUntil([&] { return withRows || screen->notifier().state().errorText.has_value(); }));
    if (withRows) {
      // Local rows keep the list page with no error text: one header and one row.
      QCOMPARE(page(f), QStringLiteral("expensePull"));
      QVERIFY(!screen->notifier().state().errorText);
      QCOMPARE(lines(screen).size(), 2);
    } else {
      // With nothing local, the failed load shows the error page with the connection message.
      QCOMPARE(page(f), QStringLiteral("expenseError"));
      QCOMPARE(f.text("expenseErrorTitle"), QString("Unable to connect. Check your internet connection."));
    }
  }

  void deleteRemovesTheRowForGood() {
    ExpenseFixture f;
    f.expense("e-keep", 400, local(2026, 12, 14, 7, 0));
    f.expense("e-gone", 1000, local(2026, 12, 14, 8, 0));
    // Any expense id answered with 204 No Content counts as a successful delete.
    f.server.on("DELETE", "^/api/v1/accounting/expenses/(.+)$",
                [](const RecordedRequest&) { return FakeResponse::empty(204); });
    // Dashboard figures are refreshed from the local table first, so today's total starts at 400 +
    // 1000 = 1400.
    session_test::await(f.dashboard().refreshFromLocal());
    QCOMPARE(f.figures().todayExpensesTotal, 1400.0);
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);

    // A swipe short of the threshold puts the row back; past it the question comes.
    ExpenseListView* view = screen->listView();
    // The drag starts 10 px inside the row's right edge at its vertical centre.
    const QRect row = view->visualRect(view->model()->index(view->expenseModel()->rowOf("e-gone"), 0));
    const QPoint start(row.right() - 10, row.center().y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    // A 40 px leftward move with the left button held marks the row as swiped while the drag
    // lasts.
    QMouseEvent shortMove(QEvent::MouseMove, start - QPoint(40, 0),
                          view->viewport()->mapToGlobal(start - QPoint(40, 0)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &shortMove);
    QCOMPARE(view->swipedId(), std::optional<QString>("e-gone"));
    // Released short of the threshold, the swipe clears and no sheet opens.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start - QPoint(40, 0));
    QCOMPARE(f.sheets(), 0);
    QCOMPARE(view->swipedId(), std::nullopt);

    // Going 20 px past swipeThreshold, measured from the same start, is enough to ask for
    // confirmation on release.
    const QPoint far = start - QPoint(view->swipeThreshold() + 20, 0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent longMove(QEvent::MouseMove, far, view->viewport()->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &longMove);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, far);
    QVERIFY(waitUntil([&] { return f.sheets() == 1; }));
    f.clickOnSheet("confirmationConfirm");

    // Exactly one DELETE reaches the server for the removed id.
    QVERIFY(waitUntil([&] { return f.server.countOf("DELETE", "/api/v1/accounting/expenses/e-gone") == 1; }));
    QVERIFY(waitUntil([&] { return f.toast() == QStringLiteral("Expense deleted"); }));
    // The list follows the table on the database worker's turn.
    QVERIFY(waitUntil([&] { return lines(screen) == QStringList{"# Today " + formatTzs(400), "  e-keep"}; }));
    QCOMPARE(f.localExpenseIds(), QStringList{"e-keep"});
    // The dashboard's today total follows the local table down to 400.
    QVERIFY(waitUntil([&] { return f.figures().todayExpensesTotal == 400.0; }));

    // After an explicit refresh (a second category fetch), the deleted row does not come back.
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("expenseRefresh")), Qt::LeftButton);
    settle(screen, f, 2);
    QCOMPARE(lines(screen), (QStringList{"# Today " + formatTzs(400), "  e-keep"}));
  }

  void refusedDeleteToastsAndReloads() {
    ExpenseFixture f;
    f.expense("e1", 1000, local(2026, 12, 14, 8, 0));
    // A 403 with a detail field refuses the delete.
    f.server.onJson("DELETE", "/api/v1/accounting/expenses/e1", 403, QJsonObject{{"detail", "Not allowed"}});
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    selectRow(screen, "e1");
    QTest::keyClick(screen->listView(), Qt::Key_Delete);
    QVERIFY(waitUntil([&] { return f.sheets() == 1; }));
    f.clickOnSheet("confirmationConfirm");
    // The server's detail text is shown as an error toast.
    QVERIFY(waitUntil([&] { return f.lastToastIsError(); }));
    QCOMPARE(f.toast(), QStringLiteral("Not allowed"));
    // The screen reloads after the refusal, and the row stays both in the list and in the local
    // table.
    settle(screen, f, 2);
    QCOMPARE(lines(screen), (QStringList{"# Today " + formatTzs(1000), "  e1"}));
    QCOMPARE(f.localExpenseIds(), QStringList{"e1"});
  }

  // A load for an older filter that answers last may store its rows but does not choose what the
  // list shows: the rows it stored are the device's like any other write to the table, so the
  // list, still unfiltered, shows them among its own.
  void aLateOlderLoadIsIgnored() {
    ExpenseFixture f;
    f.expense("e-bus", 500, local(2026, 12, 14, 9, 0), "Daladala", QStringLiteral("Transport"));
    // Requests for c-rent hang with one 900 expense until released; every other request returns no
    // items.
    f.server.on("GET", "/api/v1/accounting/expenses", [](const RecordedRequest& request) {
      if (request.queryValue("category_id") == "c-rent") {
        FakeResponse slow =
            FakeResponse::json(home_test::itemsOf({expenseJson("e-rent", 900, "2026-12-14T05:00:00Z")}));
        slow.hang = true;
        return slow;
      }
      return FakeResponse::json(home_test::itemsOf({}));
    });
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    ExpenseListNotifier& list = screen->notifier();
    // Started without awaiting, so the c-rent load is still in flight. The second GET counted here
    // is that load.
    detach(list.selectCategory(QStringLiteral("c-rent")), "older load");
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", "/api/v1/accounting/expenses") == 2; }));
    // Returning to no category is awaited, and the list shows only the locally stored e-bus.
    session_test::await(list.selectCategory(std::nullopt));
    QCOMPARE(lines(screen), (QStringList{"# Today " + formatTzs(500), "  e-bus"}));
    // Releasing the hang lets the older load store e-rent. Its 05:00Z time is today locally, so it
    // joins Today's group.
    f.server.releaseHangs();
    QVERIFY(waitUntil([&] { return f.localExpenseIds().contains("e-rent"); }));
    QVERIFY(waitUntil([&] { return lines(screen).size() == 3; }));
    // The late answer leaves the filter unset, and Today totals 500 + 900 = 1400 in both header
    // and card.
    QVERIFY(!list.state().selectedCategoryId);
    QCOMPARE(lines(screen), (QStringList{"# Today " + formatTzs(1400), "  e-bus", "  e-rent"}));
    QVERIFY(waitUntil([&] { return card(f, "expenseCardToday") == formatTzs(1400); }));
  }

  // More expenses than a page: the first page stands alone, a day cut by the page's end shows the
  // total of all its expenses, scrolling to the end reads the rest, and reading the list again
  // (as after a write) keeps every row shown.
  void readsPagesAsTheViewScrolls() {
    ExpenseFixture f;
    // days is the number of whole days a page spans, rounded up, plus one more. With a page of 100
    // that is 4 + 1 = 5 days of 30.
    const int page = ExpenseListNotifier::kPageSize;
    const int perDay = 30;
    const int days = (page + perDay - 1) / perDay + 1;  // the page ends inside the last day but one
    const QDate today = f.clock->now().date();
    QList<double> dayTotals;
    for (int d = 1; d <= days; ++d) {
      double total = 0;
      for (int i = 0; i < perDay; ++i) {
        // Amounts cycle from 100.0 to 100.6 so day totals carry decimals. Each total is rounded as
        // money before being compared.
        const double amount = 100 + 0.1 * (i % 7);
        total += amount;
        const QDate day = today.addDays(-d);
        // Ids are e-<days back>-<two-digit index>, and index i is minute i past 08:00. So within a
        // day the higher index is newer.
        f.expense(QStringLiteral("e-%1-%2").arg(d).arg(i, 2, 10, QLatin1Char('0')), amount,
                  local(day.year(), day.month(), day.day(), 8, i));
      }
      dayTotals << roundMoney(total);
    }
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    const ExpenseListNotifier& list = screen->notifier();
    // The first load holds exactly one page of rows and reports more to come.
    QCOMPARE(list.state().expenses.size(), page);
    QVERIFY(list.state().hasMore);
    const auto headers = [&] {
      QStringList out;
      for (const QString& line : lines(screen))
        if (line.startsWith('#')) out << line.section(' ', -2);
      return out;
    };
    QStringList whole;
    for (double total : dayTotals) whole << formatTzs(total);
    // The last day read is cut short, yet its header counts all of it.
    QCOMPARE(headers(), whole.mid(0, (page + perDay - 1) / perDay));
    // The month card counts every seeded expense, not only those on the first page.
    QCOMPARE(card(f, "expenseCardMonth"),
             formatTzs(roundMoney(std::accumulate(dayTotals.cbegin(), dayTotals.cend(), 0.0))));

    screen->listView()->scrollToBottom();
    // Scrolling to the end reads the remaining pages until every seeded row is held and nothing
    // more is reported.
    QTRY_COMPARE(list.state().expenses.size(), days * perDay);
    QVERIFY(!list.state().hasMore);
    QCOMPARE(headers(), whole);
    // One line per expense plus one header per day.
    QCOMPARE(lines(screen).size(), days * perDay + days);
    // The first row under the first header is yesterday's newest, index 29. The last line is the
    // oldest day's index 00.
    QCOMPARE(lines(screen).value(1), QStringLiteral("  e-1-29"));
    QCOMPARE(lines(screen).constLast(), QStringLiteral("  e-%1-00").arg(days));

    // Rereading keeps every page already read instead of falling back to the first page.
    session_test::await(screen->notifier().reread());
    QCOMPARE(list.state().expenses.size(), days * perDay);
  }

  // After the form saves a new expense, the list that was scrolled down shows it: the list scrolls
  // to the new row (under its day's header) instead of staying where it stood.
  void aSavedExpenseIsScrolledIntoSight() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    const QDate today = f.clock->now().date();
    // Sixty expenses of 100, ten per day, spread over the six days before today.
    for (int i = 0; i < 60; ++i) {
      const QDate day = today.addDays(-1 - i / 10);
      f.expense(QStringLiteral("e-%1").arg(i, 2, 10, QLatin1Char('0')), 100, local(day.year(), day.month(), day.day(), 8, i));
    }
    // Width 800 shows the floating add button used below.
    ExpenseListScreen* screen = openList(f, 800);
    QVERIFY(screen);
    QListView* view = screen->listView();
    view->scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(view->verticalScrollBar()->value() > 0);
    QTest::mouseClick(f.find<QWidget>(QStringLiteral("expenseFab")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/expenses/new"); }));
    QVERIFY(waitUntil([&] { return f.find<QLineEdit>(QStringLiteral("expenseAmount")) &&
                                   f.find<QLineEdit>(QStringLiteral("expenseAmount"))->isVisible(); }));
    QTest::keyClicks(f.find<QPlainTextEdit>(QStringLiteral("expenseDescription")), QStringLiteral("Maji"));
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("expenseAmount")), QStringLiteral("300"));
    QTest::mouseClick(f.find<QWidget>(QStringLiteral("expenseSubmit")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/expenses"); }));
    QVERIFY(waitUntil([&] { return screen->notifier().state().expenses.size() == 61; }));
    // The new expense leads the state's list and its id does not come from the seeds.
    const QString added = screen->notifier().state().expenses.first().id;
    QVERIFY(!added.startsWith(QStringLiteral("e-")));
    QVERIFY(waitUntil([&] {
      // rowOf is only asked once the model has rows. The check passes when the new row's rect lies
      // inside the viewport.
      const int row = view->model()->rowCount() > 0 ? screen->listView()->expenseModel()->rowOf(added) : -1;
      return row >= 0 && view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
    }));
  }

  // An expense stored without a time stands at now: listed after those with a time, under today,
  // in today's totals, and inside a range only when the range holds now.
  void anExpenseWithoutATime_data() {
    // 0 means a range of today only and 1 a range of yesterday only.
    QTest::addColumn<int>("rangeDays");  // days back the range starts and ends; -1: no range
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("today");
    QTest::newRow("no range") << -1 << QStringList{"# Today " + formatTzs(500), "  e-timed", "  e-timeless"}
                              << formatTzs(500);
    QTest::newRow("range holding now") << 0 << QStringList{"# Today " + formatTzs(500), "  e-timed", "  e-timeless"}
                                       << formatTzs(500);
    // A range of yesterday excludes both of today's expenses, and the Today card drops to 0 with
    // them.
    QTest::newRow("range before now") << 1 << QStringList{"# Yesterday " + formatTzs(50), "  e-yesterday"}
                                      << formatTzs(0);
  }
  void anExpenseWithoutATime() {
    QFETCH(int, rangeDays);
    QFETCH(QStringList, expected);
    QFETCH(QString, today);
    ExpenseFixture f;
    const QDate day = f.clock->now().date();
    f.expense("e-timed", 200, local(day.year(), day.month(), day.day(), 8, 0));
    // Exactly one day before the clock's now.
    f.expense("e-yesterday", 50, f.clock->now().addDays(-1));
    // Inserted straight into the table with no incurred time set. The 300 and the 200 above make
    // up today's 500.
    LocalExpensesCompanion timeless{};
    timeless.id = QStringLiteral("e-timeless");
    timeless.tenantId = QStringLiteral("t-1");
    timeless.description = QStringLiteral("Maji");
    timeless.amount = 300.0;
    session_test::await(f.db().accountingDao().insertExpense(timeless));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    if (rangeDays >= 0) {
      const DateTimeRange range = DateTimeRange::ofDays(day.addDays(-rangeDays), day.addDays(-rangeDays));
      session_test::await(screen->notifier().setRange(range.start, range.end));
    }
    QStringList shown = lines(screen);
    // Without a range, yesterday's group follows the first three lines, so only those are
    // compared.
    if (rangeDays < 0) shown = shown.mid(0, 3);  // yesterday's group follows
    QCOMPARE(shown, expected);
    QCOMPARE(card(f, "expenseCardToday"), today);
  }

  void aOneDayRange() {
    ExpenseFixture f;
    // The expenses sit one second on either side of Dec 13's edges to test the inclusive start and
    // end.
    f.expense("e-before", 100, local(2026, 12, 12, 23, 59, 59));
    f.expense("e-first", 200, local(2026, 12, 13, 0, 0));
    f.expense("e-last", 300, local(2026, 12, 13, 23, 59, 59));
    f.expense("e-after", 400, local(2026, 12, 14, 0, 0));
    ExpenseListScreen* screen = openList(f);
    QVERIFY(screen);
    QVERIFY(!f.shows("expenseRangeChip"));
    const DateTimeRange day = DateTimeRange::ofDays(QDate(2026, 12, 13), QDate(2026, 12, 13));
    session_test::await(screen->notifier().setRange(day.start, day.end));
    QVERIFY(f.shows("expenseRangeChip"));
    // The chip shows both ends as day/month/year joined by an arrow.
    QCOMPARE(f.text("expenseRangeText"), QStringLiteral("13/12/2026  →  13/12/2026"));
    // Both boundary expenses fall inside, newest first, with a total of 200 + 300 = 500.
    QCOMPARE(lines(screen), (QStringList{"# Yesterday " + formatTzs(500), "  e-last", "  e-first"}));
    const RecordedRequest request = f.server.requestsTo("GET", "/api/v1/accounting/expenses").back();
    // The range goes to the server as local times with milliseconds and no zone suffix, from
    // 00:00:00 to 23:59:59.
    QCOMPARE(request.queryValue("start_date"), QStringLiteral("2026-12-13T00:00:00.000"));
    QCOMPARE(request.queryValue("end_date"), QStringLiteral("2026-12-13T23:59:59.000"));

    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("expenseRangeClear")), Qt::LeftButton);
    // Clearing the range shows all four expenses under three day headers: 4 + 3 = 7 lines.
    QVERIFY(waitUntil([&] { return lines(screen).size() == 7; }));
    QVERIFY(!f.shows("expenseRangeChip"));
  }
};

ZORVEK_TEST(ExpenseListTest);
#include "test_expense_list.moc"
