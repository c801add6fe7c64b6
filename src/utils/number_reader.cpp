#include "utils/number_reader.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Skips the ASCII digits from `i`; returns how many there were.
qsizetype skipDigits(QStringView text, qsizetype& i) {
  const qsizetype start = i;
  while (i < text.size() && isAsciiDigit(text[i])) ++i;
  return i - start;
}

bool isSign(QChar c) { return c == u'+' || c == u'-'; }

// Whether `text` (already trimmed) follows the decimal grammar of the header.
bool isDecimalText(QStringView text) {
  qsizetype i = 0;
  if (i < text.size() && isSign(text[i])) ++i;
  qsizetype digits = skipDigits(text, i);
  if (i < text.size() && text[i] == u'.') {
    ++i;
    digits += skipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && isSign(text[i])) ++i;
    if (skipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<double> readDecimal(QStringView text) {
  const QStringView trimmed = text.trimmed();
  if (!isDecimalText(trimmed)) return std::nullopt;
  // The C locale reads "." whatever the user's locale. Out of range it reports failure: an
  // overflow comes back infinite (refused), an underflow as 0 (kept, the nearest double).
  bool ok = false;
  const double value = QLocale::c().toDouble(trimmed, &ok);
  if (!std::isfinite(value) || (!ok && value != 0.0)) return std::nullopt;
  return value;
}

std::optional<qint64> readWholeNumber(QStringView text) {
  const QStringView trimmed = text.trimmed();
  qsizetype i = 0;
  const bool negative = i < trimmed.size() && trimmed[i] == u'-';
  if (i < trimmed.size() && isSign(trimmed[i])) ++i;
  const qsizetype firstDigit = i;
  if (skipDigits(trimmed, i) == 0 || i != trimmed.size()) return std::nullopt;
  // Only ASCII digits remain, so the Latin-1 form is the same text; from_chars checks the range.
  QByteArray digits = trimmed.mid(firstDigit).toLatin1();
  if (negative) digits.prepend('-');
  qint64 value = 0;
  const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
  if (error != std::errc() || end != digits.constData() + digits.size()) return std::nullopt;
  return value;
}
