#include "platform/local_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace {

// The C library's offset from UTC at `seconds`, in its current zone.
long libraryOffset(qint64 seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return -1;
  return local.tm_gmtoff;
}

}  // namespace

QByteArray pinLocalZone() {
  if (qEnvironmentVariableIsSet("TZ")) return {};
  tzset();
  const QByteArray id = QTimeZone::systemTimeZoneId();
  const QTimeZone zone(id);
  if (id.isEmpty() || !zone.isValid()) return {};
  // Qt answers "UTC" when it finds no name; only a name that tells the same times as the
  // system's file is pinned.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  constexpr qint64 halfYear = 182LL * 24 * 3600;
  for (const qint64 at : {now - halfYear, now, now + halfYear})
    if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc())) != libraryOffset(at)) return {};
  qputenv("TZ", id);
  tzset();
  return id;
}
