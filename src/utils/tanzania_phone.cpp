/*
 * Turns loosely typed Tanzanian mobile numbers into one "+255" form and builds the form-field
 * message from that result. validate only asks tryNormalize, so both accept exactly the same
 * input.
 */
#include "utils/tanzania_phone.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& tzMobileE164() {
  static const QRegularExpression pattern(QStringLiteral("^\\+255[67]\\d{8}$"));
  return pattern;
}

// Only ASCII digits count; other scripts' digits are dropped like any other character.
QString asciiDigits(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits;
}

}  // namespace

std::optional<QString> TanzaniaPhone::tryNormalize(const std::optional<QString>& input) {
  if (!input) return std::nullopt;
  const QString trimmed = input->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // The "+" is read before the digits are pulled out, because asciiDigits drops it along with
  // every other non-digit.
  const bool international = trimmed.startsWith(QLatin1Char('+'));
  QString digits = asciiDigits(trimmed);

  if (international) {
    if (!digits.startsWith(QLatin1String("255"))) return std::nullopt;
    digits.remove(0, 3);
  } else if (digits.startsWith(QLatin1String("255"))) {
    digits.remove(0, 3);
  } else if (digits.startsWith(QLatin1Char('0'))) {
    digits.remove(0, 1);
  }
  // Example: "0712 345 678" gives "0712345678", and its leading 0 is removed. That leaves nine
  // digits starting with 7, which gives "+255712345678".
  if (digits.size() != 9) return std::nullopt;
  if (digits.at(0) != QLatin1Char('6') && digits.at(0) != QLatin1Char('7')) return std::nullopt;

  const QString normalized = QStringLiteral("+255") + digits;
  if (!tzMobileE164().match(normalized).hasMatch()) return std::nullopt;
  return normalized;
}

std::optional<QString> TanzaniaPhone::validate(const std::optional<QString>& input) {
  const QString trimmed = input ? input->trimmed() : QString();
  if (trimmed.isEmpty()) return QStringLiteral("Phone number is required");
  if (!tryNormalize(trimmed)) return QStringLiteral("Enter a valid Tanzanian mobile number");
  return std::nullopt;
}
