#pragma once

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The source of "now" and of waiting durations for everything that depends on time (retry
// timers, countdowns, debounces, caches). Production uses the system clock; tests install a
// ManualClock and move it forward, and scale real waits down with `timeScale`.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
  // Milliseconds a timer should really wait for a nominal duration (tests shrink it).
  virtual int scaledMs(std::chrono::milliseconds nominal) const { return static_cast<int>(nominal.count()); }
  // Runs `action` once on `context`'s thread when this clock has reached `when` (soon, when it
  // already has); never once `context` is gone. For waits until a time of day (the next local
  // midnight), where a duration would drift: the system clock looks again at least once a
  // minute, so a machine woken from sleep or a changed system time is caught up with. Call it
  // from `context`'s thread.
  virtual void callAt(const QDateTime& when, QObject* context, std::function<void()> action);

  // The process-wide clock; never null. Safe to read from any thread (the database worker reads
  // today's date); the clock read stays alive while its `now` runs, even across an install.
  static Clock& instance();
  // Installs a clock (tests); pass nullptr to go back to the system clock.
  static void install(std::shared_ptr<Clock> clock);
};

class SystemClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told to move; waits are scaled by `timeScale` (0 = instant).
// Actions set with `callAt` run when `set` or `advance` moves it to their time or past it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime::currentDateTime()) : now_(std::move(start)) {}
  QDateTime now() const override {
    const std::lock_guard lock(mutex_);
    return now_;
  }
  int scaledMs(std::chrono::milliseconds nominal) const override {
    return static_cast<int>(static_cast<double>(nominal.count()) * timeScale);
  }
  void callAt(const QDateTime& when, QObject* context, std::function<void()> action) override {
    {
      const std::lock_guard lock(mutex_);
      timers_.push_back({when, context, std::move(action)});
    }
    runDue();
  }
  void set(QDateTime t) {
    {
      const std::lock_guard lock(mutex_);
      now_ = std::move(t);
    }
    runDue();
  }
  void advance(std::chrono::milliseconds d) {
    {
      const std::lock_guard lock(mutex_);
      now_ = now_.addMSecs(d.count());
    }
    runDue();
  }

  double timeScale = 0.0;

 private:
  struct Timer {
    QDateTime when;
    QPointer<QObject> context;
    std::function<void()> action;
  };

  // Runs the due actions in time order, each in its context's thread (at once on this one).
  void runDue() {
    std::vector<Timer> due;
    {
      const std::lock_guard lock(mutex_);
      std::vector<Timer> waiting;
      for (Timer& timer : timers_) {
        if (!timer.context) continue;
        (timer.when <= now_ ? due : waiting).push_back(std::move(timer));
      }
      timers_ = std::move(waiting);
    }
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.when < b.when; });
    for (Timer& timer : due)
      if (timer.context) QMetaObject::invokeMethod(timer.context.data(), std::move(timer.action), Qt::AutoConnection);
  }

  mutable std::mutex mutex_;
  QDateTime now_;
  std::vector<Timer> timers_;
};
