/*
 * Exercises the settings screens (business profile, branch management, password change, profile
 * edit, help and support) against a scripted server, one fresh SettingsWorld per test.
 * SettingsWorld swaps in a secure store that can refuse a write and a URL launcher that only
 * records, installs a scripted session signed in as a chosen role, and builds a router over the
 * settings pages. Each test scripts the server's answers first, then opens the router and pushes a
 * screen. It drives widgets found by object name, then waits on request counts, exact request
 * bodies, the router's location, toasts or the session's state. Helpers in the anonymous namespace
 * build JSON payloads, apply the app theme for one scope and measure where rows draw their icons
 * and text.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimeEdit>
#include <QtTest>

#include <algorithm>
#include <atomic>

#include "database/app_database.h"
#include "providers/app_update_provider.h"
#include "router/routes.h"
#include "screens/settings/branch_management_screen.h"
#include "screens/settings/business_edit_screen.h"
#include "screens/settings/change_password_screen.h"
#include "screens/settings/help_support_screen.h"
#include "screens/settings/profile_edit_screen.h"
#include "screens/settings/report_time_sheet.h"
#include "support/db_job.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/app_semantic_colors.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/form_field.h"
#include "widgets/registration/option_dropdown.h"

namespace {

// Paths the tests both script and count requests to; server.requestsTo and countOf match method
// and path together, so each must equal exactly what the screens send.
const QString kMyBusiness = QStringLiteral("/api/v1/auth/my-business");
const QString kBranches = QStringLiteral("/api/v1/branches");
const QString kSwitch = QStringLiteral("/api/v1/auth/switch-branch");
const QString kChangePassword = QStringLiteral("/api/v1/auth/change-password");
const QString kMe = QStringLiteral("/api/v1/auth/me");

// Builds a base tenant with id, name and subdomain; each key in extra overwrites or adds to it, so
// tenantJson({{"name", "X"}}) keeps id "t-1" and the subdomain but answers with name "X".
QJsonObject tenantJson(const QJsonObject& extra = {}) {
  QJsonObject t{{"id", "t-1"}, {"name", "Duka la Mama Asha"}, {"subdomain", "mama-asha"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) t[it.key()] = it.value();
  return t;
}

// The location is a QJsonValue so callers can pass a string or QJsonValue() for a JSON null;
// is_primary is true only for id "b-1", and tenant_id matches tenantJson's "t-1".
QJsonObject branchJson(const QString& id, const QString& name, const QString& code, const QJsonValue& location) {
  return {{"id", id},       {"tenant_id", "t-1"},   {"name", name},        {"code", code},
          {"location", location}, {"status", "active"}, {"is_primary", id == "b-1"}};
}

// The application's theme, style sheet included (it decides paddings), until the end of the scope.
auto withAppTheme() {
  // The current sheet, palette and font are captured before applyAppTheme replaces them, so the
  // returned guard restores exactly what was there; the caller must keep the guard in a named
  // variable, since a discarded temporary would restore at once.
  const QString sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  const QFont font = QApplication::font();
  applyAppTheme(AppTheme::lightTheme());
  return qScopeGuard([sheet, palette, font] {
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
  });
}

// A row's leading icon: its leftmost one (a picker's chevron stands at its end).
AppIcon* leadingIcon(QWidget* row) {
  // Only icons visible relative to the row count, and positions are compared in the row's
  // coordinates because icons may sit inside nested children; returns nullptr when the row has no
  // visible icon.
  AppIcon* first = nullptr;
  for (AppIcon* icon : row->findChildren<AppIcon*>())
    if (icon->isVisibleTo(row) && (!first || icon->mapTo(row, QPoint()).x() < first->mapTo(row, QPoint()).x()))
      first = icon;
  return first;
}

// Where a row draws its value's text, in the row's coordinates: a line field from its caret
// before the first letter, a button from the start of its label (after an icon of its own, which
// Qt follows with 4 px), any other row from its leftmost label.
QRect valueBox(QWidget* row) {
  // For a line edit the caret is moved to position 0 so its rectangle marks where the first letter
  // starts; the 1-px box is taken at the caret's horizontal middle, e.g. a caret at left 10 and
  // width 3 gives x 11.
  if (auto* edit = qobject_cast<QLineEdit*>(row)) {
    edit->setCursorPosition(0);
    const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(caret.left() + caret.width() / 2, caret.top(), 1, caret.height());
  }
  if (auto* button = qobject_cast<QPushButton*>(row)) {
    // The style option is rebuilt from the button's own text, icon and icon size so that
    // subElementRect returns the same contents rectangle the style uses when it paints the button.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect label = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // The label's left edge moves past the icon only when the button has one: a 16-px icon shifts
    // a label starting at 12 to 32.
    if (!button->icon().isNull()) label.setLeft(label.left() + button->iconSize().width() + 4);
    return label;
  }
  // Any other row falls back to its leftmost visible QLabel, mapped into the row's coordinates;
  // with no visible label an empty QRect is returned.
  QLabel* first = nullptr;
  for (QLabel* label : row->findChildren<QLabel*>())
    if (label->isVisibleTo(row) && (!first || label->mapTo(row, QPoint()).x() < first->mapTo(row, QPoint()).x()))
      first = label;
  return first ? QRect(first->mapTo(row, QPoint()), first->size()) : QRect();
}

void settle() {
  // Three passes of processEvents let events posted while handling earlier ones (layout requests,
  // polish, deferred deletes) run too; none of them blocks waiting for new events.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A secure store whose write of one key fails (a keychain that refuses it).
class RefusingStore : public InMemorySecureStore {
 public:
  // Only a write whose key equals refusedKey throws; the exception leaves the coroutine and
  // reaches whoever awaits the write. Every other key is forwarded to the in-memory store, so
  // values() still shows what was saved.
  QString refusedKey;
  QCoro::Task<> write(QString key, QString value) override {
    if (key == refusedKey) throw std::runtime_error("Keychain write refused");
    co_await InMemorySecureStore::write(std::move(key), std::move(value));
  }
};

}  // namespace

// A signed-in session of a role over the scripted server, with the settings pages under a router.
struct SettingsWorld : ScreenWorld {
  // Held as a shared_ptr of the concrete type so the test can set refusedKey and read values()
  // after the container gets its SecureStore pointer to the same object.
  std::shared_ptr<RefusingStore> refusing = std::make_shared<RefusingStore>();
  ScriptedAuthNotifier* session = nullptr;
  // URLs handed to the launcher, in order; the launcher returns true, so the screens see every
  // launch succeed.
  QList<QUrl> launched;

  // Both providers are overridden in the container before the scripted session is installed and
  // its signed-in state published; the role defaults to "owner".
  explicit SettingsWorld(const QString& role = QStringLiteral("owner")) {
    container->overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(refusing));
    container->overrideWithValue(urlLauncherProvider, std::make_shared<UrlLauncher>([this](const QUrl& url) {
                                   launched << url;
                                   return true;
                                 }));
    session = &installScriptedSession(*container);
    session->publish(scripted_session::signedIn(role));
  }

  // Tests copy session->state(), change flags on the copy and publish it back through here.
  void signInAs(AuthState state) { session->publish(std::move(state)); }

  // page adapts a factory that takes the container and the route state into a route builder
  // capturing this; "/agent" and "/login" are bare widgets, present only so that navigation to
  // them shows in router().location().
  AppRouter& open(int width = 1300) {
    auto page = [this](auto make) {
      return [this, make](const RouteState& state) -> QWidget* { return make(*container, state); };
    };
    return showRouter(
        {{"/business/edit", page([](ProviderContainer& c, const RouteState&) { return new BusinessEditScreen(c); })},
         {"/branches", page([](ProviderContainer& c, const RouteState&) { return new BranchManagementScreen(c); })},
         {"/profile/edit", page([](ProviderContainer& c, const RouteState&) { return new ProfileEditScreen(c); })},
         {"/help-support", page([](ProviderContainer& c, const RouteState&) { return new HelpSupportScreen(c); })},
         {"/change-password", page([](ProviderContainer& c, const RouteState& s) {
            // The screen is forced only when the query parameter is exactly "true"; an absent or
            // other value gives the normal mode.
            return new ChangePasswordScreen(c, s.queryParameter("forced") == QStringLiteral("true"));
          })},
         {"/agent", [](const RouteState&) -> QWidget* { return new QWidget; }},
         {"/login", [](const RouteState&) -> QWidget* { return new QWidget; }}},
        width);
  }

  // Takes the last matching request, so after a retry the newest body is checked; with no request
  // an empty object comes back, which fails any comparison with a non-empty expected body.
  QJsonObject lastBody(const QString& method, const QString& path) const {
    const auto sent = server.requestsTo(method, path);
    return sent.empty() ? QJsonObject() : sent.back().json().toObject();
  }
  // The raw bytes are compared as sent, so key order and spacing in the JSON are part of what a
  // test checks.
  QByteArray lastRawBody(const QString& method, const QString& path) const {
    const auto sent = server.requestsTo(method, path);
    return sent.empty() ? QByteArray() : sent.back().body;
  }
  // Focus, clear, then real key clicks, so the text passes through the field's own input handling
  // (trimming, upper-casing, validators) as a user's typing would, unlike setText.
  void type(const char* name, const QString& text) {
    auto* field = find<QLineEdit>(QLatin1String(name));
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
  }
  // Sends a left click to the centre of the named button.
  void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(QLatin1String(name)), Qt::LeftButton); }
  // Reads the error from the FormField that is the input's parent; a missing input or a parent of
  // another type gives "<no field>", so a QCOMPARE fails with a readable value instead of
  // crashing.
  QString error(const char* field) const {
    auto* input = find<QWidget>(QLatin1String(field));
    auto* form = input ? qobject_cast<FormField*>(input->parentWidget()) : nullptr;
    return form ? form->error() : QStringLiteral("<no field>");
  }

  BusinessEditScreen* openBusiness(const QJsonObject& tenant, int width = 1300) {
    // The GET answer is scripted before the router opens so the screen's first load already sees
    // it.
    server.onJson("GET", kMyBusiness, 200, tenant);
    open(width);
    auto* screen = push<BusinessEditScreen>("/business/edit");
    // Waits only for the phase to leave loading, so the returned screen may be editing or failed;
    // callers check which.
    waitUntil([screen] { return screen->phase() != BusinessEditScreen::Phase::loading; });
    return screen;
  }
  BranchManagementScreen* openBranches(const QJsonArray& items) {
    // The list answer goes under an "items" key, the shape the branch screen reads.
    server.onJson("GET", kBranches, 200, QJsonObject{{"items", items}});
    open();
    auto* screen = push<BranchManagementScreen>("/branches");
    // Requires a card for "b-2", so every list passed here must include that branch; settle then
    // lets the cards finish their layout.
    waitUntil([this] { return server.countOf("GET", kBranches) == 1 && find<QWidget>("branchCard_b-2"); });
    settle();
    return screen;
  }
  // Queue rows in these statuses, as the sync engine leaves them.
  void addQueueRows(const QList<int>& statuses) {
    // Each status inserts one row for branch "b-1" with a random hex operation id and fixed
    // timestamps; markChanged announces the sync_queue change to whatever watches that table.
    dbJob(db(), [statuses](DbJobContext& c) {
      for (int status : statuses)
        c.db.exec(
            "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint,"
            " payload_json, status, created_at, next_retry_at) VALUES (lower(hex(randomblob(16))), 'b-1', 'customer',"
            " 'c-1', 'POST', '/sales/customers', '{}', " +
            std::to_string(status) + ", 1765700000, 1765700000)");
      c.markChanged("sync_queue");
      return 0;
    });
  }
};

// Each private slot is one test; a slot named with a _data suffix supplies the rows its partner
// runs once per row.
class SettingsScreensTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- Company profile ----

  void parseTime_data() {
    // A QVariant column lets the "none" row be told apart from the empty string: an invalid
    // QVariant stands for no value at all.
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("shown");
    // Seconds are dropped; any text that does not give a valid hour and minute falls back to
    // 23:59, as the rows for a lone hour, letters, empty, none and out-of-range values all show.
    QTest::newRow("seconds ignored") << QVariant("18:30:00") << "18:30";
    QTest::newRow("lone hour") << QVariant("7") << "23:59";
    QTest::newRow("letters") << QVariant("ab:cd") << "23:59";
    QTest::newRow("empty") << QVariant("") << "23:59";
    QTest::newRow("none") << QVariant() << "23:59";
    QTest::newRow("out of range") << QVariant("25:70") << "23:59";
    QTest::newRow("minute out of range") << QVariant("10:60") << "23:59";
    QTest::newRow("padded") << QVariant("09:05") << "09:05";
  }
  void parseTime() {
    QFETCH(QVariant, text);
    QFETCH(QString, shown);
    // An invalid QVariant becomes std::nullopt and anything else its string, so parseTime sees
    // both an absent value and an empty one.
    const std::optional<QString> given = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
    QCOMPARE(BusinessEditScreen::formatTime(BusinessEditScreen::parseTime(given)), shown);
  }

  // The request, key by key in order: an owner or super_admin sends the report time, staff does
  // not; leaving "other" clears the description.
  void saveBodies_data() {
    // The expected body is raw bytes, so key order is fixed: name, business_type,
    // business_type_other, region, then daily_report_time only for owner and super_admin.
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("toRetail");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("owner") << "owner" << false
                           << QByteArray(R"({"name":"Duka Jipya","business_type":"other","business_type_other":)"
                                         R"("Fundi","region":"arusha","daily_report_time":"09:05"})");
    QTest::newRow("super_admin") << "super_admin" << false
                                 << QByteArray(R"({"name":"Duka Jipya","business_type":"other","business_type_other":)"
                                               R"("Fundi","region":"arusha","daily_report_time":"09:05"})");
    QTest::newRow("staff") << "staff" << false
                           << QByteArray(R"({"name":"Duka Jipya","business_type":"other","business_type_other":)"
                                         R"("Fundi","region":"arusha"})");
    QTest::newRow("other to retail") << "owner" << true
                                     << QByteArray(R"({"name":"Duka Jipya","business_type":"retail_shop",)"
                                                   R"("business_type_other":"","region":"arusha",)"
                                                   R"("daily_report_time":"09:05"})");
  }
  void saveBodies() {
    QFETCH(QString, role);
    QFETCH(bool, toRetail);
    QFETCH(QByteArray, body);
    // The role decides whether the report time block shows and whether its key is sent.
    SettingsWorld w(role);
    w.server.onJson("PATCH", kMyBusiness, 200, tenantJson({{"name", "Duka Jipya"}}));
    // The stored time "9:5" loads as "09:05", so unpadded hours and minutes are accepted and
    // padded for display and for the body.
    BusinessEditScreen* screen = w.openBusiness(tenantJson(
        {{"business_type", "other"}, {"business_type_other", "Fundi"}, {"region", "arusha"}, {"daily_report_time", "9:5"}}));
    QCOMPARE(screen->phase(), BusinessEditScreen::Phase::editing);
    QCOMPARE(w.shows("dailyReportBlock"), role != "staff");
    QCOMPARE(w.find<QPushButton>("reportTimeField")->text(), QStringLiteral("09:05"));
    QCOMPARE(w.find<QLabel>("subdomainValue")->text(), QStringLiteral("mama-asha"));
    QVERIFY(w.shows("businessDescriptionField"));
    if (toRetail) {
      // Switching the type to retail goes through the dropdown's sheet, clicking the row whose
      // value is "retail_shop"; the description field then hides and the body carries an empty
      // business_type_other.
      auto* dropdown = w.find<OptionDropdown>("businessTypeDropdown");
      QVERIFY(dropdown);
      dropdown->openSheet();
      QVERIFY(waitUntil([&] { return w.topSheet() != nullptr; }));
      for (OptionSheetRow* row : w.topSheet()->findChildren<OptionSheetRow*>())
        if (row->value() == "retail_shop") QTest::mouseClick(row, Qt::LeftButton);
      QVERIFY(waitUntil([&] { return !w.shows("businessDescriptionField"); }));
    }
    // The name is typed with blanks around it; the expected body holds it trimmed.
    w.type("businessNameField", "  Duka Jipya ");
    w.click("businessSaveButton");
    QVERIFY(waitUntil([&] { return w.server.countOf("PATCH", kMyBusiness) == 1; }));
    QCOMPARE(w.lastRawBody("PATCH", kMyBusiness), body);
    // After the save succeeds the screen leaves for "/home", toasts a notice, and the session's
    // tenant takes its name from the PATCH answer scripted above.
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: Business details updated"));
    QCOMPARE(w.session->state().tenant->name, QStringLiteral("Duka Jipya"));
  }

  // The report time is picked in its sheet; a cancelled sheet keeps it.
  void pickReportTime() {
    SettingsWorld w;
    w.openBusiness(tenantJson({{"daily_report_time", "21:00"}}));
    // Returns nullptr when no sheet with a time edit appears, so QVERIFY fails instead of
    // dereferencing a missing widget.
    auto openSheet = [&w]() -> QTimeEdit* {
      w.click("reportTimeField");
      if (!waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<QTimeEdit*>(); })) return nullptr;
      return w.topSheet()->findChild<QTimeEdit*>();
    };
    QTimeEdit* edit = openSheet();
    QVERIFY(edit);
    QCOMPARE(edit->time(), QTime(21, 0));
    edit->setTime(QTime(6, 45));
    // Escape closes the sheet without taking the time just set, so the button still reads 21:00.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    QCOMPARE(w.find<QPushButton>("reportTimeField")->text(), QStringLiteral("21:00"));
    // Lets the closed sheet finish its teardown before a new one is opened.
    settle();
    edit = openSheet();
    QVERIFY(edit);
    // By keyboard: the hours have the focus.
    QVERIFY(waitUntil([&] { return edit->hasFocus(); }));
    edit->setTime(QTime(6, 45));
    // Return confirms the sheet, and the button then shows the time picked.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.find<QPushButton>("reportTimeField")->text() == "06:45"; }));
  }

  // Every row of the profile leads with its icon in one column and starts its value in one
  // column, each icon centred on its value's line, whatever draws the row (the name and
  // description fields, the two pickers, the report time button and the subdomain row) and
  // whichever holds the focus (its ring is thicker than the line at rest).
  void profileIconsLineUpWithTheirTexts_data() {
    // Rows pair a window width with the field given focus, covering both widths used elsewhere and
    // three kinds of row.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("focused");
    QTest::newRow("800, name") << 800 << "businessNameField";
    QTest::newRow("1300, name") << 1300 << "businessNameField";
    QTest::newRow("800, description") << 800 << "businessDescriptionField";
    QTest::newRow("1300, report time") << 1300 << "reportTimeField";
  }
  void profileIconsLineUpWithTheirTexts() {
    QFETCH(int, width);
    QFETCH(QString, focused);
    // The guard lives to the end of the test because paddings come from the app's style sheet;
    // without it the rows would be measured under a plain style.
    const auto themed = withAppTheme();
    SettingsWorld w;
    w.openBusiness(tenantJson({{"business_type", "other"}, {"business_type_other", "Fundi"}, {"region", "arusha"}}),
                   width);
    // The six rows whose icon and value columns are compared; the first name is the reference
    // every other row is measured against.
    const QStringList names = {"businessNameField",        "businessTypeDropdown", "businessDescriptionField",
                               "businessRegionDropdown",   "reportTimeField",      "accountInfoCard"};
    auto* form = w.find<QWidget>("businessEditForm");
    QVERIFY(form);
    // Laid out at the window's width: every row as wide as the form.
    QTRY_VERIFY_WITH_TIMEOUT(form->isVisible() && std::all_of(names.begin(), names.end(), [&](const QString& name) {
                               QWidget* row = w.find<QWidget>(name);
                               return row && row->isVisible() && row->width() == form->width();
                             }),
                             30000);
    QWidget* focus = w.find<QWidget>(focused);
    // Focus is given with a tab reason, the way keyboard navigation would.
    focus->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(focus->hasFocus(), 30000);
    // Read again until it holds: the focused field takes its thicker ring's padding, and its
    // icon its place, as the style and the layout catch up.
    QWidget* root = w.window.get();
    // Returns an empty string when every row lines up, or a message naming the first row at fault,
    // so QTRY_COMPARE reports which row broke and how.
    auto misplaced = [&]() -> QString {
      QList<int> iconLefts, valueLefts;
      for (const QString& name : names) {
        QWidget* row = w.find<QWidget>(name);
        AppIcon* icon = leadingIcon(row);
        // A row counts only if an icon of its own is found; leadingIcon returning nullptr ends the
        // check with that row's name.
        if (!icon) return name + QStringLiteral(" has no icon of its own at its start");
        const QRect iconBox(icon->mapTo(root, QPoint()), icon->size());
        const QRect value = valueBox(row).translated(row->mapTo(root, QPoint()));
        // Vertical centres may differ by at most 1 px: an icon centred at y 120 with a value
        // centred at 122 is reported as off its line.
        if (qAbs(iconBox.center().y() - value.center().y()) > 1) return name + QStringLiteral(": icon off its line");
        iconLefts << iconBox.left();
        valueLefts << value.left();
      }
      // Compares each left edge with the first row's, e.g. "reportTimeField icon at 18,
      // businessNameField at 16" when the report time icon sits 2 px right of the name field's.
      auto column = [&](const QList<int>& lefts, const char* what) {
        for (int i = 0; i < lefts.size(); ++i)
          if (lefts[i] != lefts.first())
            return QStringLiteral("%1 %2 at %3, %4 at %5").arg(names[i], what).arg(lefts[i]).arg(names.first()).arg(lefts.first());
        return QString();
      };
      const QString icons = column(iconLefts, "icon");
      // Icon columns are checked before value columns; value edges are reported only when all
      // icons already line up.
      return icons.isEmpty() ? column(valueLefts, "value") : icons;
    };
    QTRY_COMPARE_WITH_TIMEOUT(misplaced(), QString(), 30000);
  }

  // Digits typed as soon as the sheet shows set the time: the hours, then the minutes.
  void reportTimeTypedAtOnce() {
    SettingsWorld w;
    w.openBusiness(tenantJson({{"daily_report_time", "21:00"}}));
    // Keystrokes go to the focus widget, which only takes focus once the window is active, so the
    // test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.click("reportTimeField");
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<QTimeEdit*>(); }));
    auto* edit = w.topSheet()->findChild<QTimeEdit*>();
    QVERIFY(waitUntil([&] { return edit->hasFocus(); }));
    // Keys go to whatever widget holds focus inside the time edit; "1830" fills the hours with 18,
    // then the minutes with 30.
    QTest::keyClicks(QApplication::focusWidget(), "1830");
    QCOMPARE(edit->time(), QTime(18, 30));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.find<QPushButton>("reportTimeField")->text() == "18:30"; }));
  }

  // "Other" needs a description; a name under two characters is refused under its field.
  void saveRefusedLocally() {
    SettingsWorld w;
    // A business of type "other" loads with no description, so the first save is refused with a
    // toast.
    w.openBusiness(tenantJson({{"business_type", "other"}}));
    w.click("businessSaveButton");
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Please describe your business type"));
    // A description of blanks alone is typed, and the name " D " trims to one character, under the
    // two-character minimum.
    w.type("businessDescriptionField", "   ");
    w.type("businessNameField", " D ");
    w.click("businessSaveButton");
    // After the refusal the name field carries its error, and no PATCH reached the server.
    settle();
    QCOMPARE(w.error("businessNameField"), QStringLiteral("Business name must be at least 2 characters"));
    QCOMPARE(w.server.countOf("PATCH", kMyBusiness), 0);
  }

  // After a failed load there is nothing to save (an empty form would overwrite the business).
  void failedLoadOffersRetryNotSave() {
    SettingsWorld w;
    // A 503 carrying a "detail" text: the toast shows that text after an "error: " prefix.
    w.server.onJson("GET", kMyBusiness, 503, QJsonObject{{"detail", "Service unavailable"}});
    w.open();
    auto* screen = w.push<BusinessEditScreen>("/business/edit");
    QVERIFY(waitUntil([&] { return screen->phase() == BusinessEditScreen::Phase::failed; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Service unavailable"));
    QVERIFY(w.shows("businessEditRetry"));
    QVERIFY(!w.shows("businessSaveButton"));
    QVERIFY(!w.shows("businessEditForm"));

    // The retry's answer is scripted before the click; its "18:30:00" time shows as "18:30" once
    // the form loads.
    w.server.onJson("GET", kMyBusiness, 200, tenantJson({{"daily_report_time", "18:30:00"}}));
    w.click("businessEditRetry");
    QVERIFY(waitUntil([&] { return screen->phase() == BusinessEditScreen::Phase::editing; }));
    QVERIFY(w.shows("businessSaveButton"));
    QCOMPARE(w.find<QLineEdit>("businessNameField")->text(), QStringLiteral("Duka la Mama Asha"));
    QCOMPARE(w.find<QPushButton>("reportTimeField")->text(), QStringLiteral("18:30"));
  }

  // ---- Branches ----

  void branchSubtitle_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("line");
    // The subtitle joins the branch code and the location with a middle dot, and uses the status
    // in place of a missing location.
    QTest::newRow("location") << "Msimbazi St" << "active" << QString::fromUtf8("KAR \u00b7 Msimbazi St");
    QTest::newRow("no location") << "" << "active" << QString::fromUtf8("KAR \u00b7 active");
    QTest::newRow("inactive, no location") << "" << "inactive" << QString::fromUtf8("KAR \u00b7 inactive");
  }
  void branchSubtitle() {
    QFETCH(QString, location);
    QFETCH(QString, status);
    QFETCH(QString, line);
    // The location is set only for non-empty rows, so the empty ones test a branch with no
    // location.
    Branch b = scripted_session::branch("b-1", "Kariakoo", "KAR", status);
    if (!location.isEmpty()) b.location = location;
    QCOMPARE(BranchManagementScreen::subtitleOf(b), line);
  }

  // The list: "Current" on the session's branch, "Switch" on the other active ones, and the
  // session's branch list refreshed from the answer.
  void branchList() {
    SettingsWorld w;
    // The third branch is made inactive on top of the usual payload, and its location is null.
    QJsonObject closed = branchJson("b-3", "Sinza", "SIN", QJsonValue());
    closed["status"] = "inactive";
    w.openBranches({branchJson("b-1", "Kariakoo", "KAR", "Msimbazi St"), branchJson("b-2", "Mwenge", "MWE", QJsonValue()),
                    closed});
    // The test expects b-1 to be the session's branch: it carries the Current chip and no Switch
    // button.
    QWidget* current = w.find("branchCard_b-1");
    QVERIFY(current->findChild<QLabel*>("branchCurrentChip"));
    QVERIFY(!current->findChild<QPushButton*>("branchSwitchButton"));
    QWidget* other = w.find("branchCard_b-2");
    QVERIFY(other->findChild<QPushButton*>("branchSwitchButton"));
    QCOMPARE(other->findChild<QLabel*>("branchSubtitle")->text(), QString::fromUtf8("MWE \u00b7 active"));
    QWidget* inactive = w.find("branchCard_b-3");
    QVERIFY(!inactive->findChild<QPushButton*>("branchSwitchButton"));
    QVERIFY(!inactive->findChild<QLabel*>("branchCurrentChip"));
    // All three branches, the inactive one included, reach the session's branch list.
    QCOMPARE(w.session->state().branches.size(), 3);
  }

  // Unsettled queue rows refuse the switch: nothing is sent, the page stays, the reason shows.
  void switchRefusedWithUnsettledRows_data() {
    QTest::addColumn<int>("status");
    // The row names give status 3 as failed and 5 as conflict; both count as unsettled.
    QTest::newRow("failed") << 3;
    QTest::newRow("conflict") << 5;
  }
  void switchRefusedWithUnsettledRows() {
    QFETCH(int, status);
    SettingsWorld w;
    // Queue rows are inserted before the page opens, so they already exist when Switch is pressed.
    w.addQueueRows({status});
    w.openBranches({branchJson("b-1", "Kariakoo", "KAR", QJsonValue()), branchJson("b-2", "Mwenge", "MWE", QJsonValue())});
    QTest::mouseClick(w.find("branchCard_b-2")->findChild<QPushButton*>("branchSwitchButton"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Resolve or sync all local changes before switching branches."));
    QCOMPARE(w.server.countOf("POST", kSwitch), 0);
    QCOMPARE(w.router().location(), QStringLiteral("/branches"));
    // After the refusal the Switch button is enabled again, ready for another try.
    QVERIFY(w.find("branchCard_b-2")->findChild<QPushButton*>("branchSwitchButton")->isEnabled());
  }

  // A second press while a switch runs starts nothing: every "Switch" and "Add branch" waits.
  void doubleClickSwitchesOnce() {
    SettingsWorld w;
    // The switch answer carries new tokens and the target branch.
    w.server.onJson("POST", kSwitch, 200,
                    QJsonObject{{"access_token", "a2"},
                                {"refresh_token", "r2"},
                                {"branch", branchJson("b-2", "Mwenge", "MWE", QJsonValue())}});
    auto* screen = w.openBranches({branchJson("b-1", "Kariakoo", "KAR", QJsonValue()),
                                   branchJson("b-2", "Mwenge", "MWE", QJsonValue()),
                                   branchJson("b-4", "Sinza", "SIN", QJsonValue())});
    auto* toMwenge = w.find("branchCard_b-2")->findChild<QPushButton*>("branchSwitchButton");
    QTest::mouseClick(toMwenge, Qt::LeftButton);
    // isSwitching is already true right after the click, and the other buttons are disabled at
    // once, so the two clicks that follow reach disabled buttons.
    QVERIFY(screen->isSwitching());
    QVERIFY(!w.find<QPushButton>("addBranchButton")->isEnabled());
    QVERIFY(!w.find("branchCard_b-4")->findChild<QPushButton*>("branchSwitchButton")->isEnabled());
    QTest::mouseClick(toMwenge, Qt::LeftButton);
    QTest::mouseClick(w.find("branchCard_b-4")->findChild<QPushButton*>("branchSwitchButton"), Qt::LeftButton);
    // Waits for either outcome, navigation home or a toast, before counting requests: exactly one
    // POST, for b-2.
    QVERIFY(waitUntil([&] { return w.router().location() == "/home" || w.toasts.count() > 0; }));
    QCOMPARE(w.server.countOf("POST", kSwitch), 1);
    QCOMPARE(w.lastBody("POST", kSwitch), (QJsonObject{{"branch_id", "b-2"}}));
  }

  // A new branch: the code upper-cased as typed, no "location" key when none is given, and the
  // list reloaded; too short a name or code sends nothing.
  void createBranch_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QJsonObject>("sent");
    // Name " Sinza " is trimmed, "sin" becomes "SIN", and a location of blanks leaves the
    // "location" key out.
    QTest::newRow("no location") << " Sinza " << "sin" << "  " << QJsonObject{{"name", "Sinza"}, {"code", "SIN"}};
    QTest::newRow("location") << "Sinza" << "si" << "Shekilango"
                              << QJsonObject{{"name", "Sinza"}, {"code", "SI"}, {"location", "Shekilango"}};
    // A one-letter code or name sends nothing and shows no toast, yet the sheet still closes, as
    // the wait below shows.
    QTest::newRow("short code") << "Sinza" << "s" << "" << QJsonObject{};
    QTest::newRow("short name") << "S" << "SIN" << "" << QJsonObject{};
  }
  void createBranch() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, location);
    QFETCH(QJsonObject, sent);
    SettingsWorld w;
    w.server.onJson("POST", kBranches, 201, branchJson("b-9", "Sinza", "SIN", QJsonValue()));
    w.openBranches({branchJson("b-1", "Kariakoo", "KAR", QJsonValue()), branchJson("b-2", "Mwenge", "MWE", QJsonValue())});
    w.click("addBranchButton");
    QVERIFY(waitUntil([&] { return w.find<QLineEdit>("branchNameField"); }));
    // Enter moves focus from name to code to location, and Enter in the location field submits.
    QVERIFY(waitUntil([&] { return w.find<QLineEdit>("branchNameField")->hasFocus(); }));
    QTest::keyClicks(w.find<QLineEdit>("branchNameField"), name);
    QTest::keyClick(w.find<QLineEdit>("branchNameField"), Qt::Key_Return);
    QVERIFY(w.find<QLineEdit>("branchCodeField")->hasFocus());
    QTest::keyClicks(w.find<QLineEdit>("branchCodeField"), code);
    // The code field upper-cases while typing, not only when the body is built.
    QCOMPARE(w.find<QLineEdit>("branchCodeField")->text(), code.toUpper());
    QTest::keyClick(w.find<QLineEdit>("branchCodeField"), Qt::Key_Return);
    QTest::keyClicks(w.find<QLineEdit>("branchLocationField"), location);
    QTest::keyClick(w.find<QLineEdit>("branchLocationField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    if (sent.isEmpty()) {
      settle();
      QCOMPARE(w.server.countOf("POST", kBranches), 0);
      QCOMPARE(w.toasts.count(), 0);
      return;
    }
    // Two GETs: the first load and the reload after a create.
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kBranches) == 2; }));
    QCOMPARE(w.lastBody("POST", kBranches), sent);
  }

  // The server stored a new branch but its answer was lost: the sheet stays open with what was
  // typed and the failure toasted; pressing again makes the branch once, and the list and the
  // session show it once. Cancelled instead, the sheet reads the list again, which shows the
  // branch the server stored.
  void branchAddedAgainAfterALostAnswer_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("pressed again") << false;
    QTest::newRow("cancelled") << true;
  }
  void branchAddedAgainAfterALostAnswer() {
    QFETCH(bool, cancelled);
    // Counts how many branches the POST handler created; the GET handler reads it to list those
    // branches too.
    std::atomic<int> made{0};
    SettingsWorld w;
    const QJsonArray kept{branchJson("b-1", "Kariakoo", "KAR", QJsonValue()),
                          branchJson("b-2", "Mwenge", "MWE", QJsonValue())};
    // Each handled POST creates a new branch numbered b-new-1, b-new-2 and so on, so a duplicate
    // create would show as a second number.
    w.server.on("POST", kBranches, [&made](const RecordedRequest&) {
      return FakeResponse::json(201, branchJson(QStringLiteral("b-new-%1").arg(++made), "Sinza", "SIN", "Shekilango"));
    });
    w.openBranches(kept);
    // Installed after openBranches so the first load uses the fixed list; later loads also list
    // every branch created so far.
    w.server.on("GET", kBranches, [&made, kept](const RecordedRequest&) {
      QJsonArray items = kept;
      for (int n = 1; n <= made; ++n) items << branchJson(QStringLiteral("b-new-%1").arg(n), "Sinza", "SIN", "Shekilango");
      return FakeResponse::json(QJsonObject{{"items", items}});
    });
    // With dedup on, a repeated idempotency key gets the stored answer without calling the handler
    // again, which keeps made at 1; lost answers make the client see a connection failure after
    // the server has already created the branch.
    w.server.setIdempotencyDedup(true);
    w.server.setLoseAnswersTo("POST", kBranches, true);
    // Opens the sheet, types the branch into its fields and presses Enter in the last one.
    w.click("addBranchButton");
    QVERIFY(waitUntil([&] { return w.topSheet() && w.topSheet()->findChild<QLineEdit*>("branchNameField"); }));
    // A QPointer becomes null if the sheet is destroyed, so the checks on the same sheet read
    // safely.
    QPointer<QWidget> sheet = w.topSheet();
    auto field = [&sheet](const char* name) { return sheet->findChild<QLineEdit*>(QLatin1String(name)); };
    const std::pair<const char*, QString> typed[] = {
        {"branchNameField", "Sinza"}, {"branchCodeField", "sin"}, {"branchLocationField", "Shekilango"}};
    for (const auto& [name, text] : typed) {
      field(name)->setFocus();
      QTest::keyClicks(field(name), text);
    }
    QTest::keyClick(field("branchLocationField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Unable to connect. Check your internet connection."));
    QCOMPARE(made.load(), 1);
    // After the failure the same sheet is still on top, with each typed value kept and the code
    // upper-cased.
    QCOMPARE(w.topSheet(), sheet.data());
    QCOMPARE(field("branchNameField")->text(), QStringLiteral("Sinza"));
    QCOMPARE(field("branchCodeField")->text(), QStringLiteral("SIN"));
    QCOMPARE(field("branchLocationField")->text(), QStringLiteral("Shekilango"));
    // The create button is enabled again once the failed request ends.
    QVERIFY(waitUntil([&] { return sheet->findChild<QPushButton*>("addBranchCreate")->isEnabled(); }));
    // No reload happened yet: only the initial GET.
    QCOMPARE(w.server.countOf("GET", kBranches), 1);

    w.server.setLoseAnswersTo("POST", kBranches, false);
    // Answers reach the client again; the second pass either repeats the create or cancels the
    // sheet.
    QTest::mouseClick(sheet->findChild<QPushButton*>(cancelled ? "addBranchCancel" : "addBranchCreate"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.topSheet() == nullptr; }));
    QVERIFY(waitUntil([&] { return w.server.countOf("GET", kBranches) == 2 && w.find("branchCard_b-new-1"); }));
    // Still one branch made: a repeated create carries the same idempotency key and is
    // deduplicated, and a cancel sends no POST.
    QCOMPARE(made.load(), 1);
    const auto sent = w.server.requestsTo("POST", kBranches);
    // The first POST carries an idempotency key, and the last carries the same one; with a cancel
    // both ends are that single request.
    QVERIFY(!sent.front().header("X-Idempotency-Key").isEmpty());
    QCOMPARE(sent.back().header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
    QCOMPARE(w.toasts.count(), 1);
    int sinza = 0;
    // Counts branches named "Sinza" in the session, which must hold exactly one despite the two
    // creates.
    for (const Branch& b : w.session->state().branches) sinza += b.name == QStringLiteral("Sinza");
    QCOMPARE(sinza, 1);
  }

  // ---- Password ----

  void passwordChecks_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<QString>("confirmError");
    // The minimum is 6 characters, counted before any trimming, so six blanks pass; the
    // confirmation must match exactly, so a trailing blank fails; an empty form gives both "enter"
    // messages.
    QTest::newRow("five") << "abcde" << "abcde" << "Password must be at least 6 characters" << "";
    QTest::newRow("six") << "abcdef" << "abcdef" << "" << "";
    QTest::newRow("trailing blank") << "abcdef" << "abcdef " << "" << "Passwords do not match";
    QTest::newRow("empty") << "" << "" << "Enter new password" << "Confirm your password";
    QTest::newRow("blanks count") << "      " << "      " << "" << "";
  }
  void passwordChecks() {
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, passwordError);
    QFETCH(QString, confirmError);
    QCOMPARE(ChangePasswordScreen::newPasswordError(password), passwordError);
    QCOMPARE(ChangePasswordScreen::confirmPasswordError(password, confirm), confirmError);
  }

  // At 800 wide, the errors of an empty form show under their fields without moving them: the
  // confirmation field keeps its height and the button stays where it was.
  void errorsLeaveTheFormStill() {
    SettingsWorld w;
    w.open(800);
    w.push<ChangePasswordScreen>("/change-password");
    // The FormField wrapping the confirmation input is measured, so its height includes any room
    // kept for an error.
    auto* confirm = qobject_cast<FormField*>(w.find<QWidget>("confirmPasswordField")->parentWidget());
    auto* submit = w.find<QWidget>("changePasswordButton");
    settle();
    // The height and the button's window position are read after settle, once the form has laid
    // out.
    const int height = confirm->height();
    const QPoint button = submit->mapTo(w.window.get(), QPoint());
    w.type("newPasswordField", "new-pass");
    // "other-pass" does not match "new-pass", so the confirmation gets an error.
    w.type("confirmPasswordField", "other-pass");
    w.click("changePasswordButton");
    settle();
    QVERIFY(confirm->hasError());
    QCOMPARE(confirm->height(), height);
    QCOMPARE(submit->mapTo(w.window.get(), QPoint()), button);
  }

  // The report time is a field at rest: nothing of it is drawn in the error red.
  void reportTimeFieldIsNotRedAtRest_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void reportTimeFieldIsNotRedAtRest() {
    QFETCH(bool, dark);
    // The theme is applied before the world is built so the screen takes its colours on creation.
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    SettingsWorld w;
    w.openBusiness(tenantJson({{"daily_report_time", "21:00"}}));
    auto* field = w.find<QPushButton>("reportTimeField");
    settle();
    QImage image = field->grab().toImage();
    // The device pixel ratio is reset and the image scaled to the widget's size, so pixels are
    // counted per logical pixel.
    image.setDevicePixelRatio(1.0);
    image = image.scaled(field->size());
    const QColor red = colors(field).error;
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        // A pixel counts as red when each channel lies within 40 of the theme's error colour.
        if (std::abs(p.red() - red.red()) < 40 && std::abs(p.green() - red.green()) < 40 &&
            std::abs(p.blue() - red.blue()) < 40)
          ++redPixels;
      }
    // The light theme is restored before the comparison, since a failing QCOMPARE returns at once
    // and would otherwise leave the dark theme for later tests.
    applyAppTheme(AppTheme::lightTheme());
    QCOMPARE(redPixels, 0);
  }

  // Normal mode sends the current password first, closes and says so.
  void normalChange() {
    SettingsWorld w;
    w.server.onJson("POST", kChangePassword, 200, QJsonObject{{"message", "ok"}});
    w.open();
    auto* screen = w.push<ChangePasswordScreen>("/change-password");
    // Without the "forced" parameter and without the session flag the screen is in normal mode,
    // with a back button and the title "Change Password".
    QVERIFY(!screen->isForced());
    QVERIFY(w.shows("changePasswordBack"));
    QCOMPARE(screen->title(), QStringLiteral("Change Password"));
    QVERIFY(waitUntil([&] { return w.find<QLineEdit>("currentPasswordField")->hasFocus(); }));
    // An empty submit puts an error under the current password field and sends nothing.
    w.click("changePasswordButton");
    settle();
    QCOMPARE(w.error("currentPasswordField"), QStringLiteral("Enter current password"));
    QCOMPARE(w.server.countOf("POST", kChangePassword), 0);
    // By keyboard: Enter steps through the fields and submits from the last.
    w.type("currentPasswordField", "old-pass");
    QTest::keyClick(w.find<QLineEdit>("currentPasswordField"), Qt::Key_Return);
    QVERIFY(w.find<QLineEdit>("newPasswordField")->hasFocus());
    QTest::keyClicks(w.find<QLineEdit>("newPasswordField"), "new-pass");
    QTest::keyClick(w.find<QLineEdit>("newPasswordField"), Qt::Key_Return);
    QTest::keyClicks(w.find<QLineEdit>("confirmPasswordField"), "new-pass");
    QTest::keyClick(w.find<QLineEdit>("confirmPasswordField"), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    // The body keys are in the order current_password, new_password, confirm_password.
    QCOMPARE(w.lastRawBody("POST", kChangePassword),
             QByteArray(R"({"current_password":"old-pass","new_password":"new-pass","confirm_password":"new-pass"})"));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: Password changed successfully"));
  }

  // Forced: no current password, no way back, and the session's home once set.
  void forcedChange_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("home");
    // The home the session reaches after a forced change: staff to "/home", agent to "/agent".
    QTest::newRow("staff") << "staff" << "/home";
    QTest::newRow("agent") << "agent" << "/agent";
  }
  void forcedChange() {
    QFETCH(QString, role);
    QFETCH(QString, home);
    SettingsWorld w(role);
    // Both the session's flag and the user's flag are set on a copy of the state, which is then
    // published.
    AuthState held = w.session->state();
    held.mustChangePassword = true;
    held.user->mustChangePassword = true;
    w.signInAs(held);
    w.server.onJson("POST", kChangePassword, 200, QJsonObject{{"message", "ok"}});
    w.open();
    // Opened over another page (as the sign-in flow may): the session's flag alone makes it
    // forced, and the page below is out of reach.
    QVERIFY(w.push<ChangePasswordScreen>("/change-password"));
    settle();
    auto* screen = w.find<ChangePasswordScreen>("changePasswordScreen");
    QVERIFY(screen->isForced());
    QCOMPARE(screen->title(), QStringLiteral("Set Your Password"));
    QVERIFY(!w.find<QLineEdit>("currentPasswordField"));
    QVERIFY(!w.shows("changePasswordBack"));
    QVERIFY(w.shows("changePasswordForcedNotice"));
    // Neither Escape nor Alt+Left leaves the page while the change is forced.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_Left, Qt::AltModifier}}) {
      QTest::keyClick(w.find<QLineEdit>("newPasswordField"), key, modifiers);
      settle();
      QCOMPARE(w.router().location(), QStringLiteral("/change-password"));
    }
    w.type("newPasswordField", "brand-new");
    w.type("confirmPasswordField", "brand-new");
    w.click("changePasswordButton");
    QVERIFY(waitUntil([&] { return w.router().location() == home; }));
    // With no current password field, the body starts with new_password.
    QCOMPARE(w.lastRawBody("POST", kChangePassword),
             QByteArray(R"({"new_password":"brand-new","confirm_password":"brand-new"})"));
    QVERIFY(!w.session->state().mustChangePassword);
    // The cleared flag is written to the secure store as the string "false".
    QCOMPARE(w.refusing->values().value("must_change_password"), QStringLiteral("false"));
    QVERIFY(!w.router().canPop());  // the session's home replaced the stack
  }

  // A refused change keeps the fields; once the server took the password, a flag that cannot be
  // cleared signs out to the sign-in page instead of holding the user on a change that can no
  // longer succeed.
  void forcedChangeFailures() {
    SettingsWorld w(QStringLiteral("staff"));
    AuthState held = w.session->state();
    // Only the session's flag is set here; that is enough to make the screen forced.
    held.mustChangePassword = true;
    w.signInAs(held);
    w.server.onJson("POST", kChangePassword, 422, QJsonObject{{"detail", "Password too weak"}});
    // Reached by a detached navigation that carries "forced=true" in its query.
    w.open().goDetached("/change-password?forced=true");
    QVERIFY(waitUntil([&] { return w.router().location() == "/change-password?forced=true"; }));
    settle();
    w.type("newPasswordField", "brand-new");
    w.type("confirmPasswordField", "brand-new");
    w.click("changePasswordButton");
    // A 422 with a "detail" text shows it in a toast, keeps the typed password and enables the
    // button again.
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Password too weak"));
    QCOMPARE(w.find<QLineEdit>("newPasswordField")->text(), QStringLiteral("brand-new"));
    QVERIFY(w.find<QPushButton>("changePasswordButton")->isEnabled());

    w.server.onJson("POST", kChangePassword, 200, QJsonObject{{"message", "ok"}});
    // From now on, writing the flag's key to the store throws, so the server accepts the password
    // but the flag cannot be cleared locally.
    w.refusing->refusedKey = QStringLiteral("must_change_password");
    w.click("changePasswordButton");
    // The screen then signs out to "/login", toasts the store's exception message and leaves the
    // session unauthenticated; two POSTs reached the server in all.
    QVERIFY(waitUntil([&] { return w.router().location() == "/login"; }));
    QCOMPARE(w.toasts.last(), QStringLiteral("error: Keychain write refused"));
    QVERIFY(!w.session->state().isAuthenticated);
    QCOMPARE(w.server.countOf("POST", kChangePassword), 2);
  }

  // ---- Profile ----

  // No "email" key without an address; an account's number cannot be emptied away.
  void profileSave() {
    SettingsWorld w;
    AuthState state = w.session->state();
    // The user has no email and a phone number, so the email field shows empty and read-only.
    state.user->email.reset();
    state.user->phoneNumber = QStringLiteral("+255712345678");
    w.signInAs(state);
    w.server.onJson("PUT", kMe, 200,
                    QJsonObject{{"id", "u-1"},
                                {"name", "Asha M"},
                                {"role", "owner"},
                                {"tenant_id", "t-1"},
                                {"phone_number", "+255712000000"}});
    w.open();
    w.push<ProfileEditScreen>("/profile/edit");
    QCOMPARE(w.find<QLineEdit>("profileEmailField")->text(), QString());
    QVERIFY(w.find<QLineEdit>("profileEmailField")->isReadOnly());
    // A phone of blanks counts as removing the number, which is refused under its field with no
    // request sent.
    w.type("profilePhoneField", "  ");
    w.click("profileSaveButton");
    settle();
    QCOMPARE(w.error("profilePhoneField"), QStringLiteral("Phone number cannot be removed"));
    QCOMPARE(w.server.countOf("PUT", kMe), 0);

    // A name of blanks fails on its own even with the phone restored.
    w.type("profileNameField", "  ");
    w.type("profilePhoneField", "+255712000000");
    w.click("profileSaveButton");
    settle();
    QCOMPARE(w.error("profileNameField"), QStringLiteral("Name is required"));
    w.type("profileNameField", " Asha M ");
    w.click("profileSaveButton");
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    // The body has no "email" key, holds the name trimmed, and keeps key order name then
    // phone_number.
    QCOMPARE(w.lastRawBody("PUT", kMe), QByteArray(R"({"name":"Asha M","phone_number":"+255712000000"})"));
    QCOMPARE(w.toasts.last(), QStringLiteral("notice: Profile updated"));
  }

  // ---- Help ----

  void supportLinks() {
    // The email link carries an encoded subject, the phone link keeps the plus sign, and the chat
    // link keeps only the phone's digits in its path and percent-encodes the message, "&", "+",
    // "=" and "?" included.
    QCOMPARE(HelpSupportScreen::emailLink("help@duka.co.tz").toString(QUrl::FullyEncoded),
             QStringLiteral("mailto:help@duka.co.tz?subject=Zorvek%20Support"));
    QCOMPARE(HelpSupportScreen::phoneLink("+255700000001").toString(QUrl::FullyEncoded),
             QStringLiteral("tel:+255700000001"));
    QCOMPARE(HelpSupportScreen::chatLink("https://chat.example/", "+255 700 000 001", "Hi & 1+1=2?").toString(QUrl::FullyEncoded),
             QStringLiteral("https://chat.example/255700000001?text=Hi%20%26%201%2B1%3D2%3F"));
    // isLaunchable refuses each of these: plain http, file, javascript and a mailto with no
    // address.
    for (const char* refused : {"http://chat.example/1", "file:///etc/passwd", "javascript:alert(1)", "mailto:"})
      QVERIFY2(!HelpSupportScreen::isLaunchable(QUrl(QString::fromLatin1(refused))), refused);
  }

  // Five questions, all collapsed; a tile opens by Space; each card hands its one link over.
  void helpScreen() {
    SettingsWorld w;
    w.open();
    w.push<HelpSupportScreen>("/help-support");
    // Five FAQ tiles, each collapsed with its answer label hidden.
    QList<FaqTile*> tiles = w.window->findChildren<FaqTile*>();
    QCOMPARE(tiles.size(), 5);
    for (FaqTile* tile : tiles) {
      QVERIFY(!tile->isExpanded());
      QVERIFY(!tile->findChild<QLabel*>("faqAnswer")->isVisibleTo(w.window.get()));
    }
    QCOMPARE(HelpSupportScreen::faqs().at(2).answer,
             QString::fromUtf8("Go to More \u2192 Staff Management and tap \"Invite Staff\". Enter their name and "
                               "email or phone number. They will receive login credentials automatically."));
    tiles[0]->header()->setFocus();
    // Space on the focused header expands the tile and shows its answer.
    QTest::keyClick(tiles[0]->header(), Qt::Key_Space);
    QVERIFY(tiles[0]->isExpanded());
    QVERIFY(tiles[0]->findChild<QLabel*>("faqAnswer")->isVisibleTo(w.window.get()));

    // Each card launches one URL, recorded in click order: mailto, https, tel.
    for (const char* card : {"helpEmailCard", "helpChatCard", "helpPhoneCard"}) w.click(card);
    settle();
    QCOMPARE(w.launched.size(), 3);
    QCOMPARE(w.launched[0].scheme(), QStringLiteral("mailto"));
    QVERIFY(w.launched[0].toString(QUrl::FullyEncoded).endsWith("?subject=Zorvek%20Support"));
    QCOMPARE(w.launched[1].scheme(), QStringLiteral("https"));
    QVERIFY(w.launched[1].toString(QUrl::FullyEncoded).endsWith("?text=Hello%2C%20I%20need%20help%20with%20Zorvek"));
    QCOMPARE(w.launched[2].scheme(), QStringLiteral("tel"));
    // The launcher returned true for each, so no error toast appears.
    QCOMPARE(w.toasts.count(), 0);
  }

  // Each way of reaching support stands on its own coloured square: the icon's colour on the
  // square's fill, in either theme.
  void helpCardsHaveColouredSquares_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void helpCardsHaveColouredSquares() {
    QFETCH(bool, dark);
    applyAppTheme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    // Restores the light theme at scope end, so a failing check does not leave the dark theme for
    // later tests.
    const auto lightAfter = qScopeGuard([] { applyAppTheme(AppTheme::lightTheme()); });
    SettingsWorld w;
    w.open();
    w.push<HelpSupportScreen>("/help-support");
    settle();
    const AppColorScheme& c = colors(w.window.get());
    const AppSemanticColors& s = semanticColors(w.window.get());
    // The expected fill per card: primary container for email, success container for chat, highest
    // surface container for phone.
    const QList<std::pair<const char*, QColor>> squares{
        {"helpEmailCard", c.primaryContainer}, {"helpChatCard", s.successContainer},
        {"helpPhoneCard", c.surfaceContainerHighest}};
    for (const auto& [card, fill] : squares) {
      auto* square = w.find<QWidget>(QLatin1String(card))->findChild<QWidget*>("menuRowIconSquare");
      QVERIFY2(square && square->isVisible(), card);
      // Each square is 40x40 logical pixels.
      QCOMPARE(square->size(), QSize(40, 40));
      const QImage shot = square->grab().toImage();
      // The point (20, 3) lies on the square's top middle, away from the centred icon, and is
      // scaled by the grab's device pixel ratio; comparing rgb() ignores alpha.
      QCOMPARE(shot.pixelColor(QPoint(20, 3) * shot.devicePixelRatio()).rgb(), fill.rgb());
      // The square is centred on the row's text column.
      auto* row = square->parentWidget();
      // The square's vertical centre may stand at most 1 px from the middle of its parent row.
      const int rowMiddle = row->height() / 2;
      QVERIFY(qAbs(square->geometry().center().y() - rowMiddle) <= 1);
    }
  }
};

ZORVEK_TEST(SettingsScreensTest);

#include "test_settings_screens.moc"
