#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "theme/app_theme.h"
#include "theme/system_appearance.h"
#include "theme/theme_mode.h"

class QWidget;

// Applies the theme in force to the whole application (palette, style sheet, default font) and
// keeps it in step with the chosen mode and, for the system mode, with the system appearance.
class ThemeController : public QObject {
  Q_OBJECT
 public:
  ThemeController(ThemeModeNotifier& mode, SystemAppearance& system, QObject* parent = nullptr);

  Brightness brightness() const { return brightness_; }
  static Brightness resolve(ThemeMode mode, bool systemDark);

 signals:
  void themeChanged();

 private:
  void update(bool animate);

  QPointer<ThemeModeNotifier> mode_;
  QPointer<SystemAppearance> system_;
  Brightness brightness_ = Brightness::light;
  bool applied_ = false;
};

// Makes `theme` the application's theme now. The controller calls this; tests and the preview
// tool may call it directly.
void applyAppTheme(const AppThemeData& theme);
// The theme in force (light until one is applied).
const AppThemeData& currentAppTheme();

// Accessors for widgets. The theme is application-wide, so any widget can ask.
const AppColorScheme& colors(const QWidget* context);
const AppSemanticColors& semanticColors(const QWidget* context);
QColor appBackground(const QWidget* context);
// `tone` as text that reads on any surface of the theme in force (see readableOnSurfaces).
QColor readableText(const QWidget* context, const QColor& tone);
const ChartPalette& chartColors(const QWidget* context);

// Runs `apply` now and again after every theme change while `owner` lives: for what a widget
// takes from the theme's colours itself (icons drawn at a colour, inline colours in rich text,
// palettes of its own), which the style sheet does not reach.
void followTheme(QWidget* owner, std::function<void()> apply);
