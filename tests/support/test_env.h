#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/session_generation.h"

// A temporary directory for one test (databases, exported files); removed with the object.
class TempDir {
 public:
  TempDir() { dir_.setAutoRemove(true); }
  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

 private:
  QTemporaryDir dir_;
};

// Installs a ManualClock for the lifetime of the object, restoring the system clock after.
class ScopedManualClock {
 public:
  explicit ScopedManualClock(QDateTime start = QDateTime::currentDateTime())
      : clock_(std::make_shared<ManualClock>(std::move(start))) {
    Clock::install(clock_);
  }
  ~ScopedManualClock() { Clock::install(nullptr); }
  ManualClock& operator*() const { return *clock_; }
  ManualClock* operator->() const { return clock_.get(); }

 private:
  std::shared_ptr<ManualClock> clock_;
};

// Runs the event loop until `done` holds or the timeout passes; answers whether it held.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(1);
  }
  return true;
}

// A session that never ends, for tests that store server copies straight through a DAO or a
// repository, with no sign-in around them.
inline SessionTicket lastingSession() {
  static SessionGeneration generation;
  return generation.ticket();
}
