#pragma once

#include <QString>

// One destination of the main navigation (sidebar or dock): icon names of the icon set for the
// two states, and the label in the current language.
struct FloatingNavDestination {
  QString icon;
  QString selectedIcon;
  QString label;

  bool operator==(const FloatingNavDestination&) const = default;
};
