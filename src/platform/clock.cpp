#include "platform/clock.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {
// The longest a system-clock timer waits before it looks at the clock again, in milliseconds.
constexpr qint64 kCheckStep = 60 * 1000;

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

void Clock::callAt(const QDateTime& when, QObject* context, std::function<void()> action) {
  // Waits in steps of at most a minute: a timer counts elapsed time, which stops while the
  // machine sleeps and knows nothing of a changed system time, so each step looks at the clock.
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  auto check = [this, timer, when, action = std::move(action)] {
    const qint64 left = now().msecsTo(when);
    if (left > 0) {
      timer->start(int(std::min(left, kCheckStep)));
      return;
    }
    timer->deleteLater();
    action();
  };
  QObject::connect(timer, &QTimer::timeout, context, check);
  timer->start(int(std::clamp(now().msecsTo(when), qint64(0), kCheckStep)));
}
