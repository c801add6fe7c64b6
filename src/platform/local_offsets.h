#pragma once

// Local date-times made without the C library's zone code.
//
// Qt makes a local date-time (Qt::LocalTime) through the C library, one call per value (about
// 0.3 µs; a list of 20,000 dated rows spent more time there than in SQLite). A date-time with a
// fixed offset costs a tenth of that. The zone's offset only changes at its transitions, so each
// thread remembers the stretches between two transitions it has met: a time inside a known
// stretch becomes a date-time carrying that stretch's offset. Its date and time are the local
// clock's, it compares, hashes and converts as the same instant, and it is written back as the
// same seconds; only its spec says OffsetFromUTC.
//
// A stretch is taken from Qt's reading of the zone and checked against Qt's own local conversion
// (which asks the C library) at its ends and at the time that opened it. Where they disagree,
// or the zone cannot be read, or the offset is zero (Qt would make that a UTC date-time), the
// time is made by Qt as a local date-time, as before.

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class LocalOffsets {
 public:
  // This thread's stretches; forgets them when TZ changed since the last call.
  static LocalOffsets& here();

  // The local time `seconds` after the epoch: with the zone's offset at that instant where a
  // stretch holds it, otherwise Qt's local date-time. Invalid only beyond Qt's range.
  QDateTime localTime(qint64 seconds);
  // The zone's offset from UTC at that instant, in seconds, when a checked stretch holds it.
  std::optional<int> offsetAt(qint64 seconds);

 private:
  struct Stretch {
    qint64 from = 0;  // first second of the stretch
    qint64 to = 0;    // first second after it
    int offset = 0;
    bool filled = false;
    bool checked = false;  // false: Qt's zone and the C library disagree here
  };
  static constexpr std::size_t kStretches = 8;

  void followZone();
  const Stretch& stretchAt(qint64 seconds);
  Stretch readStretch(qint64 seconds) const;

  bool known_ = false;
  bool zoneSet_ = false;
  std::string zoneName_;
  QTimeZone zone_;
  std::array<Stretch, kStretches> stretches_{};
  std::size_t last_ = 0;
  std::size_t next_ = 0;
};
