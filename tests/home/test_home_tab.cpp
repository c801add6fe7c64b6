/*
 * Puts the home tab, alone or inside the main layout, in a real window and checks what a person
 * sees there and where clicks lead. Some tests feed figures straight to a ScriptedDashboard
 * through scriptedHome; others serve replies from the fixture's server and check the requests it
 * got. HomeWindow hosts the widget under test, and its destructor waits for the tab's dashboard,
 * notification and setup-checklist loads to end. In every test the HomeFixture is declared before
 * the HomeWindow, so it outlives the window and those loads finish while the server and database
 * still exist.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "home/home_fixture.h"
#include "providers/navigation_provider.h"
#include "providers/notification_provider.h"
#include "providers/setup_checklist_provider.h"
#include "router/router_provider.h"
#include "screens/home/home_texts.h"
#include "screens/home/notification_bell.h"
#include "screens/home/recent_order_row.h"
#include "screens/home/stock_banner.h"
#include "screens/home/home_tab.h"
#include "screens/settings/branch_management_screen.h"
#include "providers/locale_provider.h"
#include "screens/home/action_tile.h"
#include "screens/shell/main_layout.h"
#include "screens/shell/navigation_sidebar.h"
#include "support/scoped_connection.h"
#include "theme/app_typography.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"
#include "widgets/summary_stat_card.h"

using home_test::orderJson;
using home_test::productJson;

namespace {

// Makes publish public and inherits the constructors unchanged, so a test can hand the tab figures
// without any load running.
class ScriptedDashboard : public DashboardNotifier {
 public:
  using DashboardNotifier::DashboardNotifier;
  using DashboardNotifier::publish;
};

// The home tab (or the whole main layout) in a window of its own.
struct HomeWindow {
  // Declared first, so it is destroyed last, after the window and everything shown in it.
  ScopedInstantMotion instant;
  // Owns the shown widget through the layout's parenting, so deleting the window also deletes the
  // view.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  // The widget under test; find searches only its children, not the whole window.
  QWidget* view = nullptr;

  // Not owned; the destructor polls providers through it, so the container must outlive this
  // window.
  ProviderContainer* container = nullptr;

  // The zero-margin column lets the shown widget fill the window. The default width of 1300 gives
  // the sidebar layout; the height is 900. processEvents lets the first show and layout pass run
  // before a test reads any geometry.
  HomeWindow(ProviderContainer& c, QWidget* shown, int width = 1300) : view(shown), container(&c) {
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(shown);
    window->resize(width, 900);
    window->show();
    QCoreApplication::processEvents();
  }
  // The body runs before the members are destroyed, so the wait finishes while the view still
  // exists. waitUntil's result is ignored: a load that never ends only delays teardown.
  ~HomeWindow() {
    // The tab's own loads end before the server and database go.
    waitUntil([this] {
      return !container->read(dashboardProvider).state().isLoading &&
             !container->read(notificationProvider).state().isLoading &&
             !container->read(setupChecklistProvider).state().isLoading;
    });
  }
  // Finds a descendant of the view by object name, searching recursively; returns null when none
  // matches or the type differs.
  template <class T = QWidget>
  T* find(const QString& name) {
    return view->findChild<T*>(name);
  }
  // True only when the widget exists and would be visible with the window shown; a hidden ancestor
  // makes it false.
  bool shows(const QString& name) {
    auto* w = find(name);
    return w && w->isVisibleTo(window.get());
  }
  // Reads the value text of the named summary card; the card must exist.
  QString stat(const char* name) { return find<SummaryStatCard>(name)->data().value; }
};

// Keys come back in this fixed order whatever the on-screen order, so the data rows list them in
// the same order.
QStringList quickActions(HomeWindow& w) {
  QStringList keys;
  for (const char* key : {"newSale", "addProduct", "newCustomer", "newExpense"})
    if (w.find(QStringLiteral("quickAction_") + key)) keys << key;
  return keys;
}

// A scripted session and dashboard with one low-stock and one expiring product.
ScriptedDashboard& scriptedHome(HomeFixture& f, const AuthState& session) {
  // The session is published before the dashboard is built, so the dashboard and the tab both
  // start from it.
  installScriptedSession(*f.container).publish(session);
  // The factory is stored in the container and runs later, so it reports the instance it builds
  // back through this shared slot.
  auto holder = std::make_shared<ScriptedDashboard*>(nullptr);
  f.container->overrideProvider(
      dashboardProvider, [holder](ProviderContainer& c) -> std::shared_ptr<DashboardNotifier> {
        // Built from the container's own repositories and services, so only the figures' source
        // differs from a normal load.
        auto d = std::make_shared<ScriptedDashboard>(
            makeDashboardServerServices(c), c.read(salesRepositoryProvider), c.read(inventoryRepositoryProvider),
            c.read(accountingRepositoryProvider), c.read(connectivityServiceProvider), c.read(syncDaoProvider));
        *holder = d.get();
        return d;
      });
  // Reading the provider runs the factory now, so *holder is set before it is dereferenced below.
  f.container->read(dashboardProvider);
  // One low-stock product, one expiring product and one completed order: enough to show both
  // banners and the recent-orders list.
  DashboardNotifier::Figures figures;
  figures.lowStockCount = 1;
  figures.expiringCount = 1;
  SaleOrder order;
  order.id = "o1";
  order.status = "completed";
  figures.recentOrders = {order};
  (*holder)->publish(figures);
  // The reference stays valid for as long as the container holds the notifier's shared pointer.
  return **holder;
}

// Five recent orders, the last one named "Last Customer".
void publishRecentOrders(ScriptedDashboard& dashboard) {
  // Five orders of 1,250,000 each under a day's total of 1,284,500; o5 is the last row in the
  // list, the one the how-to test scrolls to.
  DashboardNotifier::Figures figures;
  figures.todaySalesTotal = 1284500;
  for (int i = 1; i <= 5; ++i) {
    SaleOrder order;
    order.id = QStringLiteral("o%1").arg(i);
    order.status = QStringLiteral("completed");
    order.customerName = i == 5 ? QStringLiteral("Last Customer") : QStringLiteral("Customer %1").arg(i);
    order.totalAmount = 1250000;
    figures.recentOrders << order;
  }
  dashboard.publish(figures);
}

// The rectangle of `w` in the coordinates of its window.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Whether two pictures of a widget differ anywhere.
bool differs(const QImage& a, const QImage& b) { return a.size() != b.size() || a != b; }

}  // namespace

class HomeTabTest : public QObject {
  Q_OBJECT

 private slots:
  // The greeting changes at hours 12 and 17. Order times use a 12-hour clock, so 0:07 reads "12:07
  // am". The badge is empty at zero and caps at "99+" from 100.
  void smallRules() {
    QCOMPARE(home_texts::greetingFor(11, false), QString("Good morning"));
    QCOMPARE(home_texts::greetingFor(12, false), QString("Good afternoon"));
    QCOMPARE(home_texts::greetingFor(16, true), QString("Habari za mchana"));
    QCOMPARE(home_texts::greetingFor(17, true), QString("Habari za jioni"));
    const QDate d(2026, 12, 14);
    QCOMPARE(home_texts::orderTimeText(QDateTime(d, QTime(0, 7))), QString("12:07 am"));
    QCOMPARE(home_texts::orderTimeText(QDateTime(d, QTime(12, 0))), QString("12:00 pm"));
    QCOMPARE(home_texts::orderTimeText(QDateTime(d, QTime(13, 45))), QString("1:45 pm"));
    QCOMPARE(home_texts::orderTimeText(QDateTime(d, QTime(9, 5))), QString("9:05 am"));
    QCOMPARE(home_texts::badgeText(0), QString());
    QCOMPARE(home_texts::badgeText(99), QString("99"));
    QCOMPARE(home_texts::badgeText(100), QString("99+"));
  }

  // An owner signed in against the server: the tab loads the day on its first frame and shows
  // it as a person would read it; its shortcuts open what they name.
  void ownerSeesTheDayFromTheServer() {
    HomeFixture f(true);
    f.signIn();
    // A walk-in order with no customer name and only a UUID id. Its row shows "Walk-in Customer"
    // and the id's first eight characters upper-cased: "3f2a9c1e-..." becomes "#3F2A9C1E". The
    // named order shows its order number instead.
    QJsonObject walkIn = orderJson("3f2a9c1e-0000-4000-8000-000000000001", 45000, "2026-12-13T21:07:00Z");
    QJsonObject named = orderJson("o-2", 120000, "2026-12-14T05:40:00Z", "pending");
    named["order_number"] = "SO-1042";
    named["customer_name"] = "Neema Mushi";
    // Reading these arguments as quantity, reorder level and cost fits the asserted figures. Stock
    // value is 2×1000 + 1×500 + 90×100 = 11,500. Two products are low: p-low (2 of 5) and p-low2
    // (1 of 1, at its level). p-ok (90 of 5) is not.
    f.serve({walkIn, named},
            {productJson("p-low", 2, 5, 1000), productJson("p-low2", 1, 1, 500), productJson("p-ok", 90, 5, 100)}, {},
            QJsonObject{{"total_sales", 1284500}, {"total_orders", 23}});
    auto note = [](const char* id, bool read) {
      return QJsonObject{
          {"id", id},         {"tenant_id", "t-1"}, {"user_id", "u-1"}, {"type", "daily_report"},
          {"title", "Daily"}, {"body", "..."},      {"is_read", read},  {"created_at", "2026-12-14T06:00:00Z"}};
    };
    // Three of the four notifications are unread, so the bell's badge reads "3".
    f.server.onJson("GET", "/api/v1/notifications", 200,
                    home_test::itemsOf({note("n1", false), note("n2", false), note("n3", true), note("n4", false)}));

    HomeWindow w(*f.container, new HomeTab(*f.container));
    // The load may already be done by the first check, so either the placeholder or the loaded
    // state passes.
    QVERIFY(w.shows("statsPlaceholder") || f.figures().hasLoaded);
    QTRY_VERIFY(f.figures().hasLoaded && !f.figures().isLoading);
    QTRY_COMPARE(w.find<NotificationBell>("notificationBell")->badge(), QString("3"));

    QVERIFY(!w.shows("statsPlaceholder"));
    QCOMPARE(w.stat("statTodaySales"), QString("TZS 1,284,500"));
    QCOMPARE(w.stat("statOrdersToday"), QString("23"));
    QCOMPARE(w.stat("statStockValue"), QString("TZS 11,500"));
    // The cards take the colours of the theme in force, also after a switch.
    applyAppTheme(AppTheme::darkTheme());
    QCOMPARE(w.find<SummaryStatCard>("statTodaySales")->data().backgroundColor, AppTheme::darkTheme().colors.primary);
    applyAppTheme(AppTheme::lightTheme());
    QCOMPARE(w.find<SummaryStatCard>("statTodaySales")->data().backgroundColor, AppTheme::lightTheme().colors.primary);
    QCOMPARE(w.find<QLabel>("greetingLabel")->text(), QString("Good morning, Asha"));
    QCOMPARE(w.find<QLabel>("businessNameLabel")->text(), QString("Duka t-1"));
    QVERIFY(w.shows("lowStockBanner"));
    QCOMPARE(w.find<StockBanner>("lowStockBanner")->text(), QString("2 products running low on stock"));
    QVERIFY(!w.shows("expiringBanner"));

    auto* first = w.find<RecentOrderRow>("recentOrder_3f2a9c1e-0000-4000-8000-000000000001");
    QVERIFY(first);
    QCOMPARE(first->titleText(), QString("Walk-in Customer"));
    QCOMPARE(first->subtitleText(), QString("#3F2A9C1E · 12:07 am"));  // 21:07 UTC is 00:07 here
    // The same three-hour offset turns 05:40 UTC into 8:40 am, and the order number replaces the
    // id.
    QCOMPARE(w.find<RecentOrderRow>("recentOrder_o-2")->subtitleText(), QString("#SO-1042 · 8:40 am"));

    AppRouter& router = f.container->read(routerProvider);
    // The order row and the quick action both move the router. The banner and "See all" instead
    // set the bottom-nav index: 2 and 1 in the owner's tab set.
    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/sales/orders/3f2a9c1e-0000-4000-8000-000000000001"));
    QTest::mouseClick(w.find("quickAction_newSale"), Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/sales/new"));
    QTest::mouseClick(w.find("lowStockBanner"), Qt::LeftButton);
    QCOMPARE(f.container->read(bottomNavIndexProvider).value(), 2);
    QTest::mouseClick(w.find("seeAllOrdersButton"), Qt::LeftButton);
    QCOMPARE(f.container->read(bottomNavIndexProvider).value(), 1);
  }

  // Quick actions need the permission of what they open; "See all" and the banners need their
  // tab, and switch to it by its position in the user's own tab set.
  void shortcutsFollowPermissions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("seeAll");
    // The value is the bottom-nav index the banner opens. The storekeeper, who has no sales tab,
    // gets 1 where the owner gets 2.
    QTest::addColumn<int>("bannerOpens");  // -1: no banner
    QTest::newRow("owner") << "owner" << QStringList{}
                           << QStringList{"newSale", "addProduct", "newCustomer", "newExpense"} << true << 2;
    QTest::newRow("cashier") << "staff" << QStringList{"sales:view", "sales:record"} << QStringList{"newSale"} << true
                             << -1;
    QTest::newRow("storekeeper") << "staff" << QStringList{"inventory:view", "products:manage", "customers:manage"}
                                 << QStringList{"addProduct", "newCustomer"} << false << 1;
    QTest::newRow("expenses clerk") << "staff" << QStringList{"expenses:view", "expenses:record"}
                                    << QStringList{"newExpense"} << false << -1;
    QTest::newRow("nothing") << "staff" << QStringList{} << QStringList{} << false << -1;
  }
  // One row per role. It checks the quick actions shown, whether "See all" and both banners
  // appear, the onboarding request, and where a banner leads.
  void shortcutsFollowPermissions() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, actions);
    QFETCH(bool, seeAll);
    QFETCH(int, bannerOpens);
    HomeFixture f;
    scriptedHome(f, scripted_session::signedIn(role, permissions));
    HomeWindow w(*f.container, new HomeTab(*f.container));
    QCOMPARE(quickActions(w), actions);
    QCOMPARE(w.shows("quickActions"), !actions.isEmpty());
    QCOMPARE(w.shows("seeAllOrdersButton"), seeAll);
    QCOMPARE(w.shows("lowStockBanner"), bannerOpens >= 0);
    QCOMPARE(w.shows("expiringBanner"), bannerOpens >= 0);
    // Only the owner's tab holds the setup checklist and asks for its status.
    const bool owner = role == "owner";
    if (!owner) QVERIFY(!w.shows("setupChecklistSlot"));
    if (owner) {
      QTRY_VERIFY(f.server.countOf("GET", "/api/v1/onboarding/status") > 0);
    } else {
      // A short wait gives the tab a chance to send the onboarding request before checking that
      // none went out; a request sent after it would go unnoticed.
      QTest::qWait(20);
      QCOMPARE(f.server.countOf("GET", "/api/v1/onboarding/status"), 0);
    }
    if (bannerOpens >= 0) {
      // Only the expiring banner is clicked; the low-stock banner shares the same expected index.
      QTest::mouseClick(w.find("expiringBanner"), Qt::LeftButton);
      QCOMPARE(f.container->read(bottomNavIndexProvider).value(), bannerOpens);
    }
  }

  // Scrolled to the end, the last recent order stands clear of the how-to button floating over
  // the tab: at the left above the dock on a narrow window, at the right beside the sidebar.
  void lastOrderClearsTheHowToButton_data() {
    // 800 wide puts the navigation in the bottom dock; 1300 gives the sidebar.
    QTest::addColumn<int>("width");
    QTest::newRow("800, dock") << 800;
    QTest::newRow("1300, sidebar") << 1300;
  }
  void lastOrderClearsTheHowToButton() {
    QFETCH(int, width);
    HomeFixture f;
    f.server.onJson(
        "GET", "/api/v1/tutorial-videos", 200,
        QJsonArray{QJsonObject{{"title", "Getting started"}, {"video_url", "https://videos.zorvek.test/1"}}});
    // The tutorial videos are served first, then the dashboard gets the five orders; o5 is the row
    // to check.
    publishRecentOrders(scriptedHome(f, scripted_session::owner()));
    auto* layout = new MainLayout(*f.container);
    HomeWindow w(*f.container, layout, width);
    // Lowering the height from the constructor's 900 to 600 makes the content overflow, so the tab
    // has to scroll.
    w.window->resize(width, 600);
    auto* howTo = w.find("tutorialFabButton");
    // Retried because the button need not be visible on the first frame.
    QTRY_VERIFY(howTo->isVisible());
    auto* last = w.find<RecentOrderRow>("recentOrder_o5");
    QVERIFY(last);
    auto* scroll = w.find<QScrollArea>("homeScroll");
    // The room kept for the button reaches the scroll area through a few layout passes: scroll to
    // the end until the end stays put.
    const auto scrolledToTheEnd = [&] {
      QCoreApplication::processEvents();
      QScrollBar* bar = scroll->verticalScrollBar();
      const int before = bar->maximum();
      bar->setValue(before);
      QCoreApplication::processEvents();
      return before > 0 && bar->maximum() == before && bar->value() == before &&
             !inWindow(last).intersects(inWindow(howTo));
    };
    QTRY_VERIFY(scrolledToTheEnd());
    const QRect button = inWindow(howTo);
    // On failure, the message gives both rectangles' positions so the overlap can be seen.
    QVERIFY2(!inWindow(last).intersects(button), qPrintable(QStringLiteral("order %1,%2 %3x%4 under button at %5,%6")
                                                                .arg(inWindow(last).x())
                                                                .arg(inWindow(last).y())
                                                                .arg(last->width())
                                                                .arg(last->height())
                                                                .arg(button.x())
                                                                .arg(button.y())));
    // And it is still above the bottom of what the scroll area shows.
    QVERIFY(inWindow(last).bottom() < inWindow(scroll->viewport()).bottom());
  }

  // The quick actions' labels show whole and the tiles keep apart in every layout, in both
  // languages: the tiles go two by two in a narrow column.
  void quickActionsFit_data() {
    // Four widths in two languages make eight rows, named like "800 en" or "1300 sw".
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("swahili");
    for (int width : {800, 1024, 1150, 1300})
      for (bool swahili : {false, true}) QTest::addRow("%d %s", width, swahili ? "sw" : "en") << width << swahili;
  }
  void quickActionsFit() {
    QFETCH(int, width);
    QFETCH(bool, swahili);
    HomeFixture f;
    // Written before MainLayout is built, so the layout reads the sidebar style from the start.
    QSettings().setValue("navigation_style", "sidebar");
    scriptedHome(f, scripted_session::owner());
    HomeWindow w(*f.container, new MainLayout(*f.container), width);
    // Set after construction, so processEvents lets the change reach the tiles before their labels
    // and widths are read.
    w.window->setLocale(swahili ? LocaleNotifier::swahili() : LocaleNotifier::english());
    QCoreApplication::processEvents();
    QCOMPARE(w.find<ActionTile>("quickAction_addProduct")->action().label,
             swahili ? QString("Ongeza Bidhaa") : QString("Add Product"));
    // A label fits when its advance in the labelSmall font is no wider than its tile.
    const QFontMetrics metrics(AppTypography::labelSmall().font());
    QList<QRect> tiles;
    for (const char* key : {"newSale", "addProduct", "newCustomer", "newExpense"}) {
      auto* tile = w.find<ActionTile>(QStringLiteral("quickAction_") + key);
      QVERIFY(tile);
      const QString label = tile->action().label;
      QVERIFY2(metrics.horizontalAdvance(label) <= tile->width(),
               qPrintable(label + " in " + QString::number(tile->width())));
      tiles << inWindow(tile);
    }
    // Each tile grows by 2 px on every side before the test. If tile i's right() is 100, it
    // becomes 102, so tile j must start at 103 or later: at least two clear pixels between them.
    for (int i = 0; i < tiles.size(); ++i)
      for (int j = i + 1; j < tiles.size(); ++j) QVERIFY(!tiles[i].adjusted(-2, -2, 2, 2).intersects(tiles[j]));
  }

  // Every Tab stop on the home tab looks different while it has the focus.
  void everyTabStopShowsTheFocus() {
    HomeFixture f;
    scriptedHome(f, scripted_session::owner());
    HomeWindow w(*f.container, new HomeTab(*f.container));
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QList<QWidget*> stops;
    QList<QImage> focused;
    // At most 40 presses. The loop stops when focus goes nowhere or comes back to a stop already
    // seen, which closes the Tab cycle. Stops outside the view are skipped but still count toward
    // the 40.
    for (int i = 0; i < 40; ++i) {
      // The first press goes to the window itself, since nothing has focus yet.
      QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : w.window.get();
      QTest::keyClick(from, Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      if (!now || stops.contains(now)) break;
      if (!w.view->isAncestorOf(now)) continue;
      stops << now;
      // Each stop is pictured while it holds the focus.
      focused << now->grab().toImage();
    }
    QVERIFY(stops.size() >= 6);
    for (int i = 0; i < stops.size(); ++i) {
      // Focusing the next stop, wrapping to the first, takes focus away from stop i. Its unfocused
      // picture must then differ from the focused one.
      stops[(i + 1) % stops.size()]->setFocus(Qt::TabFocusReason);
      QVERIFY2(differs(focused[i], stops[i]->grab().toImage()), qPrintable(stops[i]->objectName()));
    }
  }

  // A branch switch against the server: the chip shows the switch while it runs, and the home
  // then shows the new branch's figures, fetched with the new branch's token.
  void branchSwitchShowsTheNewBranchsFigures() {
    HomeFixture f(true);
    QSettings().setValue("navigation_style", "sidebar");
    f.signIn();
    // Figures for the first branch: one order, total 1,000.
    f.serve({orderJson("o-1", 1000, "2026-12-14T05:40:00Z")}, {}, {},
            QJsonObject{{"total_sales", 1000}, {"total_orders", 1}});
    f.server.onJson("GET", "/api/v1/notifications", 200, home_test::itemsOf({}));
    auto* layout = new MainLayout(*f.container);
    HomeWindow w(*f.container, layout, 1300);
    QTRY_COMPARE(w.stat("statTodaySales"), QString("TZS 1,000"));

    // Replaced replies: every load from now on returns the second branch's order and a total of
    // 2,000.
    f.serve({orderJson("o-2", 2000, "2026-12-14T06:40:00Z")}, {}, {},
            QJsonObject{{"total_sales", 2000}, {"total_orders", 1}});
    // The switch reply carries new tokens. Later requests must use access-b2, which is how a
    // reload for the new branch is told apart.
    f.server.onJson("POST", "/api/v1/auth/switch-branch", 200,
                    QJsonObject{{"access_token", "access-b2"},
                                {"refresh_token", "refresh-b2"},
                                {"branch", session_test::branchJson("b-2", "Mwenge")}});
    // A sync pull, if one is made during the switch, gets a reply.
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    auto* sidebar = layout->findChild<NavigationSidebar*>("navigationSidebar");
    auto* chip = sidebar->findChild<QWidget*>("branchChip");
    bool sawBusy = false;
    auto& auth = f.container->read(authProvider);
    // On each auth change while loading, the busy look is checked: chip disabled and spinner
    // visible. sawBusy stays true once seen. With chip as context, the connection ends if the chip
    // goes; ScopedConnection ends it at the end of the test.
    const ScopedConnection busyWatch(QObject::connect(&auth, &NotifierBase::changed, chip, [&] {
      if (auth.state().isLoading)
        sawBusy = sawBusy || (!chip->isEnabled() && chip->findChild<QWidget*>("branchSwitchSpinner")->isVisible());
    }));
    // The sidebar's branch menu names each branch action "branch:" plus the branch id.
    QAction* mwenge = sidebar->branchMenu()->findChild<QAction*>("branch:b-2");
    QVERIFY(mwenge);
    mwenge->trigger();
    // Retried because the new figures arrive only after the switch and the reload that follows it.
    QTRY_COMPARE(w.stat("statTodaySales"), QString("TZS 2,000"));
    QVERIFY(sawBusy);
    QVERIFY(chip->isEnabled());
    QCOMPARE(f.container->read(authProvider).state().activeBranch->id, QString("b-2"));
    const auto summaries = f.server.requestsTo("GET", "/api/v1/accounting/reports/sales-summary");
    // The latest sales-summary request carrying the new token shows the figures were fetched after
    // the tokens changed.
    QCOMPARE(summaries.back().header("Authorization"), QString("Bearer access-b2"));
    QVERIFY(w.find<RecentOrderRow>("recentOrder_o-2"));
    QVERIFY(!w.find<RecentOrderRow>("recentOrder_o-1"));
  }

  // The same switch made from the branch management page: the home shown beside it drops the
  // old branch's figures and shows the new branch's.
  void branchSwitchFromBranchManagementShowsTheNewBranchsFigures() {
    HomeFixture f(true);
    f.signIn();
    f.serve({orderJson("o-1", 1000, "2026-12-14T05:40:00Z")}, {}, {},
            QJsonObject{{"total_sales", 1000}, {"total_orders", 1}});
    f.server.onJson("GET", "/api/v1/notifications", 200, home_test::itemsOf({}));
    // The home and the branch screen get separate windows on one container, so a switch made on
    // one screen shows on the other.
    HomeWindow home(*f.container, new HomeTab(*f.container), 1300);
    QTRY_COMPARE(home.stat("statTodaySales"), QString("TZS 1,000"));

    f.serve({orderJson("o-2", 2000, "2026-12-14T06:40:00Z")}, {}, {},
            QJsonObject{{"total_sales", 2000}, {"total_orders", 1}});
    f.server.onJson("GET", "/api/v1/branches", 200,
                    home_test::itemsOf({session_test::branchJson("b-1", "Kariakoo"),
                                        session_test::branchJson("b-2", "Mwenge")}));
    f.server.onJson("POST", "/api/v1/auth/switch-branch", 200,
                    QJsonObject{{"access_token", "access-b2"},
                                {"refresh_token", "refresh-b2"},
                                {"branch", session_test::branchJson("b-2", "Mwenge")}});
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    HomeWindow branches(*f.container, new BranchManagementScreen(*f.container), 1300);
    QWidget* mwenge = nullptr;
    // The assignment sits inside the retry because the card appears only once the branch list has
    // been fetched.
    QTRY_VERIFY((mwenge = branches.find("branchCard_b-2")) != nullptr);
    auto* switchButton = mwenge->findChild<QPushButton*>("branchSwitchButton");
    QVERIFY(switchButton);
    switchButton->click();
    QTRY_COMPARE(f.container->read(authProvider).state().activeBranch->id, QString("b-2"));
    // Retried: the home reloads only after the active branch has changed.
    QTRY_COMPARE(home.stat("statTodaySales"), QString("TZS 2,000"));
    QVERIFY(home.find<RecentOrderRow>("recentOrder_o-2"));
    QVERIFY(!home.find<RecentOrderRow>("recentOrder_o-1"));
    const auto summaries = f.server.requestsTo("GET", "/api/v1/accounting/reports/sales-summary");
    QCOMPARE(summaries.back().header("Authorization"), QString("Bearer access-b2"));
  }

  // A staff member without "sales:view" in the main layout: home, expenses and more, and no
  // way from home into a sale.
  void staffWithoutSalesInTheMainLayout() {
    HomeFixture f;
    scriptedHome(f, scripted_session::signedIn("staff", {"expenses:view", "expenses:record"}));
    auto* layout = new MainLayout(*f.container);
    // 900 wide, with no sidebar setting written in this test.
    HomeWindow w(*f.container, layout, 900);
    QStringList names;
    for (MainTab tab : layout->tabs()) names << mainTabName(tab);
    QCOMPARE(names, QStringList({"home", "expenses", "more"}));
    // The stack holds exactly one page per tab, so no page exists for a tab the user lacks.
    QCOMPARE(layout->findChild<QStackedWidget*>("mainTabs")->count(), 3);
    QVERIFY(!w.find("quickAction_newSale"));
    QVERIFY(w.find("quickAction_newExpense"));
    // "See all" and the low-stock banner both stay hidden without access to their tabs.
    QVERIFY(!w.shows("seeAllOrdersButton"));
    QVERIFY(!w.shows("lowStockBanner"));
  }
};

ZORVEK_TEST(HomeTabTest);
#include "test_home_tab.moc"
