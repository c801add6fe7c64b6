/*
 * Converts theme modes to and from their stored names, keeps the mode in QSettings, and holds the
 * mode of the run in a notifier that publishes a change before storing it.
 */
#include "theme/theme_mode.h"

#include <QSettings>

#include "utils/sync_log.h"

// Only light and dark return early; the system mode, and any value outside the enum, give
// "system".
QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
    case ThemeMode::system:
      break;
  }
  return QStringLiteral("system");
}

ThemeMode ThemePreferenceService::themeModeFromName(const std::optional<QString>& name) {
  // A missing value means the user never chose, which counts as system.
  if (!name) return ThemeMode::system;
  for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
    if (themeModeName(m) == *name) return m;
  }
  return ThemeMode::system;
}

QCoro::Task<ThemeMode> ThemePreferenceService::getThemeMode() const {
  QSettings settings;
  const QVariant stored = settings.value(key);
  std::optional<QString> name;
  // A stored value that is not a string, such as a number, is treated as missing.
  if (stored.isValid() && stored.typeId() == QMetaType::QString) name = stored.toString();
  co_return themeModeFromName(name);
}

QCoro::Task<> ThemePreferenceService::setThemeMode(ThemeMode mode) const {
  QSettings settings;
  settings.setValue(key, themeModeName(mode));
  // A store that cannot be written keeps its old value; the caller carries on without it.
  settings.sync();
  co_return;
}

ThemeModeNotifier::ThemeModeNotifier(std::shared_ptr<ThemePreferenceService> prefs, ThemeMode initial)
    : StateNotifier<ThemeMode>(initial), prefs_(std::move(prefs)) {}

QCoro::Task<> ThemeModeNotifier::setThemeMode(ThemeMode mode) {
  // Choosing the current mode again neither notifies nor writes the store.
  if (mode == state()) co_return;
  setState(mode);
  // Any std::exception from storing is caught here, so callers of this task never see it.
  try {
    co_await prefs_->setThemeMode(mode);
  } catch (const std::exception& e) {
    // The new appearance stays for this run; the user is not told.
    syncLog(QStringLiteral("Theme mode not stored"), QString::fromUtf8(e.what()));
  }
}
