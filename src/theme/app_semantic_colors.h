#pragma once

#include <QColor>

// Base of the per-theme extensions; lets `lerp` tell a matching extension from another kind.
class ThemeExtension {
 public:
  virtual ~ThemeExtension() = default;
};

// Status colours the colour scheme lacks: success, warning and info, each with the colour drawn
// on it, a container and the colour drawn on the container. Danger uses the scheme's error roles.
class AppSemanticColors : public ThemeExtension {
 public:
  QColor success, onSuccess, successContainer, onSuccessContainer;
  QColor warning, onWarning, warningContainer, onWarningContainer;
  QColor info, onInfo, infoContainer, onInfoContainer;

  static const AppSemanticColors& light();
  static const AppSemanticColors& dark();

  // Field-by-field blend towards `other` at `t`; another kind of extension gives this unchanged.
  AppSemanticColors lerp(const ThemeExtension* other, double t) const;

  bool operator==(const AppSemanticColors& o) const;
};

// Straight RGBA interpolation, as colour transitions between themes use.
QColor lerpColor(const QColor& a, const QColor& b, double t);
