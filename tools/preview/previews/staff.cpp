// The staff screens: the list (owner, a revoked member, one pending login; none yet; a failed
// load), the invitation, the credentials sheet over it, and the permissions editor. A local fake
// server and a database file of the preview's own feed the real loading code.
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>

#include "local_world.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/staff/edit_staff_permissions_screen.h"
#include "screens/staff/invite_staff_screen.h"
#include "screens/staff/staff_credentials_sheet.h"
#include "screens/staff/staff_list_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "widgets/app_bottom_sheet.h"

namespace {

FakeServer& server() {
  static FakeServer instance;
  return instance;
}

QJsonObject member(const char* id, const char* name, QJsonObject extra) {
  extra["id"] = id;
  extra["name"] = name;
  if (!extra.contains("role")) extra["role"] = "staff";
  if (!extra.contains("is_active")) extra["is_active"] = true;
  return extra;
}

QJsonArray team() {
  return {member("u-owner", "Asha Mwinyi", {{"role", "owner"}, {"email", "asha@duka.co.tz"}}),
          member("u-juma", "Juma Said",
                 {{"staff_id", "STF-7K3M9Q"},
                  {"email", "juma@duka.co.tz"},
                  {"phone_number", "255712345678"},
                  {"permissions", QJsonArray{"sales:view", "sales:record", "reports:view"}}}),
          member("u-neema", "Neema Kweka", {{"staff_id", "STF-ABC234"}, {"must_change_password", true}}),
          member("u-rehema", "Rehema Ally", {{"is_active", false}, {"phone_number", "255754333444"}}),
          member("u-baraka", "baraka mushi", {})};
}

// A signed-in owner over a database file of this run; the server lists `users` (none: no server).
void staffWorld(const PreviewContext& preview, const std::optional<QJsonArray>& users) {
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  if (users) {
    useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
    server().onJson("GET", "/api/v1/users", 200, *users);
  }
  installScriptedSession(c).publish(scripted_session::owner());
}

// The list, shown once so its first load runs, and held until it has left the skeleton.
StaffListScreen* loadedList(const PreviewContext& preview) {
  // Shown in a host of its own first (so the list itself was never shown or hidden by hand), then
  // handed over to the preview's window.
  QWidget host;
  auto* list = new StaffListScreen(*preview.container, &host);
  host.resize(preview.width, preview.height > 0 ? preview.height : 800);
  list->resize(host.size());
  host.show();
  auto* states = list->findChild<QStackedWidget*>(QStringLiteral("staffStates"));
  // The skeleton while the (empty) cache is read, then the server's answer.
  waitUntil([states] { return states->currentIndex() == 0; }, std::chrono::seconds(3));
  waitUntil([states] { return states->currentIndex() != 0; }, std::chrono::seconds(5));
  list->setParent(nullptr);
  return list;
}

QCoro::Task<> showCredentials(QWidget* over) {
  AppBottomSheetOptions options;
  options.isDismissible = false;
  options.enableDrag = false;
  auto* sheet = new StaffCredentialsSheet(QStringLiteral("STF-ABC234"), QStringLiteral("Kw7m-Pq3x-Zr9t"));
  auto showing = showAppBottomSheet<bool>(over, sheet, std::move(options));
  co_await std::move(showing);
}

}  // namespace

ZORVEK_PREVIEW("staff-list") {
  staffWorld(preview, team());
  return loadedList(preview);
}

ZORVEK_PREVIEW("staff-list-empty") {
  staffWorld(preview, QJsonArray{});
  return loadedList(preview);
}

ZORVEK_PREVIEW("staff-list-error") {
  staffWorld(preview, std::nullopt);
  return loadedList(preview);
}

ZORVEK_PREVIEW("staff-invite") {
  staffWorld(preview, team());
  auto* invite = new InviteStaffScreen(*preview.container);
  invite->findChild<QLineEdit*>(QStringLiteral("inviteStaffNameField"))->setText(QStringLiteral("Neema Kweka"));
  return invite;
}

ZORVEK_PREVIEW("staff-credentials") {
  staffWorld(preview, team());
  auto* invite = new InviteStaffScreen(*preview.container);
  QTimer::singleShot(0, invite, [invite] { detach(showCredentials(invite), QStringLiteral("preview credentials")); });
  return invite;
}

ZORVEK_PREVIEW("staff-permissions") {
  staffWorld(preview, team());
  StaffUser juma = StaffUser::fromJson(team().at(1).toObject());
  return new EditStaffPermissionsScreen(*preview.container, juma);
}
