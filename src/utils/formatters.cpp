#include "utils/formatters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/clock.h"

double roundMoney(double amount) {
  if (!std::isfinite(amount) || amount == 0.0) return 0.0;  // also turns -0 into 0
  // The shortest round-trip text in scientific form: "-1.005e+00" gives the digits "1005" and the
  // exponent 0, that is 0.1005 x 10^1.
  std::array<char, 40> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), amount, std::chars_format::scientific);
  const std::string_view shortest(text.data(), static_cast<size_t>(written.ptr - text.data()));
  const size_t e = shortest.find('e');
  std::string digits;
  for (const char ch : shortest.substr(0, e))
    if (ch >= '0' && ch <= '9') digits.push_back(ch);
  int exponent = 0;
  std::from_chars(shortest.data() + e + 1 + (shortest[e + 1] == '+' ? 1 : 0), shortest.data() + shortest.size(),
                  exponent);

  // Digits that stay, counted from the first significant one, to keep two decimals.
  const long keep = long(exponent) + 1 + 2;
  if (keep >= long(digits.size())) return amount;  // no more than two decimals already
  if (keep < 0) return 0.0;                        // below 0.001: cannot reach half a cent
  const bool up = digits[size_t(keep)] >= '5';     // on the magnitude: halves away from zero
  std::string cents = digits.substr(0, size_t(keep));
  if (up) {
    size_t i = cents.size();
    while (i > 0 && cents[i - 1] == '9') cents[--i] = '0';
    if (i == 0)
      cents.insert(cents.begin(), '1');
    else
      ++cents[i - 1];
  }
  if (cents.empty()) return 0.0;
  // cents x 10^-2, read back as the nearest double.
  const std::string decimal = cents + "e-2";
  double rounded = 0.0;
  std::from_chars(decimal.data(), decimal.data() + decimal.size(), rounded);
  if (rounded == 0.0) return 0.0;
  return amount < 0 ? -rounded : rounded;
}

QString formatTzs(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("TZS 0");
  const double rounded = std::round(amount);  // halves away from zero
  // A finite double with no fraction written in fixed notation is exact and needs no integer
  // type, so amounts past 2^63 cannot overflow. DBL_MAX has 309 digits.
  std::array<char, 320> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(rounded), std::chars_format::fixed, 0);
  const QString digits = QString::fromLatin1(buffer.data(), static_cast<int>(result.ptr - buffer.data()));

  QString grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.append(QLatin1Char(','));
    grouped.append(digits.at(i));
  }
  // -0.4 rounds to -0.0, which is not below zero and so reads "TZS 0".
  return (rounded < 0 ? QStringLiteral("TZS -") : QStringLiteral("TZS ")) + grouped;
}

QString relativeTime(const QDateTime& time) {
  const qint64 seconds = std::llabs(time.msecsTo(Clock::instance().now())) / 1000;
  const qint64 minutes = seconds / 60;
  const qint64 hours = minutes / 60;
  const qint64 days = hours / 24;
  if (seconds < 60) return QStringLiteral("just now");
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
  if (days < 7) return QString::number(days) + QStringLiteral("d ago");
  if (days < 30) return QString::number(days / 7) + QStringLiteral("w ago");
  if (days < 365) return QString::number(days / 30) + QStringLiteral("mo ago");
  return QString::number(days / 365) + QStringLiteral("y ago");
}

QString formatAbsoluteTime(const QDateTime& time) {
  static const std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (!time.isValid()) return {};
  const QDateTime local = time.toLocalTime();
  const QDate date = local.date();
  const QTime clock = local.time();
  const int hour12 = clock.hour() % 12 == 0 ? 12 : clock.hour() % 12;
  return QStringLiteral("%1 %2, %3 %4:%5%6")
      .arg(QLatin1String(kMonths.at(date.month() - 1)))
      .arg(date.day())
      .arg(date.year())
      .arg(hour12)
      .arg(clock.minute(), 2, 10, QLatin1Char('0'))
      .arg(clock.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}
