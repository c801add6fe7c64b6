#include <QAbstractButton>
#include <QApplication>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "providers/dashboard_provider.h"
#include "providers/notification_provider.h"
#include "providers/setup_checklist_provider.h"
#include "providers/tutorial_provider.h"
#include "app/app_routes.h"
#include "router/app_router.h"
#include "widgets/elided_label.h"
#include "screens/shell/floating_bottom_nav.h"
#include "screens/shell/main_layout.h"
#include "screens/shell/navigation_sidebar.h"
#include "services/connectivity_service.h"
#include "session/session_fixture.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/offline_indicator.h"

namespace {

// The main layout in a window of its own, over a scripted session, a fake connection monitor
// and the real database, preferences and HTTP client of the session fixture.
struct LayoutFixture {
  SessionFixture base;
  ScopedInstantMotion instant;
  std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
  ScriptedAuthNotifier* session = nullptr;
  std::unique_ptr<QWidget> window;
  MainLayout* layout = nullptr;

  explicit LayoutFixture(AuthState state, int width = 1300, const QString& style = "sidebar") {
    QSettings().setValue("navigation_style", style);
    base.container->overrideProvider(
        connectivityMonitorProvider,
        [m = monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return m; });
    // One how-to video for every tab, so the how-to button shows.
    base.server.onJson(
        "GET", "/api/v1/tutorial-videos", 200,
        QJsonArray{QJsonObject{{"title", "Getting started"}, {"video_url", "https://videos.zorvek.test/1"}}});
    session = &installScriptedSession(*base.container);
    session->publish(std::move(state));
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    layout = new MainLayout(*base.container);
    column->addWidget(layout);
    window->resize(width, 800);
    window->show();
    QTRY_COMPARE(toString(base.container->read(navigationStyleProvider).state()),
                 toString(*navigationStyleFromName(style)));
    QCoreApplication::processEvents();
  }
  ~LayoutFixture() {
    // The home tab's first loads end before the server and database go.
    waitUntil([this] {
      return !container().read(dashboardProvider).state().isLoading &&
             !container().read(notificationProvider).state().isLoading &&
             !container().read(setupChecklistProvider).state().isLoading;
    });
    window.reset();
  }

  ProviderContainer& container() { return *base.container; }
  int selected() { return container().read(bottomNavIndexProvider).value(); }
  QStackedWidget* stack() { return layout->findChild<QStackedWidget*>("mainTabs"); }
  NavigationSidebar* sidebar() { return layout->findChild<NavigationSidebar*>("navigationSidebar"); }
  FloatingBottomNav* dock() { return layout->findChild<FloatingBottomNav*>("floatingBottomNav"); }
  QString shownTab() { return stack()->currentWidget()->objectName(); }
  template <class T>
  T* find(const QString& name) {
    return layout->findChild<T*>(name);
  }
};

// The layout of a "/home" page, which may stand inside a wrapping view.
MainLayout* layoutIn(QWidget* page) {
  if (auto* layout = qobject_cast<MainLayout*>(page)) return layout;
  return page ? page->findChild<MainLayout*>() : nullptr;
}

QCoro::Task<StoredSession> signedInOwner() { co_return StoredSession{true, QStringLiteral("owner"), false}; }

}  // namespace

class MainLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { container_reset(); }

  // Every allowed tab is built on its first show and kept while tabs are switched (at start only
  // home is built); a shrinking tab set keeps the views of the tabs that remain and shows home
  // when the selected position is gone.
  void tabsFollowTheSessionAndStayBuilt() {
    LayoutFixture f(scripted_session::owner(), 1300, "sidebar");
    QCOMPARE(f.stack()->count(), 5);
    QCOMPARE(f.shownTab(), QString("homeTab"));
    QWidget* home = f.layout->tabView(MainTab::home);
    QVERIFY(home);
    for (MainTab tab : {MainTab::sales, MainTab::catalog, MainTab::expenses, MainTab::more})
      QVERIFY2(!f.layout->tabView(tab), qPrintable(mainTabName(tab)));

    QTest::mouseClick(f.find<QWidget>("sidebarItem2"), Qt::LeftButton);
    QCOMPARE(f.selected(), 2);
    QCOMPARE(f.shownTab(), QString("catalogTab"));
    QVERIFY(!f.layout->tabView(MainTab::sales));
    f.container().read(bottomNavIndexProvider).setValue(3);
    QWidget* expenses = f.layout->tabView(MainTab::expenses);
    QVERIFY(expenses);
    QCOMPARE(f.shownTab(), expenses->objectName());
    f.container().read(bottomNavIndexProvider).setValue(4);
    QCOMPARE(f.shownTab(), QString("moreTab"));
    QCOMPARE(f.layout->tabView(MainTab::home), home);

    // The same user with fewer rights: a change of permissions, not another account.
    AuthState fewer = scripted_session::signedIn("staff", {"expenses:view"});
    fewer.user->id = scripted_session::owner().user->id;
    f.session->publish(fewer);
    QCoreApplication::processEvents();
    QCOMPARE(f.stack()->count(), 3);
    QCOMPARE(f.layout->shownIndex(), 0);
    QCOMPARE(f.shownTab(), QString("homeTab"));
    QCOMPARE(f.selected(), 4);  // the layout does not write the position back
    QCOMPARE(f.layout->tabView(MainTab::home), home);
    QCOMPARE(f.layout->tabView(MainTab::expenses), expenses);
    QVERIFY(!f.layout->tabView(MainTab::sales));
    QCOMPARE(f.stack()->widget(1), expenses);

    // The destinations follow: three in the sidebar, the selected one is home.
    QVERIFY(f.find<QWidget>("sidebarItem2"));
    QTRY_VERIFY(!f.find<QWidget>("sidebarItem3"));
    QVERIFY(f.find<QAbstractButton>("sidebarItem0")->isChecked());
  }

  void destinationsSpeakTheLanguage() {
    LayoutFixture f(scripted_session::signedIn("staff", {"sales:view"}), 900, "automatic");
    QStringList labels;
    for (int i = 0; i < 3; ++i) labels << f.find<QAbstractButton>(QString("dockItem%1").arg(i))->text();
    QCOMPARE(labels, (QStringList{"Home", "Sales", "More"}));

    f.layout->setLocale(QLocale(QLocale::Swahili));
    QCoreApplication::processEvents();
    labels.clear();
    QTRY_VERIFY(f.find<QAbstractButton>("dockItem0") && f.find<QAbstractButton>("dockItem0")->text() == "Nyumbani");
    for (int i = 0; i < 3; ++i) labels << f.find<QAbstractButton>(QString("dockItem%1").arg(i))->text();
    QCOMPARE(labels, (QStringList{"Nyumbani", "Mauzo", "Zaidi"}));
  }

  // Sidebar or dock by window width and style, and where the dock and the offline pill sit.
  void navigationFormAndPlacement_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<int>("dockWidth");
    QTest::newRow("900 automatic: full-width dock") << 900 << "automatic" << false << 900 - 32;
    QTest::newRow("900 sidebar: still the dock") << 900 << "sidebar" << false << 900 - 32;
    QTest::newRow("1100 automatic: dock at most 580") << 1100 << "automatic" << false << 580;
    QTest::newRow("1100 floating dock") << 1100 << "floatingDock" << false << 580;
    QTest::newRow("1100 sidebar") << 1100 << "sidebar" << true << 0;
    QTest::newRow("1300 automatic") << 1300 << "automatic" << true << 0;
  }
  void navigationFormAndPlacement() {
    QFETCH(int, width);
    QFETCH(QString, style);
    QFETCH(bool, sidebar);
    QFETCH(int, dockWidth);
    LayoutFixture f(scripted_session::owner(), width, style);
    f.monitor->change({ConnectionKind::none});
    auto* pill = f.find<OfflineIndicator>("offlineIndicator");
    QTRY_VERIFY(pill->isShowingPill() && pill->isVisible());
    auto* howTo = f.find<QWidget>("tutorialFabButton");
    QTRY_VERIFY(howTo->isVisible());
    const QRect button(howTo->mapTo(f.layout, QPoint(0, 0)), howTo->size());

    QCOMPARE(f.layout->isShowingSidebar(), sidebar);
    QCOMPARE(f.sidebar()->isVisible(), sidebar);
    QCOMPARE(f.dock()->isVisible(), !sidebar);
    const int height = f.layout->height();
    if (sidebar) {
      QCOMPARE(f.stack()->geometry(), QRect(264, 0, width - 264, height));
      QCOMPARE(pill->geometry().left(), 264 + 24);
      QCOMPARE(pill->geometry().bottom() + 1, height - 24);
      QCOMPARE(button.right() + 1, width - 24);
      QCOMPARE(button.bottom() + 1, height - 24);
    } else {
      const QRect dock = f.dock()->geometry();
      QCOMPARE(dock.width(), dockWidth);
      QCOMPARE(dock.left(), (width - dockWidth) / 2);
      QCOMPARE(dock.bottom() + 1, height - 16);
      QCOMPARE(f.stack()->contentsRect().bottom() + 1, height - MainLayout::kDockClearance);
      // The how-to button just above the dock: at the right on a desktop-wide window, else at
      // the left, where the pill then stands beside it rather than under it.
      QCOMPARE(button.bottom() + 1, height - MainLayout::kDockClearance - 8);
      if (width >= 1024) {
        QCOMPARE(button.right() + 1, width - 24);
        QCOMPARE(pill->geometry().left(), 16);
        QCOMPARE(pill->geometry().bottom() + 1, height - MainLayout::kDockClearance - 8);
      } else {
        QCOMPARE(button.left(), 16);
        QCOMPARE(pill->geometry().left(), button.right() + 1 + 8);
        QVERIFY(qAbs(pill->geometry().center().y() - button.center().y()) <= 1);
        // Without the button the pill takes the corner.
        QTest::mouseClick(f.find<QWidget>("tutorialFabHide"), Qt::LeftButton);
        QTRY_VERIFY(!howTo->isVisible());
        QCOMPARE(pill->geometry().left(), 16);
        QCOMPARE(pill->geometry().bottom() + 1, height - MainLayout::kDockClearance - 8);
      }
    }

    // The style can change while the layout is shown.
    awaitTask(f.container().read(navigationStyleProvider).setStyle(NavigationStyle::floatingDock));
    QVERIFY(!f.layout->isShowingSidebar());
    QVERIFY(f.dock()->isVisible());
  }

  void dockSelectsTabs() {
    LayoutFixture f(scripted_session::owner(), 900, "automatic");
    QTest::mouseClick(f.find<QWidget>("dockItem3"), Qt::LeftButton);
    QCOMPARE(f.selected(), 3);
    QCOMPARE(f.shownTab(), QString("expensesTab"));
    QVERIFY(f.find<QAbstractButton>("dockItem3")->isChecked());
    QVERIFY(!f.find<QAbstractButton>("dockItem0")->isChecked());
    QCOMPARE(f.find<QWidget>("dockItem3")->focusPolicy(), Qt::NoFocus);
  }

  // Tab goes as the screen reads after sign-in: the sidebar top to bottom (the branch chip, then
  // the destinations right under it), then the tab in view, then what floats over it (the how-to
  // button); and so again once another tab has been built.
  void tabFollowsTheScreen() {
    LayoutFixture f(scripted_session::owner(), 1300, "sidebar");
    f.window->activateWindow();
    auto check = [&f](const char* when) {
      QWidget* first = nullptr;
      for (QWidget* stop : f.sidebar()->findChildren<QWidget*>())
        if (stop->isVisibleTo(f.window.get()) && stop->isEnabled() && (stop->focusPolicy() & Qt::TabFocus) &&
            (!first || stop->mapTo(f.window.get(), QPoint()).y() < first->mapTo(f.window.get(), QPoint()).y()))
          first = stop;
      if (!first) return QStringLiteral("%1: no stop in the sidebar").arg(when);
      first->setFocus(Qt::TabFocusReason);
      QStringList walk;
      int group = 0, top = -1;
      QWidget* at = first;
      for (int press = 0; press < 200; ++press) {
        const int y = at->mapTo(f.window.get(), QPoint()).y();
        const int now = f.sidebar()->isAncestorOf(at) ? 0 : f.stack()->isAncestorOf(at) ? 1 : 2;
        walk << QStringLiteral("%1@%2").arg(at->objectName()).arg(y);
        if (now < group || (now == 0 && y < top))
          return QStringLiteral("%1: out of place: %2").arg(when, walk.join(QStringLiteral(" -> ")));
        group = now;
        if (now == 0) top = y;
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || at == first) break;
      }
      // Every destination but the one shown is a stop, right under the chip.
      for (int i = 1; i < 5; ++i)
        if (!walk.join(' ').contains(QStringLiteral("sidebarItem%1@").arg(i)))
          return QStringLiteral("%1: sidebarItem%2 missing: %3").arg(when).arg(i).arg(walk.join(QStringLiteral(" -> ")));
      return QString();
    };
    QString problem = check("home");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    f.container().read(bottomNavIndexProvider).setValue(2);
    QCoreApplication::processEvents();
    f.container().read(bottomNavIndexProvider).setValue(0);
    QCoreApplication::processEvents();
    problem = check("home after the catalog was built");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // What a screen reader does with a destination: its press action switches the tab, and
  // pressing the selected one leaves it selected.
  // A screen reader hears the destinations as page tabs ("Sales, page tab", not "check box"),
  // the shown one selected, whichever way the layout draws them.
  void destinationsAreTabsToAssistiveTools_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("sidebar") << "sidebar" << "sidebarItem";
    QTest::newRow("dock") << "floatingDock" << "dockItem";
  }
  void destinationsAreTabsToAssistiveTools() {
    QFETCH(QString, style);
    QFETCH(QString, prefix);
    LayoutFixture f(scripted_session::owner(), 1300, style);
    for (int i = 0; i < 4; ++i) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(f.find<QWidget>(prefix + QString::number(i)));
      QVERIFY(a11y);
      QCOMPARE(a11y->role(), QAccessible::PageTab);
      QVERIFY(!a11y->state().checkable);
      QCOMPARE(bool(a11y->state().selected), i == 0);
      QVERIFY(!a11y->text(QAccessible::Name).isEmpty());
    }
    f.container().read(bottomNavIndexProvider).setValue(2);
    QTRY_VERIFY(QAccessible::queryAccessibleInterface(f.find<QWidget>(prefix + "2"))->state().selected);
    QVERIFY(!QAccessible::queryAccessibleInterface(f.find<QWidget>(prefix + "0"))->state().selected);
  }

  void assistiveActionsSelectTabs_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("action");
    QTest::newRow("sidebar press") << "sidebar"
                                   << "sidebarItem3" << QAccessibleActionInterface::pressAction();
    QTest::newRow("dock press") << "floatingDock"
                                << "dockItem3" << QAccessibleActionInterface::pressAction();
  }
  void assistiveActionsSelectTabs() {
    QFETCH(QString, style);
    QFETCH(QString, item);
    QFETCH(QString, action);
    LayoutFixture f(scripted_session::owner(), 1300, style);
    const auto doAction = [&](const QString& name) {
      QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(f.find<QWidget>(name));
      QVERIFY(a11y && a11y->actionInterface());
      QVERIFY(a11y->actionInterface()->actionNames().contains(action));
      a11y->actionInterface()->doAction(action);
    };
    doAction(item);
    QTRY_COMPARE(f.selected(), 3);
    QCOMPARE(f.shownTab(), QString("expensesTab"));
    QVERIFY(f.find<QAbstractButton>(item)->isChecked());
    QVERIFY(!f.find<QAbstractButton>(item.chopped(1) + "0")->isChecked());

    doAction(item);  // the selected one again
    QCoreApplication::processEvents();
    QCOMPARE(f.selected(), 3);
    QVERIFY(f.find<QAbstractButton>(item)->isChecked());
  }

  // Branch entries carry their whole name for assistive tools (an "&" read as written); only
  // the drawn text is cut, and the menu stays narrow.
  void branchMenuEntriesAreNamedInFull() {
    AuthState state = scripted_session::owner();
    const QString longName = "Duka la Vifaa & Mahitaji ya Nyumbani la Mama Asha na Wanawe, Kariakoo Kuu";
    state.branches[1].name = longName;
    LayoutFixture f(state);
    QMenu* menu = f.sidebar()->branchMenu();
    QVERIFY(menu);
    menu->popup(f.layout->mapToGlobal(QPoint(0, 0)));
    QTRY_VERIFY(menu->isVisible());
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(a11y);
    QStringList names;
    for (int i = 0; i < a11y->childCount(); ++i) names << a11y->child(i)->text(QAccessible::Name);
    QCOMPARE(names, QStringList({"Kariakoo · KAR", longName + " · MWE"}));
    QVERIFY(menu->width() <= 400);
    menu->hide();
  }

  void workspaceBlock_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("business");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("menu");  // entries, "*" marks the disabled active one
    QTest::newRow("owner, two branches") << "owner"
                                         << "Duka la Mama Asha"
                                         << "Kariakoo · KAR" << QStringList{"*Kariakoo · KAR", "Mwenge · MWE"};
    QTest::newRow("owner, one active branch") << "owner-one-active"
                                              << "Duka la Mama Asha"
                                              << "Kariakoo · KAR" << QStringList{};
    QTest::newRow("owner without active branch") << "owner-no-branch"
                                                 << "Duka la Mama Asha"
                                                 << "No active branch" << QStringList{"Kariakoo · KAR", "Mwenge · MWE"};
    QTest::newRow("staff: never switches") << "staff"
                                           << "Duka la Mama Asha"
                                           << "Kariakoo · KAR" << QStringList{};
    QTest::newRow("no tenant") << "no-tenant"
                               << "Zorvek Business"
                               << "Kariakoo · KAR" << QStringList{"*Kariakoo · KAR", "Mwenge · MWE"};
  }
  void workspaceBlock() {
    QFETCH(QString, kind);
    QFETCH(QString, business);
    QFETCH(QString, chip);
    QFETCH(QStringList, menu);
    AuthState state = kind == "staff" ? scripted_session::signedIn("staff", {"sales:view", "inventory:view"})
                                      : scripted_session::owner();
    if (kind == "owner-one-active") state.branches[1].status = "inactive";
    if (kind == "owner-no-branch") state.activeBranch.reset();
    if (kind == "no-tenant") state.tenant.reset();
    LayoutFixture f(state, 1300, "automatic");

    QCOMPARE(f.find<ElidedLabel>("sidebarBusinessName")->fullText(), business);
    QCOMPARE(f.find<QAbstractButton>("branchChip")->text(), chip);
    QCOMPARE(f.sidebar()->offersBranchSwitch(), !menu.isEmpty());
    QStringList entries;
    if (QMenu* m = f.sidebar()->branchMenu()) {
      for (QAction* a : m->actions()) entries << (a->isEnabled() ? "" : "*") + a->text();
    }
    QCOMPARE(entries, menu);
    QCOMPARE(f.find<ElidedLabel>("sidebarUserLabel")->fullText(), QString("Asha Mushi"));
    QCOMPARE(f.find<ElidedLabel>("sidebarRoleLabel")->fullText(),
             kind == "staff" ? QString("Staff") : QString("Owner"));
  }

  // The sidebar names the user; the id stands in only for a session without a name.
  void userLabel_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::newRow("named") << "named" << "Asha Mushi";
    QTest::newRow("no name") << "no name" << "asha@duka.co.tz";
    QTest::newRow("blank name") << "blank name" << "asha@duka.co.tz";
    QTest::newRow("no user") << "no user" << "—";
  }
  void userLabel() {
    QFETCH(QString, kind);
    QFETCH(QString, label);
    AuthState state = scripted_session::owner();
    if (kind == "no name") state.user->name.clear();
    if (kind == "blank name") state.user->name = "  ";
    if (kind == "no user") state.user.reset();
    QCOMPARE(MainLayout::userLabel(state), label);
  }

  // The selected tab, the navigation style and the how-to button's choice belong to the account
  // that made them. Signed out and in again, the same account keeps them for the run; another
  // user, or the same user in another business, lands on home with the button and the sidebar
  // (the sign-out took the stored choices with the other preferences).
  void anotherAccountStartsAfresh_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("afresh");
    QTest::newRow("same account again") << "same" << false;
    QTest::newRow("another user") << "user" << true;
    QTest::newRow("another business") << "business" << true;
  }
  void anotherAccountStartsAfresh() {
    QFETCH(QString, next);
    QFETCH(bool, afresh);
    LayoutFixture f(scripted_session::owner(), 1300, "sidebar");
    auto& style = f.container().read(navigationStyleProvider);
    auto& howTo = f.container().read(tutorialButtonVisibleProvider);
    f.container().read(bottomNavIndexProvider).setValue(4);
    awaitTask(style.setStyle(NavigationStyle::floatingDock));
    awaitTask(howTo.hide());
    QCOMPARE(f.shownTab(), QString("moreTab"));

    f.session->publish(AuthState{});
    QSettings().clear();  // as the sign-out leaves the preferences
    AuthState account = scripted_session::owner();
    if (next == "user") {
      account.user->id = "neema@duka.co.tz";
      account.user->name = "Neema Kweka";
    }
    if (next == "business") {
      account.tenant->id = "t-2";
      account.user->tenantId = "t-2";
    }
    f.session->publish(account);
    QCoreApplication::processEvents();

    QCOMPARE(f.selected(), afresh ? 0 : 4);
    QCOMPARE(f.shownTab(), afresh ? QString("homeTab") : QString("moreTab"));
    QCOMPARE(toString(style.state()), afresh ? QString("NavigationStyle.sidebar") : QString("NavigationStyle.floatingDock"));
    QCOMPARE(howTo.state(), afresh);
    QCOMPARE(f.sidebar()->isVisible(), afresh);
  }

  void longBusinessNameIsCutWithTooltip() {
    AuthState state = scripted_session::owner();
    state.tenant->name = "Duka la Vifaa vya Ujenzi na Mahitaji ya Nyumbani la Mama Asha na Wanawe";
    LayoutFixture f(state);
    auto* name = f.find<ElidedLabel>("sidebarBusinessName");
    QVERIFY(name->text().endsWith(QChar(0x2026)));
    QCOMPARE(name->toolTip(), state.tenant->name);
  }

  // A switch the session refuses leaves the branch and shows the refusal's text once as an
  // error toast; the session keeps no text.
  void refusedBranchSwitchShowsTheSessionText() {
    LayoutFixture f(scripted_session::owner());
    f.base.queueRow(0);
    QAction* mwenge = f.sidebar()->branchMenu()->findChild<QAction*>("branch:b-2");
    QVERIFY(mwenge);
    mwenge->trigger();
    QTRY_VERIFY(AppToast::current());
    QCOMPARE(AppToast::current()->message(), AuthNotifier::unresolvedChangesText());
    QVERIFY(AppToast::current()->isError());
    QVERIFY(!f.session->state().errorMessage);
    QCOMPARE(f.session->state().activeBranch->id, QString("b-1"));
    // The switch reached no session endpoint (the home tab's own loads are its business).
    for (const auto& request : f.base.server.requests())
      QVERIFY2(!request.path.startsWith("/api/v1/auth/"), qPrintable(request.path));
  }

  // "/home" through the real route table shows the layout; coming back to it later in the run
  // shows the tab selected before, since the selection outlives the page.
  void homeRouteShowsTheLayoutWithTheKeptSelection() {
    ScopedInstantMotion instant;
    ProviderContainer container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    container.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    installScriptedSession(container).publish(scripted_session::owner());
    AppRouter router(AppRoutes::routerConfig(container, [] { return signedInOwner(); }));

    QVERIFY(awaitTask(router.go("/home")));
    auto* first = layoutIn(router.navigator()->top()->page);
    QVERIFY(first);
    container.read(bottomNavIndexProvider).setValue(2);
    QCOMPARE(first->shownIndex(), 2);

    QVERIFY(awaitTask(router.go("/sales/new")));
    QVERIFY(awaitTask(router.go("/home")));
    auto* again = layoutIn(router.navigator()->top()->page);
    QVERIFY(again);
    QCOMPARE(again->shownIndex(), 2);
    QCOMPARE(again->tabView(MainTab::catalog), again->findChild<QStackedWidget*>("mainTabs")->currentWidget());
  }

 private:
  void container_reset() {
    if (AppToast* toast = AppToast::current()) toast->dismiss();
  }
};

ZORVEK_TEST(MainLayoutTest);
#include "test_main_layout.moc"
