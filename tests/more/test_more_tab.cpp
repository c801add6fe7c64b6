/*
 * Drives the More tab in real windows: which menu rows show for each role and permission, rows
 * opening routed pages by mouse and keyboard, focus and wash after coming back, Tab order, one or
 * two columns by width, the profile card texts, the sync section fed by a real sync queue, the
 * Sync now button and the sign-out sheet. useBlankPages installs a router whose pages are empty
 * widgets; RoutedTab puts MoreTab itself at /home with real Page routes so focus can be checked;
 * TabWindow hosts a bare MoreTab. SignedInTab adds a real login and database so queue rows written
 * by jobs reach the tab's watchers.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "providers/navigation_provider.h"
#include "providers/sync_count_provider.h"
#include "router/navigator_stack.h"
#include "router/router_provider.h"
#include "screens/more/menu_group.h"
#include "screens/more/more_tab.h"
#include "screens/more/profile_card.h"
#include "screens/more/settings_rows.h"
#include "screens/more/sign_out_sheet.h"
#include "screens/more/sync_section.h"
#include "session/session_fixture.h"
#include "support/log_capture.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"
#include "widgets/page.h"

namespace {

// Every page the tab opens, as a blank, under a router without a redirect.
void useBlankPages(ProviderContainer& c) {
  // Each path becomes a route building a fresh empty QWidget, so navigation is checked by location
  // alone; /login and /sync-errors cover sign-out and the errors row.
  RouterConfig config;
  for (const char* path :
       {"/home", "/login", "/business/edit", "/customers", "/branches", "/staff", "/audit-logs", "/reports",
        "/invoices", "/tax-rates", "/change-password", "/help-support", "/profile/edit", "/sync-errors"})
    config.routes.push_back({path, [](const RouteState&) -> QWidget* { return new QWidget; }});
  config.initialLocation = QStringLiteral("/home");
  // The provider is overridden with this router before it is read, so the tab and the test read
  // the same instance, and start() brings it to /home.
  c.overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
  c.read(routerProvider).start();
}

// The tab as the router's "/home", its pages real pages with an app bar, in a window of its own.
struct RoutedTab {
  ScopedInstantMotion instant;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  AppRouter* router = nullptr;

  explicit RoutedTab(ProviderContainer& c) {
    RouterConfig config;
    // The builders capture the container by reference, so it must outlive the router; MoreTab is
    // built by the /home route itself.
    config.routes.push_back({"/home", [&c](const RouteState&) -> QWidget* { return new MoreTab(c); }});
    for (const char* path : {"/reports", "/invoices"}) {
      // name is the path without its slash ('/reports' gives 'reports'); the field is named from
      // it, and the test finds the page's back arrow as 'reportsBack'.
      const QString name = QString::fromLatin1(path).mid(1);
      config.routes.push_back({path, [&c, name](const RouteState&) -> QWidget* {
                                 auto* page = new Page(c, {.name = name});
                                 // An editable field gives the page a focus target other than its
                                 // back arrow.
                                 auto* field = new QLineEdit;
                                 field->setObjectName(name + "Field");
                                 page->body()->addWidget(field);
                                 return page;
                               }});
    }
    config.initialLocation = QStringLiteral("/home");
    c.overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    router = &c.read(routerProvider);
    router->start();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The router's navigator fills the window, so the tab and each pushed page show in it in turn.
    column->addWidget(router->navigator());
    window->resize(1300, 900);
    window->show();
    // An active window is needed for focus and keys to reach widgets; the wait also needs the
    // reports row laid out with a size before clicks and grabs.
    QApplication::setActiveWindow(window.get());
    waitUntil([this] { return QApplication::activeWindow() == window.get() && row("reportsRow") &&
                              !row("reportsRow")->size().isEmpty(); });
  }
  // Looks rows up by object name under the whole window, so it finds the current row even after
  // the tab rebuilds them; null when absent.
  MenuRow* row(const char* name) { return window->findChild<MenuRow*>(QLatin1String(name)); }
  template <class T = QWidget>
  T* find(const QString& name) {
    return window->findChild<T*>(name);
  }
};

// Whether the row paints a wash over its card: the colour at its left edge differs from a plain
// row's.
bool washed(MenuRow* row, MenuRow* plain) {
  // Samples 4 px in at mid-height, where the wash shows, and compares against a plain row's pixel
  // instead of a fixed colour.
  const QPoint at(4, row->height() / 2);
  return row->grab().toImage().pixelColor(at) != plain->grab().toImage().pixelColor(at);
}

// The tab alone in a window.
struct TabWindow {
  ScopedInstantMotion instant;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  MoreTab* tab;

  // The width decides the layout: layoutByWidth expects 900 to give one column and 1300 two.
  TabWindow(ProviderContainer& c, int width) {
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    tab = new MoreTab(c);
    column->addWidget(tab);
    window->resize(width, 900);
    window->show();
    // Clicks land only once the rows have their geometry.
    waitUntil([this] { return !find("signOutRow")->size().isEmpty() && !find("customersRow")->size().isEmpty(); });
  }
  template <class T = QWidget>
  T* find(const char* name) {
    return tab->findChild<T*>(QLatin1String(name));
  }
  // Visibility is taken relative to the window, so a row hidden inside the tab counts as not
  // shown; a missing widget also gives false.
  bool shows(const char* name) {
    QWidget* w = find(name);
    return w && w->isVisibleTo(window.get());
  }
  SyncSection* sync() { return find<SyncSection>("syncSection"); }
  // Searches the whole window; null while no sheet is open.
  SignOutSheet* sheet() { return window->findChild<SignOutSheet*>(); }
};

// A signed-in owner over a real database file, with the tab's pages as blanks.
struct SignedInTab : SessionFixture {
  std::unique_ptr<TabWindow> w;

  // Router first, then a real login for tenant t-1 and user u-1, then the tab; a failed login
  // throws, so no test runs against a signed-out tab.
  explicit SignedInTab(int width = 1300) {
    useBlankPages(*container);
    if (!login(session_test::Account{"t-1", "u-1"})) throw std::runtime_error("sign-in failed");
    w = std::make_unique<TabWindow>(*container, width);
  }
  // The tab window goes first, before the fixture base tears down the session and database the tab
  // reads.
  ~SignedInTab() { w.reset(); }

  // Queue rows in these statuses, as the watchers see a committed write.
  void addQueueRows(const QList<int>& statuses) {
    // Runs as a database job, inserting one row per status with a random operation id; markChanged
    // lets the watchers recount, and await blocks until the job is done.
    session_test::await(session_test::job(db(), [statuses](DbJobContext& c) {
      for (int status : statuses)
        c.db.exec(
            "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint,"
            " payload_json, status, created_at, next_retry_at) VALUES (lower(hex(randomblob(16))), 'b-1', 'customer',"
            " 'c-1', 'POST', '/sales/customers', '{}', " +
            std::to_string(status) + ", 1765700000, 1765700000)");
      c.markChanged("sync_queue");
    }));
  }
  void deleteQueueRows(int status) {
    session_test::await(session_test::job(db(), [status](DbJobContext& c) {
      // Removes every queue row with that status at once, then flags the table the same way.
      c.db.exec("DELETE FROM sync_queue WHERE status = " + std::to_string(status));
      c.markChanged("sync_queue");
    }));
  }
  QPushButton* syncNow() { return w->find<QPushButton>("syncNowButton"); }
};

}  // namespace

class MoreTabTest : public QObject {
  Q_OBJECT
 private slots:
  // The owner's rows need the role "owner" itself; "Reports" needs "reports:view".
  void rowsByRoleAndPermission_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("rows");
    // The settings rows follow every role's own rows. The owner gets all eight; super_admin loses
    // Branches, Staff Management and Audit Log; staff with only sales:view gets neither Reports
    // nor Invoices, and reports:view brings both.
    const QStringList settings{"Change Password", "Help & Support"};
    QTest::newRow("owner") << "owner" << QStringList{}
                           << QStringList{"Company Profile", "Customers", "Branches",    "Staff Management",
                                          "Audit Log",       "Reports",   "Invoices",        "Tax Settings"} +
                                  settings;
    QTest::newRow("super_admin") << "super_admin" << QStringList{}
                                 << QStringList{"Company Profile", "Customers", "Reports", "Invoices", "Tax Settings"} +
                                        settings;
    QTest::newRow("staff") << "staff" << QStringList{"sales:view"}
                           << QStringList{"Company Profile", "Customers", "Tax Settings"} + settings;
    QTest::newRow("staff with reports") << "staff" << QStringList{"reports:view"}
                                        << QStringList{"Company Profile", "Customers", "Reports", "Invoices",
                                                       "Tax Settings"} +
                                               settings;
  }
  void rowsByRoleAndPermission() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, rows);
    AppWorld world;
    // The role is published before the tab is built, so its first rows already follow it.
    installScriptedSession(*world.container).publish(scripted_session::signedIn(role, permissions));
    useBlankPages(*world.container);
    TabWindow w(*world.container, 1300);
    QCOMPARE(w.tab->rowTitles(), rows);
    // Only the owner has a branches row, so its subtitle is checked just for that role.
    QCOMPARE(w.find<MenuRow>("companyProfileRow")->subtitle(), std::optional<QString>("Duka la Mama Asha"));
    if (role == "owner") QCOMPARE(w.find<MenuRow>("branchesRow")->subtitle(), std::optional<QString>("Kariakoo"));
  }

  // Rows push their pages, by mouse and by keyboard; the back action returns to the tab.
  void rowsOpenTheirPages() {
    AppWorld world;
    installScriptedSession(*world.container).publish(scripted_session::owner());
    useBlankPages(*world.container);
    TabWindow w(*world.container, 1300);
    AppRouter& router = world.container->read(routerProvider);
    // A click pushes the row's route; QTRY waits because navigation lands after the event, and pop
    // returns to /home before the next row.
    QTest::mouseClick(w.find("reportsRow"), Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/reports"));
    router.pop();
    QTRY_COMPARE(router.location(), QString("/home"));
    QTest::mouseClick(w.find("invoicesRow"), Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/invoices"));
    router.pop();
    QTRY_COMPARE(router.location(), QString("/home"));
    auto* audit = w.find<MenuRow>("auditLogRow");
    audit->setFocus();
    // Return and, below, Space must open a row just as a click does.
    QTest::keyClick(audit, Qt::Key_Return);
    QTRY_COMPARE(router.location(), QString("/audit-logs"));
    router.pop();
    QTest::keyClick(w.find("changePasswordRow"), Qt::Key_Space);
    QTRY_COMPARE(router.location(), QString("/change-password"));
    router.pop();
    QTest::mouseClick(w.find("profileEditButton"), Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/profile/edit"));
  }

  // The invoices row is named in the language shown, and follows a change of it.
  void invoicesRowSpeaksTheLanguage() {
    AppWorld world;
    auto& session = installScriptedSession(*world.container);
    session.publish(scripted_session::owner());
    useBlankPages(*world.container);
    TabWindow w(*world.container, 1300);
    auto* invoices = w.find<MenuRow>("invoicesRow");
    QCOMPARE(invoices->title(), QString("Invoices"));
    // A locale set on the window must reach the row, changing both its title and its accessible
    // name.
    w.window->setLocale(QLocale(QLocale::Swahili, QLocale::Tanzania));
    QTRY_COMPARE(invoices->title(), QString("Ankara"));
    QCOMPARE(invoices->accessibleName(), QString("Ankara"));
    // The rows built again with the session are named in the language shown too.
    session.publish(scripted_session::owner());
    // Publishing again rebuilds the rows, so a new invoicesRow object replaces the old one and
    // must take the window's current locale when made.
    QTRY_VERIFY(w.find<MenuRow>("invoicesRow") && w.find<MenuRow>("invoicesRow") != invoices &&
                w.find<MenuRow>("invoicesRow")->isVisible());
    QCOMPARE(w.find<MenuRow>("invoicesRow")->title(), QString("Ankara"));
  }

  // A page opened from a row starts with the keyboard on the page, not with a focus ring on its
  // back arrow; Tab still reaches the arrow. Back on the tab, the row just left shows no wash
  // (while a row reached by Tab does).
  void openedPageAndReturnShowNoStrayFocus() {
    AppWorld world;
    installScriptedSession(*world.container).publish(scripted_session::owner());
    RoutedTab t(*world.container);
    MenuRow* reports = t.row("reportsRow");
    MenuRow* plain = t.row("customersRow");
    // TabFocusReason marks keyboard focus, which paints the wash; the customers row is the
    // unwashed reference.
    reports->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(reports->hasFocus());
    QVERIFY(washed(reports, plain));  // the keyboard's place shows

    QTest::keyClick(reports, Qt::Key_Return);
    QTRY_COMPARE(t.router->location(), QString("/reports"));
    auto* back = t.find<QToolButton>("reportsBack");
    QVERIFY(back && back->isVisible());
    // Lets posted focus events settle before checking that the back arrow didn't take focus.
    QCoreApplication::processEvents();
    QVERIFY(!back->hasFocus());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // Focus must be inside the navigator, showing the page took the keyboard; on failure the
    // focused widget's name is printed.
    QVERIFY2(focus == t.router->navigator() || t.router->navigator()->isAncestorOf(focus),
             qPrintable(focus->objectName()));
    bool reachedBack = false;
    // Six presses bound the search, so an unreachable arrow fails the test instead of looping.
    for (int press = 0; press < 6 && !reachedBack; ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reachedBack = back->hasFocus();
    }
    QVERIFY(reachedBack);

    // Escape on the back arrow pops the page.
    QTest::keyClick(back, Qt::Key_Escape);
    QTRY_COMPARE(t.router->location(), QString("/home"));
    QTRY_VERIFY(reports->isVisible());
    QTRY_VERIFY(reports->hasFocus());  // the keyboard goes on from the row it left
    // Focus is back on the row it left, yet without the wash the Tab focus gave it before.
    QVERIFY(!washed(reports, plain));

    // Opened and left by mouse the same: no ring on the arrow, no wash on the row after.
    QTest::mouseClick(t.row("invoicesRow"), Qt::LeftButton);
    QTRY_COMPARE(t.router->location(), QString("/invoices"));
    QCoreApplication::processEvents();
    auto* invoicesBack = t.find<QToolButton>("invoicesBack");
    QVERIFY(!invoicesBack->hasFocus());
    QTest::mouseClick(invoicesBack, Qt::LeftButton);
    QTRY_COMPARE(t.router->location(), QString("/home"));
    QTRY_VERIFY(t.row("invoicesRow")->isVisible());
    QVERIFY(!washed(t.row("invoicesRow"), plain));
  }

  // Tab goes through the tab as it is seen: the profile, the business and accounting rows, then
  // the settings, also after the session's rows are built again (they were made after the
  // settings and came last).
  void tabFollowsTheRowsAsSeen() {
    AppWorld world;
    auto& session = installScriptedSession(*world.container);
    session.publish(scripted_session::owner());
    RoutedTab t(*world.container);
    const QStringList expected{"companyProfileRow", "customersRow", "branchesRow", "staffRow", "auditLogRow",
                               "reportsRow",        "invoicesRow",  "taxSettingsRow", "languageToggleEn"};
    // Starts from the first row and collects names until it has as many as expected, so a wrong
    // order shows as a mismatched list, not a hang; the last stop is the English language toggle.
    const auto walk = [&] {
      t.row("companyProfileRow")->setFocus(Qt::TabFocusReason);
      QStringList seen{QApplication::focusWidget()->objectName()};
      while (seen.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
      }
      return seen;
    };
    QTRY_VERIFY(t.row("companyProfileRow") && t.row("companyProfileRow")->isVisible());
    QCOMPARE(walk(), expected);
    // Publishing again rebuilds the session's rows after the settings; the walk must still follow
    // the order on screen.
    session.publish(scripted_session::owner());
    QTRY_VERIFY(t.row("companyProfileRow") && t.row("companyProfileRow")->isVisible() &&
                t.row("taxSettingsRow")->isVisible());
    QCOMPARE(walk(), expected);
  }

  void layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("narrow") << 900 << false;
    QTest::newRow("desktop") << 1300 << true;
  }
  void layoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    AppWorld world;
    installScriptedSession(*world.container).publish(scripted_session::owner());
    useBlankPages(*world.container);
    TabWindow w(*world.container, width);
    QCOMPARE(w.tab->isTwoColumn(), twoColumns);
    QCOMPARE(w.shows("navigationStyleRow"), twoColumns);
    const QRect business = w.find("businessGroup")->geometry();
    const QPoint businessAt = w.find("businessGroup")->mapTo(w.tab, QPoint(0, 0));
    const QPoint settingsAt = w.find("settingsGroup")->mapTo(w.tab, QPoint(0, 0));
    // Positions are mapped into the tab. With two columns the settings group starts above the
    // business group's bottom and to its right; with one it starts below it.
    QCOMPARE(settingsAt.y() < businessAt.y() + business.height(), twoColumns);
    QCOMPARE(settingsAt.x() > businessAt.x(), twoColumns);
    if (!twoColumns) return;
    // The drop-down sets the style; the style set elsewhere shows in it.
    auto* choice = w.find<QComboBox>("navigationStyleChoice");
    choice->setFocus();
    // setCurrentIndex does not emit activated, so the user's choice is simulated by emitting it;
    // index 1 must select floatingDock.
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    QVERIFY(world.container->read(navigationStyleProvider).state() == NavigationStyle::floatingDock);
    // A style set through the provider must show in the drop-down as "Automatic".
    awaitTask(world.container->read(navigationStyleProvider).setStyle(NavigationStyle::automatic));
    QCOMPARE(choice->currentText(), QString("Automatic"));
  }

  // "-" leaves a field unset, while an empty e-mail is set but empty. Contact prefers e-mail,
  // falls back to phone, else is empty. The initial is the name's first letter upper-cased,
  // keeping a combining accent with it, and "U" for an empty name.
  void profileCard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");  // "-": absent
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("contact");
    QTest::newRow("e-mail first") << "asha Mushi"
                                  << "asha@duka.co.tz"
                                  << "+255700000001"
                                  << "A"
                                  << "asha@duka.co.tz";
    QTest::newRow("phone without e-mail") << "Juma"
                                          << "-"
                                          << "+255700000001"
                                          << "J"
                                          << "+255700000001";
    QTest::newRow("neither") << "Neema"
                             << ""
                             << "-"
                             << "N"
                             << "";
    QTest::newRow("combining accent") << QString::fromUtf8("e\u0301lise") << "-"
                                      << "-" << QString::fromUtf8("E\u0301") << "";
    QTest::newRow("empty name") << ""
                                << "-"
                                << "-"
                                << "U"
                                << "";
  }
  void profileCard() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, phone);
    QFETCH(QString, initial);
    QFETCH(QString, contact);
    AuthState session = scripted_session::signedIn("cashier");
    session.user->name = name;
    if (email != "-") session.user->email = email;
    if (phone != "-") session.user->phoneNumber = phone;
    ProfileCard card(nullptr);
    card.setSession(session);
    QCOMPARE(card.initial(), initial);
    QCOMPARE(card.name(), name);
    QCOMPARE(card.contact(), contact);
    QCOMPARE(card.role(), QString("cashier"));

    // A session with no user falls back to "U", "User" and the role "user".
    card.setSession(AuthState{});
    QCOMPARE(card.initial(), QString("U"));
    QCOMPARE(card.name(), QString("User"));
    QCOMPARE(card.role(), QString("user"));
  }

  // Pending counts statuses 0, 1 and 2; failed counts 3 and 5. The spinner turns while
  // anything is pending, with "Sync now" still enabled.
  void syncSectionFollowsTheQueue() {
    SignedInTab f;
    SyncSection* sync = f.w->sync();
    QTRY_COMPARE(sync->statusText(), QString("All changes synced"));
    QVERIFY(!sync->showsSpinner());
    QVERIFY(!f.w->shows("syncErrorsRow"));

    // Statuses 0 and 1 count as pending (2 items) and 3 and 5 as failed (badge 2); any failure
    // shows the errors row.
    f.addQueueRows({0, 1, 3, 5});
    QTRY_COMPARE(sync->statusText(), QString("2 items pending sync"));
    QTRY_COMPARE(sync->errorsBadge(), QString("2"));
    QVERIFY(f.w->shows("syncErrorsRow"));
    QVERIFY(sync->showsSpinner());
    QVERIFY(f.syncNow()->isEnabled());
    QCOMPARE(f.syncNow()->text(), QString("Sync now"));

    // Removing status 1 leaves one pending item with singular text; removing 0 clears pending
    // while the two failed rows keep the badge.
    f.deleteQueueRows(1);
    QTRY_COMPARE(sync->statusText(), QString("1 item pending sync"));
    f.deleteQueueRows(0);
    QTRY_COMPARE(sync->statusText(), QString("All changes synced"));
    QVERIFY(!sync->showsSpinner());
    QCOMPARE(sync->errorsBadge(), QString("2"));

    // The errors row opens the sync errors page.
    QTest::mouseClick(f.w->find("syncErrorsRow"), Qt::LeftButton);
    QTRY_COMPARE(f.container->read(routerProvider).location(), QString("/sync-errors"));
  }

  // Two quick presses start one forced pass; the button is back when the pass ends.
  void syncNowRunsOnePass() {
    SignedInTab f;
    f.addQueueRows({0});
    // A 503 reply held open keeps the first pass running, so the second click lands while syncing.
    FakeResponse busy = FakeResponse::json(503, QJsonObject{});
    busy.hang = true;  // the pass stays out until released
    f.server.onResponse("POST", "/api/v1/sales/customers", busy);
    // Captures the sync log category so the flushes can be counted.
    LogCapture log(QStringLiteral("ZorvekSync"));
    // The second click comes while the button is disabled; the log must show one request, one
    // forced flush and no "already in progress".
    QTest::mouseClick(f.syncNow(), Qt::LeftButton);
    QTest::mouseClick(f.syncNow(), Qt::LeftButton);
    QVERIFY(f.w->sync()->isSyncing());
    QCOMPARE(f.syncNow()->text(), QString::fromUtf8("Syncing\u2026"));
    QVERIFY(!f.syncNow()->isEnabled());
    // Exactly one POST reaches the server while the reply is held.
    QTRY_COMPARE(f.server.countOf("POST", "/api/v1/sales/customers"), 1);
    f.server.releaseHangs();
    QTRY_VERIFY(!f.w->sync()->isSyncing());
    QVERIFY(f.syncNow()->isEnabled());
    QCOMPARE(log.count("manual flush requested from More tab"), 1);
    QCOMPARE(log.count("flush start force=true"), 1);
    QCOMPARE(log.count("flush already in progress"), 0);
  }

  // Dismissing or cancelling the sheet leaves the session and the local data; "Sign Out"
  // ends the session, wipes the tables and goes to the sign-in.
  void signOut() {
    SignedInTab f;
    f.addQueueRows({0, 3});
    // Total row count before the sheet opens, to show that cancelling keeps local data.
    const qint64 rows = f.totalRows();
    AppRouter& router = f.container->read(routerProvider);
    OverlayHost* overlay = OverlayHost::of(f.w->window.get());

    QTest::mouseClick(f.w->find("signOutRow"), Qt::LeftButton);
    QTRY_VERIFY(f.w->sheet());
    QCOMPARE(f.w->sheet()->findChild<QLabel*>("signOutWarningText")->text(), SignOutSheet::warningText());
    QTest::mouseClick(f.w->sheet()->findChild<QPushButton*>("signOutCancel"), Qt::LeftButton);
    // Cancel closes the sheet, leaving no overlay open.
    QTRY_COMPARE(overlay->depth(), 0);

    // Return on the row opens the sheet too, and Escape on the top panel dismisses it.
    QTest::keyClick(f.w->find("signOutRow"), Qt::Key_Return);
    QTRY_COMPARE(overlay->depth(), 1);
    QTest::keyClick(overlay->topPanel(), Qt::Key_Escape);
    QTRY_COMPARE(overlay->depth(), 0);
    QCoreApplication::processEvents();
    QVERIFY(f.state().isAuthenticated);
    QCOMPARE(f.totalRows(), rows);
    QCOMPARE(router.location(), QString("/home"));

    QTest::mouseClick(f.w->find("signOutRow"), Qt::LeftButton);
    QTRY_VERIFY(f.w->sheet());
    // Confirm ends the session, empties the queue and routes to /login.
    QTest::mouseClick(f.w->sheet()->findChild<QPushButton*>("signOutConfirm"), Qt::LeftButton);
    QTRY_COMPARE(router.location(), QString("/login"));
    QVERIFY(!f.state().isAuthenticated);
    QCOMPARE(f.queueRows(), 0);
  }

  // A sign-out whose wipe fails still ends the session and goes to sign-in, and says so once, as
  // an error toast; the session keeps no text to show again.
  void failedSignOutStillLeavesAndSaysSo() {
    SignedInTab f;
    f.addQueueRows({0});
    // The trigger aborts every delete from sync_queue, so the wipe fails with that message.
    f.exec("CREATE TRIGGER refuse_wipe BEFORE DELETE ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    AppRouter& router = f.container->read(routerProvider);
    QTest::mouseClick(f.w->find("signOutRow"), Qt::LeftButton);
    QTRY_VERIFY(f.w->sheet());
    QTest::mouseClick(f.w->sheet()->findChild<QPushButton*>("signOutConfirm"), Qt::LeftButton);
    // Even so the router reaches /login and the session ends; the failure shows as an error toast
    // starting "Logout failed: ", and errorMessage stays empty, so nothing shows it again.
    QTRY_COMPARE(router.location(), QString("/login"));
    QTRY_VERIFY(AppToast::current());
    QVERIFY2(AppToast::current()->message().startsWith("Logout failed: "), qPrintable(AppToast::current()->message()));
    QVERIFY(AppToast::current()->isError());
    QVERIFY(!f.state().isAuthenticated);
    QVERIFY(!f.state().errorMessage);
    // Drops the trigger so later deletes on this database are not refused.
    f.exec("DROP TRIGGER refuse_wipe");
  }
};

// Registers the class with the suite's test registry; the moc include supplies its Q_OBJECT code.
ZORVEK_TEST(MoreTabTest);
#include "test_more_tab.moc"
