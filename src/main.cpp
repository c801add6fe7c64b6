#include <QApplication>
#include <QCoro/QCoroTask>

#include <memory>

#include "config/build_settings.h"
#include "config/crash_reporting_config.h"
#include "app/crash_reporting_application.h"
#include "platform/crash_reporter.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "app/my_app.h"
#include "screens/update/app_update_gate.h"
#include "services/api_client.h"
#include "services/session_signals.h"
#include "theme/app_fonts.h"
#include "theme/system_appearance.h"
#include "theme/theme_controller.h"
#include "theme/theme_mode.h"

int main(int argc, char* argv[]) {
  // Reports an exception that escapes any event handler or slot instead of ending the run.
  CrashReportingApplication app(argc, argv);
  // Preferences live under this organisation and name; set before anything reads QSettings.
  QApplication::setOrganizationName("Zorvek");
  QApplication::setApplicationName("Zorvek");
  QApplication::setApplicationVersion(BuildSettings::versionName);

  // The first frame is drawn in the stored appearance: read the mode before any window exists.
  AppFonts::load();
  const ThemeMode storedMode = QCoro::waitFor(ThemePreferenceService().getThemeMode());
  PlatformSystemAppearance systemAppearance;

  // Declared in this order so that the window goes first and the container, which owns every
  // provider's instance for the whole run, last.
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<ThemeController> theme;
  std::unique_ptr<MyApp> root;
  CrashNavigationObserver navigationBreadcrumbs;

  // Everything from here on runs inside crash reporting.
  const bool started = CrashReportingConfig::init([&] {
    container = std::make_unique<ProviderContainer>();
    container->overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(storedMode));
    theme = std::make_unique<ThemeController>(container->read(themeModeProvider), systemAppearance);
    root = std::make_unique<MyApp>(*container, &makeAppUpdateGate);
    root->resize(1280, 800);
    AppRouter& router = container->read(routerProvider);
    router.addObserver(&navigationBreadcrumbs);
    attachSessionExpiredListener(SessionSignals::instance().sessionExpired, router);
    router.start();
    root->show();
  });
  if (!started) return 1;  // already reported
  const int code = app.exec();
  container->read(routerProvider).removeObserver(&navigationBreadcrumbs);
  return code;
}
