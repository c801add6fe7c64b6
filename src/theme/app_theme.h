#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "theme/app_colors.h"
#include "theme/app_semantic_colors.h"

// `tone` as text on every surface of `scheme` and on the page `background` (see readableOn): the
// one rule for status-coloured text (success amounts, warning notes, muted lines).
QColor readableOnSurfaces(const AppColorScheme& scheme, const QColor& background, const QColor& tone);

// A complete theme: the colour scheme, the page background, the status colours, and what Qt needs
// to draw standard widgets in it (palette and generated style sheet). A plain value.
struct AppThemeData {
  AppColorScheme colors;
  QColor background;
  AppSemanticColors semanticColors;
  QPalette palette;
  QString styleSheet;

  Brightness brightness() const { return colors.brightness; }
  // `tone` as text that reads at 4.5:1 on the page and on every surface of this theme.
  QColor readableText(const QColor& tone) const { return readableOnSurfaces(colors, background, tone); }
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
