#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include "l10n/app_localizations.h"
#include "sales_screen_world.h"
#include "screens/sales/order_card_delegate.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/sales_tab.h"
#include "screens/sales/sales_texts.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/summary_stat_card.h"

using sales_screens::local;
using sales_screens::StoredOrder;

namespace {

// The rows of the list as "header:label" and "order:id".
QStringList rowsOf(const OrderListModel& model) {
  QStringList rows;
  for (int r = 0; r < model.rowCount(); ++r)
    rows << (model.kindAt(r) == OrderListModel::Kind::header ? "header:" + model.labelAt(r)
                                                             : "order:" + model.orderAt(r).id);
  return rows;
}

SaleOrder order(const QString& id, std::optional<QDateTime> created, std::optional<QDateTime> ordered = {}) {
  SaleOrder o;
  o.id = id;
  o.status = "completed";
  o.createdAt = created;
  o.orderedAt = ordered;
  return o;
}

}  // namespace

class SalesTabTest : public QObject {
  Q_OBJECT

 private slots:
  // Days by creation time, else order time, in the local zone against the clock's today; a day
  // seen again later joins its first group; the month abbreviation is English in both languages.
  void groupsOrdersByDay_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("English") << false
                             << QStringList{"header:Today",     "order:just-after-midnight", "order:ordered-today",
                                            "header:Yesterday", "order:late-yesterday",      "header:Jan 2, 2026",
                                            "order:january",    "header:Unknown date",       "order:no-time"};
    QTest::newRow("Swahili") << true << QStringList{"header:Leo",    "order:just-after-midnight", "order:ordered-today",
                                                    "header:Jana",   "order:late-yesterday",      "header:Jan 2, 2026",
                                                    "order:january", "header:Tarehe haijulikani", "order:no-time"};
  }
  void groupsOrdersByDay() {
    QFETCH(bool, swahili);
    QFETCH(QStringList, rows);
    // Times stored as the server's UTC text reads them: 21:30 UTC yesterday is 00:30 today here.
    const QDateTime afterMidnightUtc(QDate(2026, 12, 13), QTime(21, 30), Qt::UTC);
    const QList<SaleOrder> orders{order("just-after-midnight", afterMidnightUtc),
                                  order("late-yesterday", local(2026, 12, 13, 23, 50)),
                                  order("january", local(2026, 1, 2, 8, 0)), order("no-time", std::nullopt),
                                  order("ordered-today", std::nullopt, local(2026, 12, 14, 9, 0))};
    OrderListModel model;
    const auto& l10n = AppLocalizations::forLocale(swahili ? QLocale(QLocale::Swahili) : QLocale(QLocale::English));
    model.setOrders(orders, QDate(2026, 12, 14), l10n);
    QCOMPARE(rowsOf(model), rows);
  }

  // A new list moves the view only by what changed: a next page is appended, a sale on top goes
  // in under its day's header, a row taken away leaves with its header when it was the day's
  // last; the current row stays on its order, and the model is never reset.
  void newListsMoveOnlyWhatChanged() {
    const auto& l10n = AppLocalizations::forLocale(QLocale(QLocale::English));
    const QDate today(2026, 12, 14);
    const SaleOrder a = order("a", local(2026, 12, 14, 10, 0)), b = order("b", local(2026, 12, 14, 9, 0)),
                    c = order("c", local(2026, 12, 13, 18, 0)), d = order("d", local(2026, 12, 13, 8, 0)),
                    e = order("e", local(2026, 1, 2, 8, 0)), made = order("made", local(2026, 12, 14, 11, 0));
    OrderListModel model;
    int resets = 0;
    QStringList moves;
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { moves << QString("+%1..%2").arg(first).arg(last); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex&, int first, int last) { moves << QString("-%1..%2").arg(first).arg(last); });
    struct Step {
      QList<SaleOrder> orders;
      QStringList rows;
      QStringList moves;
    };
    const Step steps[] = {
        {{a, b, c}, {"header:Today", "order:a", "order:b", "header:Yesterday", "order:c"}, {"+0..4"}},
        // The next page: the same day goes on, then a new one.
        {{a, b, c, d, e},
         {"header:Today", "order:a", "order:b", "header:Yesterday", "order:c", "order:d", "header:Jan 2, 2026",
          "order:e"},
         {"+5..7"}},
        {{made, a, b, c, d, e},
         {"header:Today", "order:made", "order:a", "order:b", "header:Yesterday", "order:c", "order:d",
          "header:Jan 2, 2026", "order:e"},
         {"+1..1"}},
        {{made, a, c, d, e},
         {"header:Today", "order:made", "order:a", "header:Yesterday", "order:c", "order:d", "header:Jan 2, 2026",
          "order:e"},
         {"-3..3"}},
        {{made, a, e}, {"header:Today", "order:made", "order:a", "header:Jan 2, 2026", "order:e"}, {"-3..5"}},
    };
    // The current row: "b" until it leaves, then "a".
    const QString currentAfter[] = {"b", "b", "b", "", "a"};
    QPersistentModelIndex current;
    for (size_t i = 0; i < std::size(steps); ++i) {
      const Step& step = steps[i];
      moves.clear();
      model.setOrders(step.orders, today, l10n);
      QCOMPARE(rowsOf(model), step.rows);
      QCOMPARE(moves, step.moves);
      if (i == 0) current = model.index(2);
      QCOMPARE(current.data(OrderListModel::OrderIdRole).toString(), currentAfter[i]);
      if (!current.isValid()) current = model.index(2);
    }
    QCOMPARE(resets, 0);
  }

  // The day of an order without its own time (its order time, from the end of the list) joins
  // that day's group from the start of the list.
  void latecomerJoinsItsDay() {
    QList<SaleOrder> orders;
    for (int i = 0; i < 700; ++i) orders << order(QString("o-%1").arg(i), local(2026, 12, 14, 9, 0).addSecs(-3600 * i));
    orders << order("late-today", std::nullopt, local(2026, 12, 14, 8, 30));
    OrderListModel model;
    const auto& l10n = AppLocalizations::forLocale(QLocale(QLocale::English));
    model.setOrders(orders, QDate(2026, 12, 14), l10n);
    QCOMPARE(model.orderCount(), 701);
    const QStringList rows = rowsOf(model);
    QCOMPARE(rows.mid(0, 2), (QStringList{"header:Today", "order:o-0"}));
    QCOMPARE(rows.at(11), QString("order:late-today"));  // after today's ten hourly orders
    QCOMPARE(rows.count("header:Today"), 1);
  }

  // A new list tells the view only what changed, whatever the list before it: rows put in or
  // taken out where they are, and a repaint only for the rows that read differently (an order
  // written in place or re-keyed, a header relabelled by a new day or language). A list read
  // again with nothing changed tells the view nothing. "+" rows inserted, "-" removed, "~"
  // changed, as the view hears them.
  void newListsTellOnlyWhatChanged_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("daysOn");  // today moves on by this many days between the lists
    QTest::addColumn<bool>("swahili");  // the second list is shown in Swahili
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("told");
    const QStringList abcd{"a", "b", "c", "d"};
    const QStringList rows{"header:Today",     "order:a", "order:b",
                           "header:Yesterday", "order:c", "order:d"};
    QTest::newRow("the same rows read again") << abcd << abcd << 0 << false << rows << QStringList{};
    QTest::newRow("a sale on top of its day")
        << abcd << QStringList{"made", "a", "b", "c", "d"} << 0 << false
        << QStringList{"header:Today", "order:made", "order:a", "order:b", "header:Yesterday", "order:c", "order:d"}
        << QStringList{"+1..1"};
    QTest::newRow("a sale starts a day") << QStringList{"c", "d"} << QStringList{"made", "c", "d"} << 0 << false
                                         << QStringList{"header:Today", "order:made", "header:Yesterday", "order:c",
                                                        "order:d"}
                                         << QStringList{"+0..1"};
    QTest::newRow("a next page") << abcd << QStringList{"a", "b", "c", "d", "e"} << 0 << false
                                 << rows + QStringList{"header:Jan 2, 2026", "order:e"} << QStringList{"+6..7"};
    QTest::newRow("an order written in place")
        << abcd << QStringList{"a", "b cancelled", "c", "d"} << 0 << false << rows << QStringList{"~2..2"};
    QTest::newRow("an order re-keyed by the server")
        << abcd << QStringList{"a", "b re-keyed", "c", "d"} << 0 << false
        << QStringList{"header:Today", "order:a", "order:srv-b", "header:Yesterday", "order:c", "order:d"}
        << QStringList{"~2..2"};
    QTest::newRow("a day's last order removed")
        << QStringList{"a", "c", "e"} << QStringList{"a", "e"} << 0 << false
        << QStringList{"header:Today", "order:a", "header:Jan 2, 2026", "order:e"} << QStringList{"-2..3"};
    // Its header and a card trade places: they differ in height, so the view gets new rows.
    QTest::newRow("an order moved to the day before")
        << abcd << QStringList{"a", "b yesterday", "c", "d"} << 0 << false
        << QStringList{"header:Today", "order:a", "header:Yesterday", "order:b", "order:c", "order:d"}
        << QStringList{"-2..3", "+2..3"};
    QTest::newRow("today moves on") << abcd << abcd << 1 << false
                                    << QStringList{"header:Yesterday", "order:a", "order:b", "header:Dec 13, 2026",
                                                   "order:c", "order:d"}
                                    << QStringList{"~0..0", "~3..3"};
    // A card without a customer names the walk-in customer in the language shown ("a" has one).
    QTest::newRow("another language") << abcd << abcd << 0 << true
                                      << QStringList{"header:Leo", "order:a", "order:b", "header:Jana", "order:c",
                                                     "order:d"}
                                      << QStringList{"~0..0", "~2..5"};
  }
  void newListsTellOnlyWhatChanged() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, daysOn);
    QFETCH(bool, swahili);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, told);
    const QDate today(2026, 12, 14);
    QMap<QString, SaleOrder> orders{{"a", order("a", local(2026, 12, 14, 9, 0))},
                                    {"b", order("b", local(2026, 12, 14, 8, 0))},
                                    {"c", order("c", local(2026, 12, 13, 18, 0))},
                                    {"d", order("d", local(2026, 12, 13, 8, 0))},
                                    {"e", order("e", local(2026, 1, 2, 8, 0))},
                                    {"made", order("made", local(2026, 12, 14, 9, 30))}};
    orders["a"].customerName = "Neema Kweka";
    orders["b cancelled"] = orders["b"];
    orders["b cancelled"].status = "cancelled";
    orders["b re-keyed"] = orders["b"];
    orders["b re-keyed"].id = "srv-b";
    orders["b re-keyed"].orderNumber = "SO-1001";
    orders["b yesterday"] = orders["b"];
    orders["b yesterday"].createdAt = local(2026, 12, 13, 20, 0);
    // Each list is made anew, as a read from the table makes it.
    auto list = [&](const QStringList& names) {
      QList<SaleOrder> out;
      for (const QString& name : names) out << orders.value(name);
      return out;
    };
    const auto& english = AppLocalizations::forLocale(QLocale(QLocale::English));
    OrderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setOrders(list(before), today, english);

    QStringList heard;
    auto range = [&](const char* sign, int first, int last) { heard << QString("%1%2..%3").arg(sign).arg(first).arg(last); };
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int f, int l) { range("+", f, l); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex&, int f, int l) { range("-", f, l); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& f, const QModelIndex& l) { range("~", f.row(), l.row()); });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { heard << "reset"; });
    model.setOrders(list(after), today.addDays(daysOn),
                    swahili ? AppLocalizations::forLocale(QLocale(QLocale::Swahili)) : english);
    QCOMPARE(rowsOf(model), rows);
    QCOMPARE(heard, told);
  }

  void texts_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("clock");
    QTest::newRow("five past midnight") << QTime(0, 5) << "12:05 am";
    QTest::newRow("five past noon") << QTime(12, 5) << "12:05 pm";
    QTest::newRow("morning") << QTime(9, 30) << "9:30 am";
    QTest::newRow("last minute") << QTime(23, 59) << "11:59 pm";
  }
  void texts() {
    QFETCH(QTime, time);
    QFETCH(QString, clock);
    QCOMPARE(sales_texts::clockTime(time), clock);
  }

  // The exact status text picks the style: a capitalised one is drawn as any other status.
  void statusStyles_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("colour");
    QTest::newRow("completed") << "completed"
                               << "check_circle"
                               << "success";
    QTest::newRow("pending") << "pending"
                             << "schedule"
                             << "warning";
    QTest::newRow("cancelled") << "cancelled"
                               << "cancel"
                               << "error";
    QTest::newRow("Completed") << "Completed"
                               << "help_outline"
                               << "muted";
    QTest::newRow("refunded") << "refunded"
                              << "help_outline"
                              << "muted";
  }
  void statusStyles() {
    QFETCH(QString, status);
    QFETCH(QString, icon);
    QFETCH(QString, colour);
    QWidget context;
    const auto style = OrderCardDelegate::statusStyle(status, &context);
    QCOMPARE(style.icon, icon);
    const QMap<QString, QColor> colours{{"success", semanticColors(&context).success},
                                        {"warning", semanticColors(&context).warning},
                                        {"error", colors(&context).error},
                                        {"muted", colors(&context).onSurfaceVariant}};
    QCOMPARE(style.color, colours.value(colour));
  }

  // Today's sales, all orders as transactions, and the credit card only while there is credit.
  void summaryCards() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .total = 5000});
    w.store({.id = "o-2", .total = 2500, .createdAt = local(2026, 12, 10, 9, 0)});
    w.store({.id = "o-3", .total = 1500, .status = "cancelled"});
    auto* tab = w.show(new SalesTab(*w.container));
    QTRY_COMPARE(tab->orderModel()->orderCount(), 3);
    auto value = [&](const char* name) { return w.find<SummaryStatCard>(name)->data().value; };
    // The figures are summed after the rows are read.
    QTRY_COMPARE(value("salesTransactionsCard"), QString("3"));
    QCOMPARE(value("salesTodayCard"), QString("TZS 5,000"));
    QVERIFY(!w.shows("salesCreditCard"));

    w.store(
        {.id = "o-4", .total = 7000, .status = "pending", .saleType = "credit", .createdAt = local(2026, 11, 2, 9, 0)});
    QTRY_VERIFY(w.shows("salesCreditCard"));
    QCOMPARE(value("salesCreditCard"), QString("1"));
    QCOMPARE(w.find<SummaryStatCard>("salesCreditCard")->data().subtitle, std::optional<QString>("TZS 7,000"));
    QCOMPARE(value("salesTransactionsCard"), QString("4"));

    // The cards take the colours of the theme in force, also after a switch.
    applyAppTheme(AppTheme::darkTheme());
    QCOMPARE(w.find<SummaryStatCard>("salesTodayCard")->data().backgroundColor, AppTheme::darkTheme().colors.primary);
    applyAppTheme(AppTheme::lightTheme());
    QCOMPARE(w.find<SummaryStatCard>("salesTodayCard")->data().backgroundColor, AppTheme::lightTheme().colors.primary);
  }

  // The figures are sums in cents: 0.01 + 4.39 + 0.1 make 4.5 shillings, shown as TZS 5. Added
  // up as doubles, newest first as the list holds them, they come to 4.4999999999999991.
  void summarySumsInCents() {
    SalesScreenWorld w;
    const struct {
      const char* id;
      double total;
      int hour, minute;
    } orders[] = {{"o-1", 0.1, 8, 0}, {"o-2", 4.39, 9, 0}, {"o-3", 0.01, 9, 30}};
    for (const auto& o : orders)
      w.store({.id = o.id,
               .total = o.total,
               .status = "pending",
               .saleType = "credit",
               .createdAt = local(2026, 12, 14, o.hour, o.minute)});
    auto* tab = w.show(new SalesTab(*w.container));
    QTRY_COMPARE(tab->orderModel()->orderCount(), 3);
    QTRY_COMPARE(w.container->read(salesProvider).state().counters.totalOrders, 3);
    const OrderCounters& n = w.container->read(salesProvider).state().counters;
    // Exactly: QCOMPARE of doubles would let 4.4999999999999991 pass.
    QVERIFY(n.todaySalesAmount == 4.5);
    QVERIFY(n.creditOrdersAmount == 4.5);
    QCOMPARE(w.find<SummaryStatCard>("salesTodayCard")->data().value, QString("TZS 5"));
    QCOMPARE(w.find<SummaryStatCard>("salesCreditCard")->data().subtitle, std::optional<QString>("TZS 5"));
  }

  // Create buttons need "sales:record": in the title bar on a wide window, floating on a narrow
  // one, and in the empty view; refresh is for everyone.
  void buttonsByPermissionAndWidth_data() {
    QTest::addColumn<bool>("mayRecord");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("titleButton");
    QTest::addColumn<bool>("fab");
    QTest::newRow("owner, wide") << true << 1300 << true << false;
    QTest::newRow("owner, narrow") << true << 800 << false << true;
    QTest::newRow("viewer, wide") << false << 1300 << false << false;
    QTest::newRow("viewer, narrow") << false << 800 << false << false;
  }
  void buttonsByPermissionAndWidth() {
    QFETCH(bool, mayRecord);
    QFETCH(int, width);
    QFETCH(bool, titleButton);
    QFETCH(bool, fab);
    SalesScreenWorld w(mayRecord ? QStringList{} : QStringList{"sales:view"}, mayRecord ? "owner" : "staff");
    auto* tab = w.show(new SalesTab(*w.container), width);
    QTRY_VERIFY(w.shows("salesEmpty"));
    QCOMPARE(w.shows("salesCreateButton"), titleButton);
    QCOMPARE(w.shows("salesFab"), fab);
    QCOMPARE(w.shows("salesEmptyCreateButton"), mayRecord);
    QVERIFY(w.shows("salesRefreshButton"));
    QCOMPARE(w.find<QLabel>("salesEmptyTitle")->text(), QString("No orders yet"));
    if (!mayRecord) return;
    QTest::mouseClick(w.find(fab ? "salesFab" : "salesEmptyCreateButton"), Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), QString("/sales/new"));
    Q_UNUSED(tab);
  }

  // The search reads its rows at each keystroke; the clear button shows the whole list again. A search
  // that matches nothing shows the empty view; a click opens the order.
  void searchAndOpen() {
    SalesScreenWorld w;
    w.store({.id = "o-1", .customerName = QString("Neema Kweka")});
    w.store({.id = "o-2", .customerName = QString("Baraka Mushi"), .createdAt = local(2026, 12, 14, 9, 0)});
    auto* tab = w.show(new SalesTab(*w.container));
    QTRY_COMPARE(tab->orderModel()->orderCount(), 2);
    auto* field = w.find<QLineEdit>("salesSearchField");
    QTest::keyClicks(field, "neem");
    QCOMPARE(w.container->read(salesProvider).state().searchQuery, QString("neem"));
    QTRY_COMPARE(rowsOf(*tab->orderModel()), (QStringList{"header:Today", "order:o-1"}));
    QTest::keyClicks(field, "x");
    QTRY_VERIFY(w.shows("salesEmpty"));
    field->actions().last()->trigger();  // the clear button
    QCOMPARE(field->text(), QString());
    QCOMPARE(w.container->read(salesProvider).state().searchQuery, QString());
    QTRY_COMPARE(tab->orderModel()->orderCount(), 2);

    auto* list = w.find<QListView>("salesOrderList");
    QTRY_VERIFY(list->visualRect(tab->orderModel()->index(2)).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(tab->orderModel()->index(2)).center());
    QTRY_COMPARE(w.router().location(), QString("/sales/orders/o-2"));
  }

  // A failure of the state shows once as an error toast and is then taken out of the state.
  void errorShownOnceThenCleared() {
    SalesScreenWorld w;
    w.store({.id = "o-1"});
    w.show(new SalesTab(*w.container));
    SalesNotifier& sales = w.container->read(salesProvider);
    QTRY_VERIFY(!sales.state().isLoading);
    w.server.onJson("GET", "/api/v1/sales/orders", 500, QJsonObject{{"message", "Server is resting"}});
    QTest::mouseClick(w.find("salesRefreshButton"), Qt::LeftButton);
    QVERIFY(w.shows("salesLoading"));
    QTRY_COMPARE(w.toasts.shown, QStringList{"error: Server is resting"});
    QTRY_VERIFY(!sales.state().errorMessage);
    QVERIFY(w.shows("salesOrderList"));
    w.seedsComplete = false;
  }
};
ZORVEK_TEST(SalesTabTest);

#include "test_sales_tab.moc"
