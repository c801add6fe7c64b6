#pragma once

// When a page reads the server's copy again because a write of its own went out without an
// answer, and that read gets no answer either, the page must keep asking until the server
// answers: no sync pass or reconnect is sure to come (the server may answer the sync while it
// drops the page's reads, or refuse the sync with an error the engine does not retry).
//
//   retry_.schedule(this, [this] { detach(reloadFromServer(), QStringLiteral("order re-read")); });
//   ...
//   retry_.reset();  // the server answered
//
// Waits run on `Clock` (tests move a ManualClock past them), longer each time so that a server
// that stays away is not asked every few seconds: 5 s, 10 s, 20 s, then every 30 s.

#include <QObject>

#include <chrono>
#include <functional>

class ServerReadRetry {
 public:
  static constexpr std::chrono::milliseconds kFirstWait = std::chrono::seconds(5);
  static constexpr std::chrono::milliseconds kLongestWait = std::chrono::seconds(30);

  // `read` runs on `context` once the next wait has passed, unless `schedule` or `reset` is
  // called again first (only the latest read waits). `context` owns this object, or outlives it.
  void schedule(QObject* context, std::function<void()> read);
  // The server answered: nothing waits, and the next wait is the first one again.
  void reset();
  // The wait the next `schedule` sets.
  std::chrono::milliseconds nextWait() const;

 private:
  int scheduled_ = 0;  // since the last reset
  quint64 generation_ = 0;
};
