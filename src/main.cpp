#include <QApplication>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>

#include "config/build_settings.h"
#include "config/crash_reporting_config.h"
#include "database/app_database.h"
#include "app/crash_reporting_application.h"
#include "platform/crash_reporter.h"
#include "platform/local_zone.h"
#include "platform/provider_container.h"
#include "platform/single_instance.h"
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
  // Before anything reads a time or starts a thread: local times then convert without a look at
  // /etc/localtime each.
  pinLocalZone();
  // Reports an exception that escapes any event handler or slot instead of ending the run.
  CrashReportingApplication app(argc, argv);
  // Preferences live under this organisation and name; set before anything reads QSettings.
  QApplication::setOrganizationName("Zorvek");
  QApplication::setApplicationName("Zorvek");
  QApplication::setApplicationVersion(BuildSettings::versionName);

  // One running copy per user account, guarded by a lock file beside the database: a second start
  // brings the running window to the front and ends here, before anything is opened.
  std::unique_ptr<SingleInstance> instance;
  try {
    instance = std::make_unique<SingleInstance>(AppDatabase::defaultPath() + QStringLiteral(".lock"));
  } catch (const std::exception& e) {
    qWarning("zorvek: no single-copy guard: %s", e.what());
  }
  if (instance && !instance->claim()) return 0;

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
  if (instance)
    QObject::connect(instance.get(), &SingleInstance::activationRequested, root.get(), [window = root.get()] {
      qInfo("zorvek: another start asked for this window");
      window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
      window->show();
      window->raise();
      window->activateWindow();
    });
  const int code = app.exec();
  container->read(routerProvider).removeObserver(&navigationBreadcrumbs);
  return code;
}
