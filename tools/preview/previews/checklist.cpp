// Pictures of the owner's setup checklist card (unfinished with AI suggestions, finished) and
// of the how-to videos sheet, fed by a local fake server so the real loading code runs.
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/setup_checklist_provider.h"
#include "providers/tutorial_provider.h"
#include "providers/navigation_provider.h"
#include "screens/home/setup_checklist_card.h"
#include "screens/shell/main_layout.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "screens/tutorial/tutorial_fab.h"
#include "screens/tutorial/tutorial_videos_sheet.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "theme/theme_controller.h"

namespace {

// One server for the preview's run (the tool renders one picture and exits).
FakeServer& server() {
  // Built on first use; the checklist card, the videos list and localClient all talk to this one
  // instance, so routes registered in one helper are the ones the others' requests reach.
  static FakeServer instance;
  return instance;
}

std::shared_ptr<ApiClient> localClient() {
  // Each call makes a fresh client aimed at the local server, with two five-second durations and
  // an in-memory secure store, so the requests never read the real store.
  return std::make_shared<ApiClient>(ApiClient::Options{server().baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)},
                                     SecureStorageService(std::make_shared<InMemorySecureStore>()));
}

// Builds the background page that each preview fills; callers get at its column through layout()
// and cast it back to QVBoxLayout.
QWidget* page(const PreviewContext& preview) {
  auto* page = new QWidget;
  // Without auto-fill the Window colour set below would not be painted behind the children.
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, appBackground(page));
  page->setPalette(pal);
  auto* column = new QVBoxLayout(page);
  // Previews 1024 px wide or more get 32 px margins on every side and narrower ones 16; for
  // example, a 390 px phone width gives 16.
  const int pad = preview.width >= 1024 ? 32 : 16;
  column->setContentsMargins(pad, pad, pad, pad);
  return page;
}

// Builds the onboarding status body: seven required items, of which the first done are completed
// with count 1; for example, done 2 ticks business_profile and add_product_category and reports
// required_done 2 of 7.
QJsonObject status(int done, bool aiEnabled) {
  const char* keys[] = {"business_profile",     "add_product_category", "add_product",      "add_service",
                        "add_expense_category", "record_first_expense", "record_first_sale"};
  QJsonArray items;
  for (int i = 0; i < 7; ++i)
    items.append(QJsonObject{{"key", keys[i]}, {"completed", i < done}, {"count", i < done ? 1 : 0}, {"required", true}});
  return QJsonObject{{"items", items}, {"required_total", 7}, {"required_done", done}, {"ai_enabled", aiEnabled},
                     {"business_type", "retail"}};
}

QWidget* checklistCard(const PreviewContext& preview, int done, bool aiEnabled) {
  ProviderContainer& c = *preview.container;
  // Registered before the card and its notifier exist, so the first status request already finds
  // this answer.
  server().onJson("GET", "/api/v1/onboarding/status", 200, status(done, aiEnabled));
  installScriptedSession(c).publish(scripted_session::owner());
  // Swaps the checklist notifier's factory for one whose onboarding service goes through
  // localClient, while it keeps the container's own secure storage.
  c.overrideProvider(setupChecklistProvider, [](ProviderContainer& c) {
    return std::make_shared<SetupChecklistNotifier>(c, std::make_shared<OnboardingService>(localClient()),
                                                    c.read(secureStorageProvider));
  });
  QWidget* p = page(preview);
  auto* card = new SetupChecklistCard(c, p);
  // The cast holds because page() installed a QVBoxLayout on p.
  auto* column = static_cast<QVBoxLayout*>(p->layout());
  column->addWidget(card);
  // The stretch keeps the card at the top instead of centring it in the column.
  column->addStretch(1);
  // Blocks for up to five seconds until the notifier holds a status, so the page is returned with
  // the server's answer applied rather than an empty card.
  waitUntil([&c] { return c.read(setupChecklistProvider).state().status.has_value(); }, std::chrono::seconds(5));
  return p;
}

// One entry of the videos list; video_url is a fixed prefix plus the title, and duration_label is
// left out when duration is null, as for the bulk-entry video.
QJsonObject video(const char* title, const char* description, const char* category, const char* duration) {
  QJsonObject v{{"title", title}, {"description", description}, {"category", category},
                {"video_url", QString("https://videos.example.com/zorvek/") + title}};
  if (duration) v["duration_label"] = duration;
  return v;
}

// Serves the how-to videos to the preview's container through the local server.
void serveVideos(ProviderContainer& c) {
  server().onJson(
      "GET", "/api/v1/tutorial-videos", 200,
      QJsonArray{video("A tour of Zorvek", "The home screen, the tabs and where everything lives.", "general", "2:10"),
                 video("Add products and stock",
                       "Create categories and products, set selling prices and reorder levels so the home screen can "
                       "warn you before anything runs out.",
                       "inventory", "2:30"),
                 video("Bulk entry from a spreadsheet", "", "inventory", nullptr),
                 video("Record your first sale", "Add items to the cart and take payment.", "sales", "1:45")});
  // The static means the factory builds one client on its first call, keeps it for the whole run
  // and shares it with every service it makes.
  c.overrideProvider(tutorialServiceProvider, [](ProviderContainer&) {
    static std::shared_ptr<ApiClient> client = localClient();
    return std::make_shared<TutorialService>(*client);
  });
  // Waits until the list stops loading, so anything built afterwards starts from the served
  // videos.
  auto& loaded = c.read(tutorialVideosProvider);
  waitUntil([&loaded] { return !loaded.state().isLoading; }, std::chrono::seconds(5));
}

}  // namespace

// Two of seven steps done with AI suggestions on; the complete variant ticks all seven with AI
// off.
ZORVEK_PREVIEW("checklist-card") { return checklistCard(preview, 2, true); }
ZORVEK_PREVIEW("checklist-card-complete") { return checklistCard(preview, 7, false); }

// The sheet for the catalog tab over a page with the how-to button in its corner.
ZORVEK_PREVIEW("tutorial-videos-sheet") {
  ProviderContainer& c = *preview.container;
  serveVideos(c);

  QWidget* p = page(preview);
  // The page holds only the stretch; the button below is placed by hand rather than by the layout.
  static_cast<QVBoxLayout*>(p->layout())->addStretch(1);
  // Static so the tab value still exists after this function returns, while the button on the page
  // can still use it.
  static ValueNotifier<QString> tab(QStringLiteral("inventory"));
  auto* fab = new TutorialFab(c, tab, p);
  // Bottom-right corner with a 24 px inset, the height taken as at least 200; for example, a 56 px
  // button on a 390×844 preview lands at (310, 764).
  fab->move(preview.width - 24 - fab->width(), std::max(200, preview.height) - 24 - fab->height());
  // The zero-delay timer opens the sheet only once the event loop runs after the page is returned;
  // with p as the context, the call is dropped if p is destroyed first.
  QTimer::singleShot(0, p, [p, &c] { TutorialVideosSheet::show(p, c, QStringLiteral("inventory")); });
  return p;
}

// The owner's main layout on the catalog tab, with the how-to button in its corner.
ZORVEK_PREVIEW("main-layout-with-videos") {
  ProviderContainer& c = *preview.container;
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  // A Wi-Fi connection, so the layout's connectivity reads online.
  monitor->kinds = {ConnectionKind::wifi};
  c.overrideProvider(connectivityMonitorProvider,
                     [monitor](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return monitor; });
  installScriptedSession(c).publish(scripted_session::owner());
  serveVideos(c);
  // Set before MainLayout is constructed, so the layout opens on the third tab.
  c.read(bottomNavIndexProvider).setValue(2);
  return new MainLayout(c);
}
