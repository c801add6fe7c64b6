/*
 * Drives the staff screens against a fake server: the list with its cache, menus and focus ring,
 * the invite form with its one-time credentials sheet, and the permissions editor. StaffWorld
 * extends ScreenWorld with a signed-in owner session and helpers that script the users route, open
 * screens through a router, and find widgets by object name. Loading, requests and sheets finish
 * on later event-loop turns, so most checks poll with waitUntil. Several tests cover the temporary
 * password: an answer lost and retried under one idempotency key, a page closed before the answer,
 * and log output that must not contain it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <atomic>

#include "repositories/staff_repository.h"
#include "router/routes.h"
#include "screens/staff/edit_staff_permissions_screen.h"
#include "screens/staff/staff_card_delegate.h"
#include "screens/staff/invite_staff_screen.h"
#include "screens/staff/staff_list_model.h"
#include "screens/staff/staff_list_screen.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/action_menu.h"
#include "widgets/enter_presses_buttons.h"

namespace {

// The collection route: the list's GET and the invitation's POST both use it, and per-member
// routes append the id.
const QString kUsers = QStringLiteral("/api/v1/users");

// Defaults to an active staff member with no permissions; any key in extra replaces its default,
// as with is_active false for the revoked member.
QJsonObject userJson(const QString& id, const QString& name, const QJsonObject& extra = {}) {
  QJsonObject u{{"id", id},          {"name", name},          {"role", "staff"},
                {"is_active", true}, {"permissions", QJsonArray{}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) u[it.key()] = it.value();
  return u;
}

// The owner, an active member with two keys, and a revoked one.
QJsonArray team() {
  return QJsonArray{
      userJson("u-owner", "Asha", {{"role", "owner"}, {"email", "asha@duka.co.tz"}}),
      userJson("u-juma", "Juma", {{"staff_id", "STF-7K3M9Q"}, {"permissions", QJsonArray{"sales:view", "reports:view"}}}),
      userJson("u-old", "Rehema", {{"is_active", false}, {"phone_number", "255712345678"}}),
  };
}

// Parses with StaffUser::fromJson, the same path the server's answers take, so the cache holds
// what a fetch would give.
QList<StaffUser> members(const QJsonArray& users) {
  QList<StaffUser> list;
  for (const auto& u : users) list << StaffUser::fromJson(u.toObject());
  return list;
}

// Three passes let work queued by handlers in one pass run in the next; it is a fixed count, not a
// wait on a condition.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

struct StaffWorld : ScreenWorld {
  // Initialised before the constructor body runs, so the owner session is published before any
  // screen opens.
  ScriptedAuthNotifier& session = installScriptedSession(*container);
  StaffWorld() { session.publish(scripted_session::owner()); }

  // Replaces the GET handler, so serving after serveDown turns a failing server into a working
  // one.
  void serve(const QJsonArray& users) { server.onJson("GET", kUsers, 200, users); }
  void serveDown() { server.onJson("GET", kUsers, 503, QJsonObject{{"detail", "Service unavailable"}}); }
  void cache(const QJsonArray& users) {
    awaitTask(container->read(staffRepositoryProvider).upsertFromApi(lastingSession(), members(users)));
  }

  // The list opens wide (1300) by default; tests pass 800 for a narrow window, and the invite
  // route sits in the table so the list can navigate to it.
  StaffListScreen* openList(int width = 1300) {
    showRouter({{"/staff", [this](const RouteState&) -> QWidget* { return new StaffListScreen(*container); }},
                {"/staff/invite", [this](const RouteState&) -> QWidget* { return new InviteStaffScreen(*container); }}},
               width);
    return push<StaffListScreen>(Routes::staff());
  }
  InviteStaffScreen* openInvite(bool swahili = false) {
    showRouter({{"/staff/invite", [this](const RouteState&) -> QWidget* { return new InviteStaffScreen(*container); }}},
               800, swahili);
    return push<InviteStaffScreen>(Routes::staffInvite());
  }
  QString page() const {
    auto* states = find<QStackedWidget>("staffStates");
    // Maps the stack's index 0 to 3 onto page names; a missing stack or an index outside that
    // range gives an empty string through QStringList::value.
    return states ? QStringList{"loading", "error", "empty", "list"}.value(states->currentIndex()) : QString();
  }
  QStringList shownNames() const {
    QStringList names;
    auto* view = find<QListView>("staffListView");
    // The null check sits in the loop condition, so a missing view yields an empty list.
    for (int r = 0; view && r < view->model()->rowCount(); ++r) names << view->model()->index(r, 0).data().toString();
    return names;
  }
  // Opens the menu of `row` by keyboard; the menu, or null when the row has none.
  QMenu* menuOf(StaffListScreen* list, int row) {
    auto* view = find<QListView>("staffListView");
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    // The menu key opens the current row's menu; openedMenu is null when that row has none.
    QTest::keyClick(view, Qt::Key_Menu);
    return list->openedMenu();
  }
  QStringList entries(QMenu* menu) const {
    QStringList texts;
    // The " (off)" suffix folds an entry's enabled state into its text, so one list comparison
    // checks both.
    for (QAction* a : menu->actions()) texts << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return texts;
  }
  QJsonObject lastBody(const QString& method, const QString& path) const {
    const auto sent = server.requestsTo(method, path);
    // Gives an empty object when no such request was sent.
    return sent.empty() ? QJsonObject() : sent.back().json().toObject();
  }
  void fillName(const QString& name) {
    auto* field = find<QLineEdit>("inviteStaffNameField");
    // Cleared first because keyClicks appends to the existing text.
    field->clear();
    QTest::keyClicks(field, name);
  }
  // Permission check boxes are named "permission:" followed by the key.
  void tick(const QString& key, bool on) { find<QCheckBox>(QStringLiteral("permission:") + key)->setChecked(on); }

  // A server that makes a member, with a staff ID and a temporary password of its own, for every
  // invitation it handles (a de-duplicated one is answered again without a new member).
  void makeMembers(std::atomic<int>* made) {
    // The counter is increased before use, so the first member gets suffix 1: staff ID
    // "STF-ABC231" and password "Tmp-9xQ4rT2z-1", as the lost-answer test asserts; the count also
    // says how many members the server really made.
    server.on("POST", kUsers, [made](const RecordedRequest& r) {
      const QString n = QString::number(++*made);
      return FakeResponse::json(201, userJson(QStringLiteral("u-new-") + n, r.json().toObject().value("name").toString(),
                                              {{"staff_id", QStringLiteral("STF-ABC23") + n},
                                               {"temporary_password", QStringLiteral("Tmp-9xQ4rT2z-") + n}}));
    });
  }
  // Presses "Create Staff" with the answer lost after the server acted, then again with it
  // answered, and waits for the credentials sheet.
  bool inviteTwiceOverALostAnswer(const QString& name) {
    // Dedup lets a repeated idempotency key get the stored answer; losing answers makes the client
    // see a failure even though the handler ran.
    server.setIdempotencyDedup(true);
    server.setLoseAnswersTo("POST", kUsers, true);
    fillName(name);
    QTest::mouseClick(find<QPushButton>("inviteStaffSubmit"), Qt::LeftButton);
    // One toast means the failure was reported, and an enabled button means the form is ready to
    // be pressed again.
    if (!waitUntil([this] { return toasts.count() == 1 && find<QPushButton>("inviteStaffSubmit")->isEnabled(); }))
      return false;
    server.setLoseAnswersTo("POST", kUsers, false);
    QTest::mouseClick(find<QPushButton>("inviteStaffSubmit"), Qt::LeftButton);
    return waitUntil([this] { return find("staffCredentialsSheet") != nullptr; });
  }
  // Opens the permissions editor of the list's `row` once the server's keys are in.
  EditStaffPermissionsScreen* openEditor(StaffListScreen* list, int row) {
    // Waits for the first GET so the editor gets the server's keys rather than the cache alone.
    if (!waitUntil([&] { return page() == "list" && server.countOf("GET", kUsers) == 1; })) return nullptr;
    // entries appends " (off)" while the item is disabled, so the plain text matching means
    // editing is enabled.
    if (!waitUntil([&] { return entries(menuOf(list, row)).first() == "Edit permissions"; })) return nullptr;
    // The menu is opened again rather than reusing the one read inside the wait.
    menuOf(list, row)->actions().first()->trigger();
    waitUntil([this] { return find<EditStaffPermissionsScreen>("staffPermissionsScreen") != nullptr; });
    return find<EditStaffPermissionsScreen>("staffPermissionsScreen");
  }
};

// Debug messages of every category but Qt's own are written while it lives.
struct AllDebugMessages {
  // The later rule overrides the earlier for Qt's own categories, so only application categories
  // log debug messages.
  AllDebugMessages() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false")); }
  // An empty rule set drops these overrides when the guard goes away.
  ~AllDebugMessages() { QLoggingCategory::setFilterRules(QString()); }
};

// The staff list, the invitation with its one-time credentials, and the permissions editor.
class StaffScreensTest : public QObject {
  Q_OBJECT

 private slots:
  // The cache shows at once; a server that is down is silent while members show, and shown with
  // "Retry" when there is none.
  void offline_data() {
    QTest::addColumn<bool>("cached");
    QTest::newRow("with a cache") << true;
    QTest::newRow("empty cache") << false;
  }
  void offline() {
    QFETCH(bool, cached);
    StaffWorld w;
    if (cached) w.cache(team());
    w.serveDown();
    w.openList();
    // Waits for the request and for loading to end, whichever page follows.
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kUsers) == 1 && w.page() != "loading"; }));
    settle();
    // Both rows expect zero toasts: a failed load never raises one.
    QCOMPARE(w.toasts.count(), 0);
    if (cached) {
      QCOMPARE(w.page(), QStringLiteral("list"));
      QCOMPARE(w.shownNames(), (QStringList{"Asha", "Juma", "Rehema"}));
      return;
    }
    QCOMPARE(w.page(), QStringLiteral("error"));
    // The error label shows the server's detail field.
    QCOMPARE(w.find<QLabel>("staffError")->text(), QStringLiteral("Service unavailable"));
    QVERIFY(w.shows("staffRetry"));
    // Replacing the 503 handler before pressing Retry makes the second load succeed.
    w.serve(team());
    QTest::mouseClick(w.find<QPushButton>("staffRetry"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.page() == "list"; }));
    QCOMPARE(w.shownNames(), (QStringList{"Asha", "Juma", "Rehema"}));
  }

  void cardLines_data() {
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("line");
    // Email wins over phone, an em dash stands for neither, and a staff ID alone gives an empty
    // line.
    QTest::newRow("e-mail over phone") << QJsonObject{{"email", "j@d.tz"}, {"phone_number", "2557"}} << "j@d.tz";
    QTest::newRow("phone alone") << QJsonObject{{"phone_number", "2557"}} << "2557";
    QTest::newRow("nothing") << QJsonObject{} << "—";
    QTest::newRow("staff ID alone") << QJsonObject{{"staff_id", "STF-7K3M9Q"}} << "";
  }
  void cardLines() {
    QFETCH(QJsonObject, extra);
    QFETCH(QString, line);
    QCOMPARE(StaffListModel::contactLine(StaffUser::fromJson(userJson("u", "Juma", extra))), line);
  }

  void avatar_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("plain") << "juma" << "J";
    QTest::newRow("empty") << "" << "?";
    // The first character is upper-cased together with its combining mark, so "e" plus an acute
    // accent gives "E" plus the same accent.
    QTest::newRow("combining accent") << QString::fromUtf8("e\u0301lan") << QString::fromUtf8("E\u0301");
  }
  void avatar() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(StaffListModel::avatarText(name), letter);
  }

  // The owner has no menu, a revoked member only "Reactivate"; editing needs the server's keys.
  void menus() {
    StaffWorld w;
    w.cache(team());
    w.serveDown();
    StaffListScreen* list = w.openList();
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kUsers) == 1 && w.page() == "list"; }));
    settle();
    // Row 0 is the owner, whose card has no menu, so null is expected.
    QVERIFY(!w.menuOf(list, 0));
    // From the cache alone Juma's keys are unknown: saving from nothing would strip them all.
    QCOMPARE(w.entries(w.menuOf(list, 1)), (QStringList{"Edit permissions (off)", "Revoke access"}));
    // Row 2 is the revoked member.
    QCOMPARE(w.entries(w.menuOf(list, 2)), QStringList{"Reactivate"});

    w.serve(team());
    // The refresh fetches the server's keys; polling covers the menu still being built from the
    // cache.
    QTest::mouseClick(w.find<QToolButton>("staffRefresh"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kUsers) == 2; }));
    QVERIFY(waitUntil([&] { return w.entries(w.menuOf(list, 1)).first() == "Edit permissions"; }));
  }

  // A card's menu used by the mouse leaves no ring: the keyboard does not go to the list, and no
  // card looks current once the menu closes.
  void aMenuUsedByMouseLeavesNoRing() {
    StaffWorld w;
    w.serve(team());
    StaffListScreen* list = w.openList(800);
    QVERIFY(waitUntil([&] { return w.page() == "list" && w.shownNames().size() == 3; }));
    settle();
    // Focus painting and focus checks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* view = w.find<QListView>("staffListView");
    auto* refresh = w.find<QToolButton>("staffRefresh");
    // Puts focus on the refresh button, so the list does not hold focus before the click.
    refresh->setFocus(Qt::TabFocusReason);
    QVERIFY(waitUntil([&] { return refresh->hasFocus(); }));
    // Contrasts a pixel 1 px inside a card's left edge with one 8 px in, half-way down; a ratio of
    // 3 or more means a visible edge.
    auto edgeContrast = [&](int row) {
      const QImage shot = view->viewport()->grab().toImage();
      // grab returns device pixels, so logical points are scaled by the ratio before sampling.
      const qreal dpr = shot.devicePixelRatio();
      const QRect box = view->visualRect(view->model()->index(row, 0));
      return contrastRatio(shot.pixelColor(QPoint(box.left() + 1, box.center().y()) * dpr),
                           shot.pixelColor(QPoint(box.left() + 8, box.center().y()) * dpr));
    };
    // Centre of the menu button of the row-1 card, in viewport coordinates.
    const QPoint button = StaffCardDelegate::menuButtonRect(view->visualRect(view->model()->index(1, 0))).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, button);
    QVERIFY(waitUntil([&] { return list->openedMenu() && list->openedMenu()->isVisible(); }));
    list->openedMenu()->close();
    QVERIFY(waitUntil([&] { return !list->openedMenu(); }));
    QVERIFY(w.window->focusWidget() != view);
    // Below 3 means the card whose menu was used shows no focus edge.
    QVERIFY2(edgeContrast(1) < 3.0, qPrintable(QString::number(edgeContrast(1))));
  }

  // By keyboard alone: the current card shows as such (its edge at least 3:1 against its fill,
  // where a card's own outline is faint), Down moves it and Enter opens its member's menu.
  void keyboardCurrentCardAndEnter() {
    StaffWorld w;
    w.serve(team());
    StaffListScreen* list = w.openList(800);
    QVERIFY(waitUntil([&] { return w.page() == "list" && w.shownNames().size() == 3; }));
    settle();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    auto* view = w.find<QListView>("staffListView");
    view->setFocus(Qt::TabFocusReason);
    // Tab focus makes row 0 current, which Down then moves.
    QVERIFY(waitUntil([&] { return view->hasFocus() && view->currentIndex().row() == 0; }));
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex().row(), 1);

    // The left edge of a card, half-way down, on the picture of the list.
    const QImage shot = view->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto at = [&](int row, int x) {
      const QRect box = view->visualRect(view->model()->index(row, 0));
      return shot.pixelColor(QPoint(box.left() + x, box.center().y()) * dpr);
    };
    auto edgeContrast = [&](int row) { return contrastRatio(at(row, 1), at(row, 8)); };
    QVERIFY2(edgeContrast(1) >= 3.0, qPrintable(QString::number(edgeContrast(1))));
    QVERIFY(edgeContrast(2) < 3.0);  // the other cards do not look current

    // Return on the current card opens its menu.
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(list->openedMenu());
    QCOMPARE(w.entries(list->openedMenu()), (QStringList{"Edit permissions", "Revoke access"}));
    // It opens inside the window, not hanging past its right edge from the card's button.
    QWidget* window = view->window();
    // Global coordinates, to compare with the popup menu's geometry.
    const int windowRight = window->mapToGlobal(QPoint(window->width(), 0)).x();
    QVERIFY(waitUntil([&] { return list->openedMenu()->isVisible(); }));
    QVERIFY2(list->openedMenu()->geometry().right() <= windowRight,
             qPrintable(QStringLiteral("%1 > %2").arg(list->openedMenu()->geometry().right()).arg(windowRight)));
    list->openedMenu()->close();
    QVERIFY(waitUntil([&] { return !list->openedMenu(); }));
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Enter);  // the owner's card has no menu
    QVERIFY(!list->openedMenu());
  }

  // "Revoke access" is drawn in the error red, readable on the menu; the other entry is not.
  // The cards keep red for faults: an active member's role chip has none, "Inactive" has it;
  // an agent is shown as such, not as "Staff".
  void coloursSayWhatIsDestructive_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void coloursSayWhatIsDestructive() {
    QFETCH(bool, dark);
    // The theme is global; the guard below restores the light theme on exit, even when a failed
    // check returns early.
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    struct LightAgain {
      ~LightAgain() { applyAppTheme(AppTheme::lightTheme()); }
    } lightAgain;
    StaffWorld w;
    QJsonArray users = team();
    // Adds an agent as a fourth member, for the accessible-text check.
    users.append(userJson("u-agent", "Zawadi", {{"role", "agent"}}));
    w.serve(users);
    StaffListScreen* list = w.openList();
    QVERIFY(waitUntil([&] { return w.page() == "list" && w.shownNames().size() == 4; }));
    settle();
    // Pixels of `image` in `area` within a few steps of `colour`.
    const auto near = [](const QImage& image, const QRect& area, const QColor& colour) {
      int count = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          const QColor p = image.pixelColor(x, y);
          // A pixel counts when each channel is within 23 of the target colour.
          if (std::abs(p.red() - colour.red()) < 24 && std::abs(p.green() - colour.green()) < 24 &&
              std::abs(p.blue() - colour.blue()) < 24)
            ++count;
        }
      return count;
    };
    const auto picture = [](QWidget* widget) {
      QImage image = widget->grab().toImage();
      // Resetting the ratio and scaling to the widget's size makes image coordinates match the
      // logical rectangles from visualRect and actionGeometry.
      image.setDevicePixelRatio(1.0);
      return image.scaled(widget->size());
    };
    const QColor red = colors(list).error;

    auto* view = w.find<QListView>("staffListView");
    const QImage cards = picture(view->viewport());
    const auto cardOf = [&](const QString& name) {
      return view->visualRect(view->model()->index(int(w.shownNames().indexOf(name)), 0));
    };
    // No red at all inside the active member's card.
    QCOMPARE(near(cards, cardOf("Juma"), red), 0);
    const QColor inactive = StaffCardDelegate::chipColors(StaffCardDelegate::Chip::inactive, list).text;
    // More than 10 pixels of the inactive chip's text colour inside the revoked card.
    QVERIFY(near(cards, cardOf("Rehema"), inactive) > 10);
    const int agentRow = int(w.shownNames().indexOf("Zawadi"));
    QVERIFY(view->model()->index(agentRow, 0).data(Qt::AccessibleTextRole).toString().endsWith(", Agent"));

    QMenu* menu = w.menuOf(list, int(w.shownNames().indexOf("Juma")));
    QVERIFY(menu && menu->isVisible());
    settle();
    const QImage entries = picture(menu);
    QAction* edit = menu->actions().first();
    QAction* revoke = menu->actions().last();
    QCOMPARE(revoke->text(), QStringLiteral("Revoke access"));
    QCOMPARE(near(entries, menu->actionGeometry(edit), red), 0);
    // The cast assumes the menu opened by menuOf is an ActionMenu.
    const QColor shade = static_cast<ActionMenu*>(menu)->destructiveTextColor();
    // 4.5:1 against the menu surface keeps the red entry readable, while below 1.5 against the
    // theme's error red keeps it recognisably red.
    QVERIFY(contrastRatio(shade, colors(list).surfaceContainer) >= 4.5);
    QVERIFY(contrastRatio(shade, red) < 1.5);
    QVERIFY(near(entries, menu->actionGeometry(revoke), shade) > 10);
    menu->close();
  }

  void revokeAndReactivate_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    // Row 1 is the active member (revoke) and row 2 the revoked one (reactivate); both use the
    // menu's last entry.
    QTest::newRow("revoke") << 1 << "DELETE" << "/api/v1/users/u-juma";
    QTest::newRow("reactivate") << 2 << "PUT" << "/api/v1/users/u-old";
  }
  void revokeAndReactivate() {
    QFETCH(int, row);
    QFETCH(QString, method);
    QFETCH(QString, path);
    StaffWorld w;
    w.serve(team());
    // Any 200 answer will do; its body is not checked.
    w.server.onJson(method, path, 200, userJson("u", "x"));
    StaffListScreen* list = w.openList();
    QVERIFY(waitUntil([&] { return w.page() == "list"; }));
    settle();
    w.menuOf(list, row)->actions().last()->trigger();
    QVERIFY(waitUntil([&] { return w.topSheet() != nullptr; }));
    // Cancel must close the sheet without sending anything, as the zero count below confirms.
    QTest::mouseClick(w.topSheet()->findChild<QPushButton*>("confirmationCancel"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    settle();
    QCOMPARE(w.server.countOf(method, path), 0);

    w.menuOf(list, row)->actions().last()->trigger();
    QVERIFY(waitUntil([&] { return w.topSheet() != nullptr; }));
    QTest::mouseClick(w.topSheet()->findChild<QPushButton*>("confirmationConfirm"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf(method, path) == 1; }));
    // Reactivation sends only is_active true.
    if (method == "PUT") QCOMPARE(w.lastBody(method, path), (QJsonObject{{"is_active", true}}));
    // The list reloads after the change.
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kUsers) == 2; }));
  }

  void inviteForm() {
    StaffWorld w;
    w.server.onJson("POST", kUsers, 201, userJson("u-new", "Neema"));  // no staff ID, no password
    InviteStaffScreen* invite = w.openInvite();
    QVERIFY(invite);
    // Preselects the owner session's active branch.
    QCOMPARE(w.find<QComboBox>("inviteStaffBranch")->currentText(), QStringLiteral("Kariakoo (KAR)"));
    // The name field takes focus when the page opens.
    QCOMPARE(QApplication::focusWidget(), w.find<QWidget>("inviteStaffNameField"));

    // A name made only of spaces counts as empty.
    w.fillName("   ");
    // Return in each field tries to submit; none of them sends a request.
    QTest::keyClick(w.find<QLineEdit>("inviteStaffNameField"), Qt::Key_Return);
    QTest::keyClick(w.find<QLineEdit>("inviteStaffEmailField"), Qt::Key_Return);
    QTest::keyClick(w.find<QLineEdit>("inviteStaffPhoneField"), Qt::Key_Return);
    settle();
    QVERIFY(w.shows("inviteStaffNameError"));
    QCOMPARE(w.find<QLabel>("inviteStaffNameError")->text(), QStringLiteral("Name is required"));
    QCOMPARE(w.server.countOf("POST", kUsers), 0);

    // The name is trimmed in the body, and an email of spaces is left out.
    w.fillName("  Neema Kweka ");
    w.find<QLineEdit>("inviteStaffEmailField")->setText("   ");
    w.tick("sales:view", true);
    w.tick("reports:view", true);
    // Unticking and re-ticking must leave the key listed once.
    w.tick("sales:view", false);
    w.tick("sales:view", true);
    QCOMPARE(invite->ticked(), (QStringList{"reports:view", "sales:view"}));
    QTest::mouseClick(w.find<QPushButton>("inviteStaffSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find("staffCredentialsSheet") != nullptr; }));
    // No email or phone key, and branch_id comes from the preselected branch.
    QCOMPARE(w.lastBody("POST", kUsers),
             (QJsonObject{{"name", "Neema Kweka"},
                          {"permissions", QJsonArray{"reports:view", "sales:view"}},
                          {"branch_id", "b-1"}}));
    // Nothing came to copy.
    for (const char* row : {"credentialStaffId", "credentialPassword"}) {
      // The answer had no staff ID or password, so each value is empty and its copy button is
      // disabled.
      QCOMPARE(w.find<QLabel>(QString(row) + "Value")->text(), QString());
      QVERIFY(!w.find<QToolButton>(QString(row) + "Copy")->isEnabled());
    }
    // The sheet closes only by "Done"; then the page leaves.
    QTest::keyClick(w.topSheet(), Qt::Key_Escape);
    settle();
    // Escape leaves the sheet open.
    QVERIFY(w.find("staffCredentialsSheet"));
    QTest::mouseClick(w.find<QPushButton>("credentialsDone"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
  }

  // An active branch that is not offered leaves the choice open; nothing chosen sends none.
  void branchNotOffered() {
    StaffWorld w;
    AuthState state = scripted_session::owner();
    // Marking the session's first branch inactive means no branch is preselected.
    state.branches.first().status = QStringLiteral("inactive");
    w.session.publish(state);
    w.server.onJson("POST", kUsers, 201, userJson("u-new", "Neema"));
    w.openInvite();
    auto* branch = w.find<QComboBox>("inviteStaffBranch");
    QCOMPARE(branch->currentText(), QStringLiteral("Select a branch"));
    QCOMPARE(branch->count(), 2);
    w.fillName("Neema");
    QTest::mouseClick(w.find<QPushButton>("inviteStaffSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", kUsers) == 1; }));
    // With no branch chosen, the body has no branch_id key.
    QCOMPARE(w.lastBody("POST", kUsers), (QJsonObject{{"name", "Neema"}, {"permissions", QJsonArray{}}}));
  }

  void copyCredentials() {
    StaffWorld w;
    w.server.onJson("POST", kUsers, 201,
                    userJson("u-new", "Neema", {{"staff_id", "STF-ABC234"}, {"temporary_password", "Tmp-9xQ4rT2z"}}));
    // Swahili mode makes the copy toast appear in Swahili.
    w.openInvite(/*swahili=*/true);
    w.fillName("Neema");
    // Return in the phone field submits the form.
    QTest::keyClick(w.find<QLineEdit>("inviteStaffPhoneField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.find("staffCredentialsSheet") != nullptr; }));
    QCOMPARE(w.find<QLabel>("credentialPasswordValue")->text(), QStringLiteral("Tmp-9xQ4rT2z"));
    QTest::mouseClick(w.find<QToolButton>("credentialPasswordCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tmp-9xQ4rT2z"));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: Nenosiri la muda imenakiliwa"));
    QTest::mouseClick(w.find<QToolButton>("credentialStaffIdCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("STF-ABC234"));
    QTest::mouseClick(w.find<QPushButton>("credentialsDone"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    // Clears the clipboard so the password does not linger after the test.
    QGuiApplication::clipboard()->clear();
  }

  // The server answers the password once: a page closed meanwhile must not lose it.
  void passwordShownAfterThePageIsGone() {
    StaffWorld w;
    FakeResponse answer = FakeResponse::json(
        201, userJson("u-new", "Neema", {{"staff_id", "STF-ABC234"}, {"temporary_password", "Tmp-9xQ4rT2z"}}));
    // hang holds the answer until releaseHangs is called.
    answer.hang = true;
    w.server.onResponse("POST", kUsers, answer);
    w.openInvite();
    w.fillName("Neema");
    QTest::mouseClick(w.find<QPushButton>("inviteStaffSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("POST", kUsers) == 1; }));
    // Leaves the invite page while the request is still pending.
    w.router().pop();
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
    w.server.releaseHangs();
    // The sheet still appears after the page is gone, showing the password from the late answer.
    QVERIFY(waitUntil([&] { return w.find("staffCredentialsSheet") != nullptr; }));
    QCOMPARE(w.find<QLabel>("credentialPasswordValue")->text(), QStringLiteral("Tmp-9xQ4rT2z"));
    QTest::mouseClick(w.find<QPushButton>("credentialsDone"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    settle();
    // Done on this sheet does not navigate further back.
    QCOMPARE(w.router().location(), QStringLiteral("/home"));
  }

  // The server stored the invitation but its answer was lost: pressing "Create Staff" again makes
  // no second member, and the one made shows its credentials.
  void invitationPressedAgainAfterALostAnswer() {
    std::atomic<int> made{0};
    StaffWorld w;
    w.makeMembers(&made);
    w.openInvite();
    QVERIFY(w.inviteTwiceOverALostAnswer(QStringLiteral("Neema Kweka")));
    QCOMPARE(made.load(), 1);
    // Only one member was made, so the values carry suffix 1.
    QCOMPARE(w.find<QLabel>("credentialStaffIdValue")->text(), QStringLiteral("STF-ABC231"));
    QCOMPARE(w.find<QLabel>("credentialPasswordValue")->text(), QStringLiteral("Tmp-9xQ4rT2z-1"));
    const auto sent = w.server.requestsTo("POST", kUsers);
    // Both presses carry the same non-empty key, which is what lets the server's dedup answer the
    // retry without making a second member.
    QVERIFY(!sent.front().header("X-Idempotency-Key").isEmpty());
    QCOMPARE(sent.back().header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
    QTest::mouseClick(w.find<QPushButton>("credentialsDone"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
  }

  // Keyboard only: Enter on "Create Staff" meets a lost answer; the focus stays on the button
  // (not the page's back arrow), so Enter again is the retry, and it makes no second member.
  void invitationRetriedWithEnterAfterALostAnswer() {
    std::atomic<int> made{0};
    StaffWorld w;
    w.makeMembers(&made);
    // Installs the application-wide handler that makes Return on a focused button press it, which
    // this keyboard-only path needs.
    installEnterPressesButtons(qApp);
    w.openInvite();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.server.setIdempotencyDedup(true);
    w.server.setLoseAnswersTo("POST", kUsers, true);
    w.fillName(QStringLiteral("Neema Kweka"));
    auto* submit = w.find<QPushButton>("inviteStaffSubmit");
    submit->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), submit);
    QTest::keyClick(submit, Qt::Key_Return);
    QTRY_COMPARE(w.toasts.count(), 1);
    QTRY_VERIFY(submit->isEnabled());
    // Focus is still on the submit button after the failure.
    QCOMPARE(QApplication::focusWidget(), submit);

    w.server.setLoseAnswersTo("POST", kUsers, false);
    // Sends Return to whatever has focus, so the retry only happens if focus really stayed on the
    // button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(waitUntil([&w] { return w.find("staffCredentialsSheet") != nullptr; }));
    QCOMPARE(made.load(), 1);
  }

  // The temporary password is shown once and written nowhere: no log line of an invitation (one
  // whose answer was lost, then answered and copied) holds it, debug messages included.
  void temporaryPasswordInNoLogLine() {
    std::atomic<int> made{0};
    StaffWorld w;
    w.makeMembers(&made);
    // Debug output is enabled before capture starts, and both stay in place until the test ends.
    AllDebugMessages debug;
    LogCapture log;
    w.openInvite();
    QVERIFY(w.inviteTwiceOverALostAnswer(QStringLiteral("Neema Kweka")));
    QTest::mouseClick(w.find<QToolButton>("credentialPasswordCopy"), Qt::LeftButton);
    QTest::mouseClick(w.find<QPushButton>("credentialsDone"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == QStringLiteral("/home"); }));
    settle();
    QGuiApplication::clipboard()->clear();
    // Checks every captured line, whatever its category or level.
    for (const QString& line : log.all()) QVERIFY2(!line.contains(QStringLiteral("Tmp-9xQ4rT2z")), qPrintable(line));
  }

  // Keys the catalogue does not offer are shown as lines and sent back as they were.
  void keysOutsideTheCatalogueKept() {
    StaffWorld w;
    QJsonArray users = team();
    // Gives the active member a key the catalogue does not offer.
    users[1] = userJson("u-juma", "Juma",
                        {{"permissions", QJsonArray{"sales:view", "invoices:manage", "reports:view"}}});
    w.serve(users);
    EditStaffPermissionsScreen* editor = w.openEditor(w.openList(), 1);
    QVERIFY(editor);
    // selected holds only catalogue keys, in catalogue order.
    QCOMPARE(editor->selected(), (QStringList{"sales:view", "reports:view"}));
    QStringList lines;
    for (QLabel* line : editor->findChildren<QLabel*>("otherPermission")) lines << line->text();
    QCOMPARE(lines, QStringList{"invoices:manage"});

    const QString path = QStringLiteral("/api/v1/users/u-juma");
    w.server.onJson("PUT", path, 200, userJson("u-juma", "Juma"));
    QTest::mouseClick(w.find<QPushButton>("staffPermissionsSave"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("PUT", path) == 1; }));
    // The saved list holds the ticked keys first, then the unknown keys appended as received.
    QCOMPARE(w.lastBody("PUT", path),
             (QJsonObject{{"permissions", QJsonArray{"sales:view", "reports:view", "invoices:manage"}}}));
  }

  // The editor starts from the server's keys; saving sends exactly the ticks; a failure keeps it.
  void editPermissions() {
    StaffWorld w;
    w.serve(team());
    StaffListScreen* list = w.openList();
    QVERIFY(waitUntil([&] { return w.page() == "list" && w.server.countOf("GET", kUsers) == 1; }));
    QVERIFY(waitUntil([&] { return w.entries(w.menuOf(list, 1)).first() == "Edit permissions"; }));
    w.menuOf(list, 1)->actions().first()->trigger();
    QVERIFY(waitUntil([&] { return w.find<EditStaffPermissionsScreen>("staffPermissionsScreen") != nullptr; }));
    auto* editor = w.find<EditStaffPermissionsScreen>("staffPermissionsScreen");
    // The title joins the member's name and "Permissions" with an em dash.
    QCOMPARE(editor->title(), QStringLiteral("Juma — Permissions"));
    QStringList ticked;
    for (QCheckBox* box : editor->findChildren<QCheckBox*>())
      if (box->isChecked()) ticked << box->objectName();
    // Only the server's two keys start ticked, listed in catalogue order.
    QCOMPARE(ticked, (QStringList{"permission:sales:view", "permission:reports:view"}));

    const QString path = QStringLiteral("/api/v1/users/u-juma");
    // A failing answer tests that the editor keeps the user's ticks.
    w.server.onJson("PUT", path, 500, QJsonObject{{"detail", "Server error"}});
    w.tick("sales:view", false);
    w.tick("reports:view", false);
    QTest::mouseClick(w.find<QPushButton>("staffPermissionsSave"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Server error"));
    // The editor stays open and keeps its empty selection after the error.
    QVERIFY(w.find<EditStaffPermissionsScreen>("staffPermissionsScreen"));
    QCOMPARE(editor->selected(), QStringList());

    w.server.onJson("PUT", path, 200, userJson("u-juma", "Juma"));
    QTest::mouseClick(w.find<QPushButton>("staffPermissionsSave"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.server.countOf("PUT", path) == 2; }));
    // Unticking everything sends an empty array rather than leaving the key out.
    QCOMPARE(w.lastBody("PUT", path), (QJsonObject{{"permissions", QJsonArray{}}}));
    QVERIFY(waitUntil([&] { return w.find<EditStaffPermissionsScreen>("staffPermissionsScreen") == nullptr; }));
    // After a successful save the editor closes and the list reloads, which makes the second GET.
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kUsers) == 2; }));
  }
};

ZORVEK_TEST(StaffScreensTest);

#include "test_staff_screens.moc"
