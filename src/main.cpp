#include <QApplication>
#include <QCoro/QCoroTask>

#include <memory>

#include "config/build_settings.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "screens/root_view.h"
#include "screens/update/app_update_gate.h"
#include "services/api_client.h"
#include "theme/app_fonts.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "theme/theme_mode.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zorvek");
  QApplication::setApplicationVersion(BuildSettings::versionName);

  // The first frame is drawn in the stored appearance: read the mode before any window exists.
  AppFonts::load();
  const ThemeMode storedMode = QCoro::waitFor(ThemePreferenceService().getThemeMode());
  // The container owns every provider's instance for the whole run; it outlives the window.
  ProviderContainer container;
  container.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(storedMode));
  PlatformSystemAppearance systemAppearance;
  ThemeController theme(container.read(themeModeProvider), systemAppearance);

  MyApp root(container, &makeAppUpdateGate);
  root.resize(1280, 800);
  attachSessionExpiredListener(ApiClient::sessionExpired(), container.read(routerProvider));
  container.read(routerProvider).start();
  root.show();
  return app.exec();
}
