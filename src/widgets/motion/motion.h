#pragma once

#include <QEasingCurve>

#include <chrono>

// Every animation takes its duration from here, scaled by one speed factor: 1 in the application,
// 0 in tests (everything jumps to its end state at once).
namespace Motion {
using std::chrono::milliseconds;

inline constexpr milliseconds fast{150};
inline constexpr milliseconds medium{250};
inline constexpr milliseconds slow{400};
inline constexpr milliseconds themeChange{200};
inline constexpr milliseconds statEntrance{500};
inline constexpr milliseconds toastIn{220};
inline constexpr milliseconds toastOut{160};
inline constexpr milliseconds hoverLift{150};
// The standard display time of a toast; not an animation, so not scaled.
inline constexpr milliseconds toastDisplay{4000};
// One pass of the loading skeletons' highlight band.
inline constexpr milliseconds shimmerPeriod{1500};

double speedFactor();
void setSpeedFactor(double factor);
// The real duration of a nominal one; 0 means "apply the end state now".
int ms(milliseconds nominal);
inline bool instant() { return speedFactor() <= 0.0; }

// Progress (0..1) of the item at `index` in a staggered entrance of `duration` at `elapsed`:
// each item starts index x 0.1 of the duration later (at most 0.6 of it), all end together,
// and the value eases out cubically.
double staggerValue(int index, double elapsedMs, double durationMs);
}  // namespace Motion

// Makes animations instant for the lifetime of the object (tests, picture rendering).
class ScopedInstantMotion {
 public:
  ScopedInstantMotion() : saved_(Motion::speedFactor()) { Motion::setSpeedFactor(0.0); }
  ~ScopedInstantMotion() { Motion::setSpeedFactor(saved_); }
  ScopedInstantMotion(const ScopedInstantMotion&) = delete;
  ScopedInstantMotion& operator=(const ScopedInstantMotion&) = delete;

 private:
  double saved_;
};
