/*
 * Lenient readers turn server JSON values into numbers and dates, falling back to 0 or none
 * instead of throwing; beside them are writers of ISO and API date texts and a plain text form of
 * any value. Numeric text goes through readDecimal and readWholeNumber, and doubles become
 * integers through truncateToInt. parseDate normalises a text with two rewrites and checks its
 * shape, then lets Qt read it and moves zoned times to UTC.
 */
#include "utils/json_helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include "utils/number_reader.h"

namespace {

// Truncates toward zero and clamps: 2.9 gives 2, -2.9 gives -2, NaN and the infinities give 0, and
// anything at or beyond the qint64 limits gives that limit. The limit checks come first because
// casting a double outside the range is undefined.
qint64 truncateToInt(double d) {
  if (!std::isfinite(d)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
  if (d <= lo) return std::numeric_limits<qint64>::min();
  if (d >= hi) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(std::trunc(d));
}

QString doubleTextForm(double d) {
  if (std::isnan(d)) return QStringLiteral("NaN");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Whole numbers below 1e21 get a trailing ".0", so 5.0 prints as "5.0"; the rest use the
  // shortest text that reads back, such as "1.5".
  if (d == std::trunc(d) && std::fabs(d) < 1e21) return QString::number(d, 'f', 0) + QStringLiteral(".0");
  return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

bool isJsonInteger(const QJsonValue& value) {
  if (!value.isDouble()) return false;
  // The variant type separates numbers Qt holds as integers from those it holds as doubles.
  const int type = value.toVariant().typeId();
  return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong;
}

double parseDouble(const QJsonValue& value) { return parseDoubleOrNull(value).value_or(0.0); }

std::optional<double> parseDoubleOrNull(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) return readDecimal(value.toString());
  return std::nullopt;
}

qint64 parseInt(const QJsonValue& value) {
  if (isJsonInteger(value)) return value.toInteger();
  if (value.isDouble()) return truncateToInt(value.toDouble());
  if (value.isString()) {
    const QString text = value.toString();
    // Whole-number text is tried before the decimal reader, so a large integer like
    // "9007199254740993" stays exact instead of passing through a double; "12.7" then reads as 12.
    if (const auto n = readWholeNumber(text)) return *n;
    if (const auto d = readDecimal(text)) return truncateToInt(*d);
  }
  return 0;
}

std::optional<QDateTime> parseDate(const std::optional<QDateTime>& value) {
  if (!value || !value->isValid()) return std::nullopt;
  return value;
}

std::optional<QDateTime> parseDate(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  QString text = value.toString().trimmed();
  if (text.isEmpty()) return std::nullopt;
  // Accept a blank between date and time, and fractions finer than milliseconds.
  static const QRegularExpression blankSeparator(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}) (\d))"));
  // Example: "2025-03-05 15:07:09.1234567Z" becomes "2025-03-05T15:07:09.123Z"; extra fraction
  // digits are cut, not rounded.
  text.replace(blankSeparator, QStringLiteral("\\1T\\2"));
  static const QRegularExpression longFraction(QStringLiteral(R"((\.\d{3})\d+)"));
  text.replace(longFraction, QStringLiteral("\\1"));
  static const QRegularExpression shape(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|z|[+-]\d{2}(:?\d{2})?)?)?$)"));
  if (!shape.match(text).hasMatch()) return std::nullopt;
  if (text.endsWith(u'z')) text.back() = u'Z';
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    parsed = date.startOfDay();
  }
  // A zoned result is moved to UTC, so "2025-03-05T10:00+03:00" gives 07:00 UTC; a text without a
  // zone stays local.
  if (parsed.timeSpec() != Qt::LocalTime) return parsed.toUTC();
  return parsed;
}

QString isoTimeText(const QDateTime& time, Qt::DateFormat format) {
  // An offset time is converted to the local clock so that it is written without a zone.
  if (time.timeSpec() == Qt::OffsetFromUTC) return time.toLocalTime().toString(format);
  return time.toString(format);
}

std::optional<QString> dateToApi(const std::optional<QDateTime>& date) {
  if (!date || !date->isValid()) return std::nullopt;
  const QDate d = date->date();
  return QStringLiteral("%1-%2-%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString jsonTextForm(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QStringLiteral("null");
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
      if (isJsonInteger(value)) return QString::number(value.toInteger());
      return doubleTextForm(value.toDouble());
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Array: {
      QStringList parts;
      for (const auto& element : value.toArray()) parts << jsonTextForm(element);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
      QStringList parts;
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it)
        parts << it.key() + QStringLiteral(": ") + jsonTextForm(it.value());
      return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
  }
  return {};
}
