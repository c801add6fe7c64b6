#include "platform/clock.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {
// Clocks once installed are kept for the run: a thread may still be inside one that a test has
// since replaced.
std::atomic<Clock*>& current() {
  static std::atomic<Clock*> clock{new SystemClock};
  return clock;
}

void keep(std::shared_ptr<Clock> clock) {
  static std::mutex mutex;
  static std::vector<std::shared_ptr<Clock>> kept;
  const std::lock_guard lock(mutex);
  kept.push_back(std::move(clock));
}
}  // namespace

Clock& Clock::instance() { return *current().load(std::memory_order_acquire); }

void Clock::install(std::shared_ptr<Clock> clock) {
  if (!clock) clock = std::make_shared<SystemClock>();
  Clock* raw = clock.get();
  keep(std::move(clock));
  current().store(raw, std::memory_order_release);
}
