/*
 * Checks how the shell derives navigation from the session: which main tabs a role and permission
 * set yields, where the catalog tab sits, how the visible tab name follows the selected position,
 * and how the chosen navigation style is stored and restored. Data-driven slots pair a _data table
 * with a body that fetches its columns by name. The style tests rely on the stored value arriving
 * on a later event-loop turn, so they poll with QTRY_COMPARE. init clears QSettings before every
 * slot, so a style stored by one case cannot leak into the next.
 */
#include <QSettings>
#include <QTest>

#include "platform/provider_container.h"
#include "providers/navigation_provider.h"
#include "screens/shell/main_layout.h"
#include "support/await_task.h"
#include "support/scoped_connection.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"

namespace {

// Keeps the tabs' order, because the tables below compare tab lists as ordered string lists, and a
// name list prints a readable mismatch.
QStringList namesOf(const QList<MainTab>& tabs) {
  QStringList names;
  for (MainTab tab : tabs) names << mainTabName(tab);
  return names;
}

// Any non-empty role goes through signedIn with the row's permissions, so "owner" with an empty
// list still gets every tab in the table below.
AuthState sessionFor(const QString& role, const QStringList& permissions) {
  if (role.isEmpty()) return AuthState{};  // signed out: no user
  return scripted_session::signedIn(role, permissions);
}

}  // namespace

class NavigationStateTest : public QObject {
  Q_OBJECT

 private slots:
  // Removes the navigation_style key among everything else, which the "nothing stored" row of
  // storedStyleIsRestored and the fallback-to-sidebar start value both depend on.
  void init() { QSettings().clear(); }

  void tabSetFollowsPermissions_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("catalogIndex");

    // In this full set "inventory" sits at index 2, which is why the two full-access rows expect a
    // catalog index of 2.
    const QStringList all{"home", "sales", "inventory", "expenses", "more"};
    QTest::newRow("owner: every tab") << "owner" << QStringList{} << all << 2;
    QTest::newRow("super admin: every tab") << "super_admin" << QStringList{} << all << 2;
    QTest::newRow("staff, expenses only") << "staff" << QStringList{"expenses:view"}
                                          << QStringList{"home", "expenses", "more"} << 1;
    QTest::newRow("staff, sales only") << "staff" << QStringList{"sales:view"} << QStringList{"home", "sales", "more"}
                                       << 2;
    // The role here is "cashier", yet tabs come from the keys alone: inventory:view and
    // expenses:view each add their tab, while inventory:record adds none.
    QTest::newRow("staff, stock and expenses")
        << "cashier" << QStringList{"inventory:view", "expenses:view", "inventory:record"}
        << QStringList{"home", "inventory", "expenses", "more"} << 1;
    QTest::newRow("staff without permissions") << "staff" << QStringList{} << QStringList{"home", "more"} << 1;
    // Keys are matched case-sensitively, so "Sales:View" grants nothing and the set falls back to
    // home and more.
    QTest::newRow("a key differing in case counts for nothing")
        << "staff" << QStringList{"Sales:View"} << QStringList{"home", "more"} << 1;
    // An empty role goes through sessionFor to a default AuthState with no user.
    QTest::newRow("signed out") << "" << QStringList{} << QStringList{"home", "more"} << 1;
  }
  void tabSetFollowsPermissions() {
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, tabs);
    QFETCH(int, catalogIndex);
    const AuthState state = sessionFor(role, permissions);

    // The tab list must match in order, not only as a set.
    QCOMPARE(namesOf(mainTabsFor(state)), tabs);
    QCOMPARE(catalogTabIndex(state), catalogIndex);
    // The catalog index is the catalog tab's position whenever the user has that tab.
    if (const int at = tabs.indexOf("inventory"); at >= 0) QCOMPARE(at, catalogIndex);
  }

  // The visible tab's name follows both the session and the selected position, and clamps a
  // position beyond the set to its last tab (while the layout itself falls back to home).
  void visibleTabNameFollowsSessionAndSelection() {
    // A fresh container per test makes bottomNavIndexProvider start at 0, as the first check
    // asserts.
    ProviderContainer container;
    auto& session = installScriptedSession(container);
    session.publish(scripted_session::owner());
    auto& selected = container.read(bottomNavIndexProvider);
    QCOMPARE(selected.value(), 0);
    QCOMPARE(container.value(visibleTabNameProvider), QString("home"));

    // For the owner the catalog index is 2 (see the table above), so the visible tab becomes
    // "inventory".
    selected.setValue(catalogTabIndex(session.state()));
    QCOMPARE(container.value(visibleTabNameProvider), QString("inventory"));
    // Index 4 is the last of the owner's five tabs.
    selected.setValue(4);
    QCOMPARE(container.value(visibleTabNameProvider), QString("more"));

    AuthState fewer = scripted_session::signedIn("staff", {"expenses:view"});
    // Copying the id makes this publish a permission change for the same user rather than a new
    // sign-in.
    fewer.user->id = session.state().user->id;  // the same user with fewer rights
    session.publish(fewer);
    QCOMPARE(selected.value(), 4);  // a change of permissions leaves the position alone
    // The reduced set has three tabs (home, expenses, more), so position 4 lies past its end and
    // clamps to the last tab, "more".
    QCOMPARE(container.value(visibleTabNameProvider), QString("more"));
    selected.setValue(1);
    // In the reduced set position 1 is "expenses".
    QCOMPARE(container.value(visibleTabNameProvider), QString("expenses"));

    session.publish(AuthState{});  // signed out: the position is kept for the run
    QCOMPARE(selected.value(), 1);
    // Signed out, the set is home and more, so the kept position 1 now names "more".
    QCOMPARE(container.value(visibleTabNameProvider), QString("more"));
  }

  void roleLabel_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("label");
    // Rows trace the label rule: split at underscores, capitalise each part's first character,
    // keep the rest as is, join with single spaces; "_cashier__lead" splits into "", "cashier",
    // "", "lead", giving " Cashier  Lead".
    QTest::newRow("absent or empty") << "" << "User";
    QTest::newRow("owner") << "owner" << "Owner";
    QTest::newRow("super_admin") << "super_admin" << "Super Admin";
    QTest::newRow("capitals kept") << "BRANCH_manager" << "BRANCH Manager";
    QTest::newRow("rest of a part unchanged") << "stockKeeper" << "StockKeeper";
    QTest::newRow("empty parts stay empty") << "_cashier__lead" << " Cashier  Lead";
  }
  void roleLabel() {
    QFETCH(QString, role);
    QFETCH(QString, label);
    QCOMPARE(MainLayout::roleLabel(role), label);
  }

  void sidebarOrDock_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("sidebar");
    // Thresholds shown by the rows: the sidebar style needs a width of at least 1024, automatic
    // needs at least 1200, and the floating dock never gives a sidebar, even at 1600.
    QTest::newRow("900 sidebar: too narrow") << 900 << "sidebar" << false;
    QTest::newRow("1023 sidebar") << 1023 << "sidebar" << false;
    QTest::newRow("1024 sidebar") << 1024 << "sidebar" << true;
    QTest::newRow("1100 automatic") << 1100 << "automatic" << false;
    QTest::newRow("1199 automatic") << 1199 << "automatic" << false;
    QTest::newRow("1200 automatic") << 1200 << "automatic" << true;
    QTest::newRow("1300 automatic") << 1300 << "automatic" << true;
    QTest::newRow("1100 floating dock") << 1100 << "floatingDock" << false;
    QTest::newRow("1600 floating dock") << 1600 << "floatingDock" << false;
  }
  void sidebarOrDock() {
    QFETCH(int, width);
    QFETCH(QString, style);
    QFETCH(bool, sidebar);
    // The lookup is dereferenced unchecked, so every style name in the table must be a known one.
    QCOMPARE(usesSidebar(*navigationStyleFromName(style), width), sidebar);
  }

  // The stored style is read on a later turn of the event loop; anything it does not name
  // exactly gives the sidebar.
  void storedStyleIsRestored_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("style");
    QTest::newRow("nothing stored") << QVariant() << "NavigationStyle.sidebar";
    QTest::newRow("automatic") << QVariant("automatic") << "NavigationStyle.automatic";
    QTest::newRow("floatingDock") << QVariant("floatingDock") << "NavigationStyle.floatingDock";
    QTest::newRow("sidebar") << QVariant("sidebar") << "NavigationStyle.sidebar";
    // Only the bare names count; the "NavigationStyle.x" text that toString produces, another
    // letter case and unknown names all give the sidebar.
    QTest::newRow("text form is not a name") << QVariant("NavigationStyle.automatic") << "NavigationStyle.sidebar";
    QTest::newRow("other case") << QVariant("FloatingDock") << "NavigationStyle.sidebar";
    QTest::newRow("unknown") << QVariant("bottomBar") << "NavigationStyle.sidebar";
  }
  void storedStyleIsRestored() {
    QFETCH(QVariant, stored);
    QFETCH(QString, style);
    // An invalid QVariant marks the "nothing stored" row, which leaves the key absent rather than
    // writing an empty value.
    if (stored.isValid()) QSettings().setValue("navigation_style", stored);

    NavigationStyleNotifier notifier;
    QCOMPARE(toString(notifier.state()), QString("NavigationStyle.sidebar"));  // until the store answers
    // QTRY_COMPARE spins the event loop until the deferred read lands or its timeout passes.
    QTRY_COMPARE(toString(notifier.state()), style);
  }

  // A choice made before the stored value has been read wins over it, and is what the next
  // run restores.
  void choiceBeforeTheStoredValueWins() {
    // Stores a different style first, so a deferred read that overrode the in-flight choice would
    // show up as "automatic".
    QSettings().setValue("navigation_style", "automatic");
    {
      NavigationStyleNotifier notifier;
      // Exactly one change is expected: the setStyle call may emit, but the stored value arriving
      // later must not emit again.
      int changes = 0;
      const ScopedConnection changesWatch(
          QObject::connect(&notifier, &NotifierBase::changed, this, [&] { ++changes; }));
      awaitTask(notifier.setStyle(NavigationStyle::floatingDock));
      QCOMPARE(toString(notifier.state()), QString("NavigationStyle.floatingDock"));
      // The wait and the extra event processing give the deferred stored read its turn; the state
      // must still be floatingDock afterwards.
      QTest::qWait(20);
      QCoreApplication::processEvents();
      QCOMPARE(toString(notifier.state()), QString("NavigationStyle.floatingDock"));
      QCOMPARE(changes, 1);
      // setStyle wrote the bare name under the same key the restore reads.
      QCOMPARE(QSettings().value("navigation_style").toString(), QString("floatingDock"));
    }
    // A second notifier built after the first is destroyed stands for a later run reading what was
    // saved.
    NavigationStyleNotifier nextRun;
    QTRY_COMPARE(toString(nextRun.state()), QString("NavigationStyle.floatingDock"));
  }
};

ZORVEK_TEST(NavigationStateTest);
#include "test_navigation_state.moc"
