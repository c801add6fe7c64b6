/*
 * Keeps the single speed factor in a function-local static, and every duration is scaled by it.
 */
#include "widgets/motion/motion.h"

#include <algorithm>
#include <cmath>

namespace {
double& factor() {
  static double f = 1.0;
  return f;
}
}  // namespace

double Motion::speedFactor() { return factor(); }
void Motion::setSpeedFactor(double f) { factor() = std::max(0.0, f); }

int Motion::ms(milliseconds nominal) {
  // Rounds the scaled duration: 150 ms at a factor of 0.5 gives 75.
  return static_cast<int>(std::lround(static_cast<double>(nominal.count()) * factor()));
}

double Motion::staggerValue(int index, double elapsedMs, double durationMs) {
  if (durationMs <= 0) return 1.0;
  const double start = std::min(std::max(index, 0) * 0.1, 0.6);
  const double t = std::clamp(elapsedMs / durationMs, 0.0, 1.0);
  if (t <= start) return 0.0;
  // Item 3 starts at 0.3; at t 0.65 its progress is 0.35 / 0.7 = 0.5 before easing.
  const double local = (t - start) / (1.0 - start);
  return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
}
