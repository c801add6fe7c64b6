#pragma once

#include <QDateTime>

#include <chrono>
#include <memory>
#include <mutex>

// The source of "now" and of waiting durations for everything that depends on time (retry
// timers, countdowns, debounces, caches). Production uses the system clock; tests install a
// ManualClock and move it forward, and scale real waits down with `timeScale`.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
  // Milliseconds a timer should really wait for a nominal duration (tests shrink it).
  virtual int scaledMs(std::chrono::milliseconds nominal) const { return static_cast<int>(nominal.count()); }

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
  void set(QDateTime t) {
    const std::lock_guard lock(mutex_);
    now_ = std::move(t);
  }
  void advance(std::chrono::milliseconds d) {
    const std::lock_guard lock(mutex_);
    now_ = now_.addMSecs(d.count());
  }

  double timeScale = 0.0;

 private:
  mutable std::mutex mutex_;
  QDateTime now_;
};
