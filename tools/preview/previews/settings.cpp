// The account and business settings: the company profile (an owner, with the daily report, and a
// staff member, without), the branches, the own profile, the password change (normal and forced)
// and help. A local fake server of the preview's own feeds the real loading code.
#include <QJsonArray>
#include <QJsonObject>

#include "local_world.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "screens/settings/branch_management_screen.h"
#include "screens/settings/business_edit_screen.h"
#include "screens/settings/change_password_screen.h"
#include "screens/settings/help_support_screen.h"
#include "screens/settings/profile_edit_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

FakeServer& server() {
  static FakeServer instance;
  return instance;
}

QJsonObject branch(const char* id, const char* name, const char* code, const QJsonValue& location, bool primary,
                   const char* status = "active") {
  return {{"id", id},           {"tenant_id", "t-1"}, {"name", name},         {"code", code},
          {"location", location}, {"status", status}, {"is_primary", primary}, {"timezone", "Africa/Dar_es_Salaam"}};
}

// A signed-in user of `role` over a database file of this run, with the business and its
// branches on the local server.
void settingsWorld(const PreviewContext& preview, const QString& role) {
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  server().onJson("GET", "/api/v1/auth/my-business", 200,
                  QJsonObject{{"id", "t-1"},
                              {"name", "Duka la Mama Asha"},
                              {"subdomain", "mama-asha"},
                              {"business_type", "retail_shop"},
                              {"region", "dar_es_salaam"},
                              {"daily_report_time", "21:00"}});
  server().onJson("GET", "/api/v1/branches", 200,
                  QJsonObject{{"items", QJsonArray{branch("b-1", "Kariakoo", "KAR", "Msimbazi St", true),
                                                   branch("b-2", "Mwenge", "MWE", QJsonValue(), false),
                                                   branch("b-3", "Sinza", "SIN", "Shekilango Rd", false, "inactive")}}});
  AuthState state = scripted_session::signedIn(role);
  if (state.user) {
    state.user->email = QStringLiteral("asha@duka.co.tz");
    state.user->phoneNumber = QStringLiteral("+255712345678");
  }
  installScriptedSession(c).publish(state);
}

// Shown once in a host of its own so its first load runs, held until `ready`, then handed over.
template <class Screen, class Ready>
Screen* loaded(const PreviewContext& preview, Ready ready) {
  QWidget host;
  auto* screen = new Screen(*preview.container, &host);
  host.resize(preview.width, preview.height > 0 ? preview.height : 800);
  screen->resize(host.size());
  host.show();
  waitUntil([screen, ready] { return ready(screen); }, std::chrono::seconds(5));
  screen->setParent(nullptr);
  return screen;
}

BusinessEditScreen* companyProfile(const PreviewContext& preview, const QString& role) {
  settingsWorld(preview, role);
  return loaded<BusinessEditScreen>(
      preview, [](BusinessEditScreen* s) { return s->phase() != BusinessEditScreen::Phase::loading; });
}

}  // namespace

ZORVEK_PREVIEW("company-profile-owner") { return companyProfile(preview, QStringLiteral("owner")); }

ZORVEK_PREVIEW("company-profile-staff") { return companyProfile(preview, QStringLiteral("staff")); }

ZORVEK_PREVIEW("branches") {
  settingsWorld(preview, QStringLiteral("owner"));
  return loaded<BranchManagementScreen>(preview, [](BranchManagementScreen* s) {
    return s->findChild<QWidget*>(QStringLiteral("branchCard_b-2")) != nullptr;
  });
}

ZORVEK_PREVIEW("profile-edit") {
  settingsWorld(preview, QStringLiteral("owner"));
  return new ProfileEditScreen(*preview.container);
}

ZORVEK_PREVIEW("change-password") {
  settingsWorld(preview, QStringLiteral("owner"));
  return new ChangePasswordScreen(*preview.container, false);
}

ZORVEK_PREVIEW("change-password-forced") {
  settingsWorld(preview, QStringLiteral("staff"));
  return new ChangePasswordScreen(*preview.container, true);
}

ZORVEK_PREVIEW("help-support") {
  settingsWorld(preview, QStringLiteral("owner"));
  return new HelpSupportScreen(*preview.container);
}
