#include "providers/server_read_retry.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"

void ServerReadRetry::schedule(QObject* context, std::function<void()> read) {
  const std::chrono::milliseconds wait = nextWait();
  ++scheduled_;
  const quint64 generation = ++generation_;
  Clock& clock = Clock::instance();
  // Runs only while `context` lives, and so while this object does.
  clock.callAt(clock.now().addMSecs(wait.count()), context, [this, generation, read = std::move(read)] {
    if (generation == generation_) read();
  });
}

void ServerReadRetry::reset() {
  scheduled_ = 0;
  ++generation_;
}

std::chrono::milliseconds ServerReadRetry::nextWait() const {
  // Doubling stops at the longest wait, long before the shift could overflow.
  const int doublings = std::min(scheduled_, 8);
  return std::min(kFirstWait * (1 << doublings), kLongestWait);
}
