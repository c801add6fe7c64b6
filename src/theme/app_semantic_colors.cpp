/*
 * Supplies the light and dark status-colour sets and the blending between them. make builds each
 * set once from twelve hex strings and keeps it as a static, so the returned references stay
 * valid. lerp and lerpColor produce new values for theme transitions, and operator== compares all
 * twelve roles.
 */
#include "theme/app_semantic_colors.h"

#include <cmath>

namespace {
// The strings fill the roles in the order of fields: the success group, then warning, then info,
// each as colour, on-colour, container, on-container. A list written in another order swaps roles
// without any error.
AppSemanticColors make(const char* const (&v)[12]) {
  AppSemanticColors c;
  QColor* fields[] = {&c.success, &c.onSuccess, &c.successContainer, &c.onSuccessContainer,
                      &c.warning, &c.onWarning, &c.warningContainer, &c.onWarningContainer,
                      &c.info,    &c.onInfo,    &c.infoContainer,    &c.onInfoContainer};
  for (int i = 0; i < 12; ++i) *fields[i] = QColor(v[i]);
  return c;
}
}  // namespace

const AppSemanticColors& AppSemanticColors::light() {
  static const AppSemanticColors c = make({"#16A34A", "#052E16", "#DCFCE7", "#14532D", "#D97706", "#451A03", "#FEF3C7",
                                           "#78350F", "#2563EB", "#FFFFFF", "#DBEAFE", "#1E3A8A"});
  return c;
}

const AppSemanticColors& AppSemanticColors::dark() {
  static const AppSemanticColors c = make({"#4ADE80", "#052E16", "#14532D", "#DCFCE7", "#FBBF24", "#451A03", "#78350F",
                                           "#FEF3C7", "#60A5FA", "#172554", "#1E3A8A", "#DBEAFE"});
  return c;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Each channel moves linearly and rounds to the nearest integer: red 0 to 255 at t 0.5 gives
  // 127.5, rounded to 128. A t of 0 yields a, and a t of 1 yields b.
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

AppSemanticColors AppSemanticColors::lerp(const ThemeExtension* other, double t) const {
  // A null pointer or another kind of extension fails the cast, and a copy of this set comes back
  // unblended.
  const auto* o = dynamic_cast<const AppSemanticColors*>(other);
  if (!o) return *this;
  AppSemanticColors r;
  r.success = lerpColor(success, o->success, t);
  r.onSuccess = lerpColor(onSuccess, o->onSuccess, t);
  r.successContainer = lerpColor(successContainer, o->successContainer, t);
  r.onSuccessContainer = lerpColor(onSuccessContainer, o->onSuccessContainer, t);
  r.warning = lerpColor(warning, o->warning, t);
  r.onWarning = lerpColor(onWarning, o->onWarning, t);
  r.warningContainer = lerpColor(warningContainer, o->warningContainer, t);
  r.onWarningContainer = lerpColor(onWarningContainer, o->onWarningContainer, t);
  r.info = lerpColor(info, o->info, t);
  r.onInfo = lerpColor(onInfo, o->onInfo, t);
  r.infoContainer = lerpColor(infoContainer, o->infoContainer, t);
  r.onInfoContainer = lerpColor(onInfoContainer, o->onInfoContainer, t);
  return r;
}

bool AppSemanticColors::operator==(const AppSemanticColors& o) const {
  return success == o.success && onSuccess == o.onSuccess && successContainer == o.successContainer &&
         onSuccessContainer == o.onSuccessContainer && warning == o.warning && onWarning == o.onWarning &&
         warningContainer == o.warningContainer && onWarningContainer == o.onWarningContainer && info == o.info &&
         onInfo == o.onInfo && infoContainer == o.infoContainer && onInfoContainer == o.onInfoContainer;
}
