#pragma once

#include <QColor>

#include <array>

enum class Brightness { light, dark };

// `color` with its opacity set to `alpha` (0 to 1).
QColor withAlpha(QColor color, double alpha);

// The colour roles of one theme. Roles the application does not set resolve to the fallbacks
// the rest of the code expects (inverse surface = onSurface, on-inverse-surface = surface).
struct AppColorScheme {
  Brightness brightness = Brightness::light;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor onSurfaceVariant, outline, outlineVariant, shadow, scrim;

  QColor inverseSurface() const { return onSurface; }
  QColor onInverseSurface() const { return surface; }
  bool isDark() const { return brightness == Brightness::dark; }

  static AppColorScheme light();
  static AppColorScheme dark();
};

// Eight chart colours per brightness; callers index them modulo the size.
using ChartPalette = std::array<QColor, 8>;
const ChartPalette& chartPalette(Brightness brightness);
