#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

#include "platform/notifier.h"
#include "platform/provider_container.h"

// The user's choice of appearance, in this order: follow the system, light, dark.
enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);

// Keeps the theme mode in the preferences store under "app_theme_mode", as the mode's name.
class ThemePreferenceService {
 public:
  static inline const QString key = QStringLiteral("app_theme_mode");

  QCoro::Task<ThemeMode> getThemeMode() const;
  QCoro::Task<> setThemeMode(ThemeMode mode) const;

  // Exact, case-sensitive match of "system", "light" or "dark"; anything else is system.
  static ThemeMode themeModeFromName(const std::optional<QString>& name);
};

// The theme mode of the run. A change is published before it is stored, so the appearance
// changes at once even when storing fails.
class ThemeModeNotifier : public StateNotifier<ThemeMode> {
 public:
  ThemeModeNotifier(std::shared_ptr<ThemePreferenceService> prefs, ThemeMode initial);

  QCoro::Task<> setThemeMode(ThemeMode mode);

 private:
  std::shared_ptr<ThemePreferenceService> prefs_;
};

inline const Provider<ThemePreferenceService> themePreferenceServiceProvider{
    "themePreferenceServiceProvider", [](ProviderContainer&) { return std::make_shared<ThemePreferenceService>(); }};

// The mode to start with; start-up overrides it with the stored mode.
inline const Provider<ThemeMode> initialThemeModeProvider{
    "initialThemeModeProvider", [](ProviderContainer&) { return std::make_shared<ThemeMode>(ThemeMode::system); }};

inline const Provider<ThemeModeNotifier> themeModeProvider{
    "themeModeProvider", [](ProviderContainer& c) {
      auto& service = c.read(themePreferenceServiceProvider);
      // The service has no state: sharing it through a non-owning pointer keeps one instance.
      std::shared_ptr<ThemePreferenceService> prefs(&service, [](ThemePreferenceService*) {});
      return std::make_shared<ThemeModeNotifier>(prefs, c.read(initialThemeModeProvider));
    }};
