#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QMainWindow>

#include <memory>

#include "config/build_settings.h"
#include "platform/provider_container.h"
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
  ProviderContainer container;
  container.overrideWithValue(initialThemeModeProvider, std::make_shared<ThemeMode>(storedMode));
  PlatformSystemAppearance systemAppearance;
  ThemeController theme(container.read(themeModeProvider), systemAppearance);

  QMainWindow window;
  window.setWindowTitle("Zorvek");
  auto* placeholder = new QLabel("Zorvek", &window);
  placeholder->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(placeholder);
  window.resize(1280, 800);
  window.show();
  return app.exec();
}
