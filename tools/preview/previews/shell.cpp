// Pictures of the signed-in shell: the main layout with an owner's session, with the sidebar or
// the floating dock as the window width decides, online and offline.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/navigation_provider.h"
#include "screens/shell/main_layout.h"
#include "screens/shell/navigation_sidebar.h"
#include "providers/tutorial_provider.h"
#include "services/api_client.h"
#include "services/connectivity_service.h"
#include "support/fake_server.h"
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

// The owner's branch menu as it opens under the branch chip (drawn into the picture: the real
// menu is a pop-up window of its own).
ZORVEK_PREVIEW("main-layout-branch-menu") {
  AuthState owner = scripted_session::owner();
  owner.branches << scripted_session::branch(QStringLiteral("b-3"), QStringLiteral("Mlimani City Mall, ghorofa ya pili"),
                                             QStringLiteral("MLC"));
  auto* layout = static_cast<MainLayout*>(mainLayout(preview, owner, true, NavigationStyle::sidebar));
  QTimer::singleShot(0, layout, [layout] {
    auto* sidebar = layout->findChild<NavigationSidebar*>();
    auto* chip = layout->findChild<QWidget*>(QStringLiteral("branchChip"));
    QMenu* menu = sidebar ? sidebar->branchMenu() : nullptr;
    if (!menu || !chip) return;
    menu->ensurePolished();
    menu->adjustSize();
    auto* picture = new QLabel(layout);
    picture->setPixmap(menu->grab());
    picture->move(chip->mapTo(layout, QPoint(0, chip->height() + 4)));
    picture->adjustSize();
    picture->show();
  });
  return layout;
}

// With how-to videos for every tab, so the how-to button shows beside the offline pill.
ZORVEK_PREVIEW("main-layout-howto") {
  static FakeServer server;
  server.onJson("GET", "/api/v1/tutorial-videos", 200,
                QJsonArray{QJsonObject{{"title", "Getting started"}, {"video_url", "https://videos.zorvek.test/1"}}});
  const QString base = server.baseUrl();
  preview.container->overrideWithValue(apiClientOptionsProvider, std::make_shared<ApiClient::Options>(ApiClient::Options{
                                                                     base, std::chrono::seconds(2), std::chrono::seconds(2)}));
  QWidget* layout = mainLayout(preview, scripted_session::owner(), false, NavigationStyle::automatic);
  // The picture is taken right after this returns: wait here (at most 3 s) for the list.
  auto& videos = preview.container->read(tutorialVideosProvider);
  QElapsedTimer waited;
  waited.start();
  while (videos.state().isLoading && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return layout;
}
