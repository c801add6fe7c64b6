#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "theme/app_colors.h"
#include "theme/app_semantic_colors.h"

// A complete theme: the colour scheme, the page background, the status colours, and what Qt needs
// to draw standard widgets in it (palette and generated style sheet). A plain value.
struct AppThemeData {
  AppColorScheme colors;
  QColor background;
  AppSemanticColors semanticColors;
  QPalette palette;
  QString styleSheet;

  Brightness brightness() const { return colors.brightness; }
};

class AppTheme {
 public:
  static AppThemeData lightTheme();
  static AppThemeData darkTheme();
  static AppThemeData forBrightness(Brightness b) { return b == Brightness::dark ? darkTheme() : lightTheme(); }

 private:
  static AppThemeData buildTheme(const AppColorScheme& scheme, const QColor& background,
                                 const AppSemanticColors& semantic);
};
