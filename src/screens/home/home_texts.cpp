/*
 * Formats the values the home tab shows as text: an order time on the 12-hour clock, the unread
 * badge count, and a greeting picked by hour in English or Swahili.
 */
#include "screens/home/home_texts.h"

#include <QTime>

namespace home_texts {

QString orderTimeText(const QDateTime& time) {
  const QTime t = time.toLocalTime().time();
  // Hours 0 and 12 both map to 12, so 00:30 reads 12:30 am and 13:05 reads 1:05 pm.
  const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour12)
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString badgeText(int unread) {
  if (unread <= 0) return {};
  return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString greetingFor(int hour, bool swahili) {
  if (hour < 12) return swahili ? QStringLiteral("Habari za asubuhi") : QStringLiteral("Good morning");
  if (hour <= 16) return swahili ? QStringLiteral("Habari za mchana") : QStringLiteral("Good afternoon");
  return swahili ? QStringLiteral("Habari za jioni") : QStringLiteral("Good evening");
}

}  // namespace home_texts
