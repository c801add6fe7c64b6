#include "platform/clock.h"

namespace {
std::shared_ptr<Clock>& current() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}
}  // namespace

Clock& Clock::instance() { return *current(); }

void Clock::install(std::shared_ptr<Clock> clock) {
  current() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}
