// Pictures of the signed-in shell: the main layout with an owner's session, with the sidebar or
// the floating dock as the window width decides, online and offline.
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/navigation_provider.h"
#include "screens/shell/main_layout.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted_session.h"

namespace {

QWidget* mainLayout(const PreviewContext& preview, AuthState session, bool online, NavigationStyle style) {
  ProviderContainer& c = *preview.container;
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {online ? ConnectionKind::wifi : ConnectionKind::none};
  c.overrideProvider(connectivityMonitorProvider,
                     [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  installScriptedSession(c).publish(std::move(session));
  // Previews run with test-mode settings: this choice never reaches the user's preferences.
  c.read(navigationStyleProvider).setStyle(style);
  return new MainLayout(c);
}

}  // namespace

ZORVEK_PREVIEW("main-layout") {
  return mainLayout(preview, scripted_session::owner(), true, NavigationStyle::automatic);
}

ZORVEK_PREVIEW("main-layout-offline") {
  return mainLayout(preview, scripted_session::owner(), false, NavigationStyle::automatic);
}

// A staff member who may sell and record expenses: three of the five tabs, no branch switcher.
ZORVEK_PREVIEW("main-layout-staff") {
  return mainLayout(preview, scripted_session::signedIn(QStringLiteral("cashier"), {"sales:view", "expenses:view"}),
                    true, NavigationStyle::sidebar);
}
