#include "platform/local_offsets.h"

#include <cstdlib>
#include <limits>

namespace {

constexpr qint64 kOpenStart = std::numeric_limits<qint64>::min();
constexpr qint64 kOpenEnd = std::numeric_limits<qint64>::max();

// Qt's own local conversion (through the C library) gives this offset at `seconds`.
bool localOffsetIs(qint64 seconds, int offset) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  return local.isValid() && local.offsetFromUtc() == offset;
}

}  // namespace

LocalOffsets& LocalOffsets::here() {
  thread_local LocalOffsets offsets;
  offsets.followZone();
  return offsets;
}

void LocalOffsets::followZone() {
  const char* tz = std::getenv("TZ");
  const bool set = tz != nullptr;
  if (known_ && set == zoneSet_ && (!set || zoneName_ == tz)) return;
  known_ = true;
  zoneSet_ = set;
  zoneName_ = set ? tz : "";
  zone_ = QTimeZone::systemTimeZone();
  stretches_ = {};
  last_ = next_ = 0;
}

LocalOffsets::Stretch LocalOffsets::readStretch(qint64 seconds) const {
  Stretch s;
  s.filled = true;
  if (!zone_.isValid()) {
    // One stretch over everything that Qt converts, so the zone is not asked again.
    s.from = kOpenStart;
    s.to = kOpenEnd;
    return s;
  }
  const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
  s.offset = zone_.offsetFromUtc(at);
  // The transition at or before this second opens the stretch; the next one after it closes it.
  const QTimeZone::OffsetData before = zone_.previousTransition(at.addSecs(1));
  const QTimeZone::OffsetData after = zone_.nextTransition(at);
  s.from = before.atUtc.isValid() ? before.atUtc.toSecsSinceEpoch() : kOpenStart;
  s.to = after.atUtc.isValid() ? after.atUtc.toSecsSinceEpoch() : kOpenEnd;
  if (s.from > seconds || s.to <= seconds) {
    s.from = s.to = seconds;  // the zone's data contradicts itself: hold nothing
    return s;
  }
  s.checked = localOffsetIs(seconds, s.offset) && (s.from == kOpenStart || localOffsetIs(s.from, s.offset)) &&
              (s.to == kOpenEnd || localOffsetIs(s.to - 1, s.offset));
  return s;
}

const LocalOffsets::Stretch& LocalOffsets::stretchAt(qint64 seconds) {
  auto holds = [seconds](const Stretch& s) { return s.filled && seconds >= s.from && seconds < s.to; };
  if (holds(stretches_[last_])) return stretches_[last_];
  for (std::size_t i = 0; i < kStretches; ++i)
    if (holds(stretches_[i])) return stretches_[last_ = i];
  last_ = next_;
  next_ = (next_ + 1) % kStretches;
  stretches_[last_] = readStretch(seconds);
  return stretches_[last_];
}

std::optional<int> LocalOffsets::offsetAt(qint64 seconds) {
  const Stretch& s = stretchAt(seconds);
  if (!s.checked || seconds < s.from || seconds >= s.to) return std::nullopt;
  return s.offset;
}

QDateTime LocalOffsets::localTime(qint64 seconds) {
  // Qt makes a zero offset a UTC date-time, which would write and compare as one: those stay local.
  if (const std::optional<int> offset = offsetAt(seconds); offset && *offset != 0) {
    QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, *offset);
    if (t.isValid()) return t;
  }
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}
