#pragma once

#include <QColor>

class QWidget;
struct AppColorScheme;

// How a chosen option (a choice chip, a segment, a tile) tinted in an accent is drawn: the accent
// laid at kChosenTint over whatever surface holds it, the accent as its line, and for its label
// and icon the accent's shade that reads at 4.5:1 on that tint over every surface of the theme
// (the accent itself read 2.89:1 as green text on its own light tint).
struct ChosenLook {
  QColor fill;  // translucent: the accent at kChosenTint
  QColor line;
  QColor ink;
};
inline constexpr double kChosenTint = 0.12;

ChosenLook chosenLookOn(const AppColorScheme& scheme, const QColor& background, const QColor& accent);
// The same in the theme in force.
ChosenLook chosenLook(const QWidget* context, const QColor& accent);
