#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readers of numbers and dates in server JSON. The server sends numbers either as JSON
// numbers or as numeric text, and dates as ISO-8601 text; a value of any other kind never
// throws here, it reads as 0 or as none.

double parseDouble(const QJsonValue& value);
std::optional<double> parseDoubleOrNull(const QJsonValue& value);
qint64 parseInt(const QJsonValue& value);

// A text with a zone designator ("Z" or an offset) gives a UTC date-time; one without gives a
// local date-time.
std::optional<QDateTime> parseDate(const QJsonValue& value);
// The date-time form of the same reader (a value that is already a date-time is kept).
std::optional<QDateTime> parseDate(const std::optional<QDateTime>& value);

// ISO-8601 text of a time as records write it: "Z" after a UTC time, no zone after a local one.
// A time with a fixed offset (stored times are read so) is written as the local clock's time at
// that instant, like a local one.
QString isoTimeText(const QDateTime& time, Qt::DateFormat format = Qt::ISODateWithMs);

// "YYYY-MM-DD" of the date-time's own calendar date (no zone conversion).
std::optional<QString> dateToApi(const std::optional<QDateTime>& date);

// The text form of any JSON value, as the server's own tooling prints it: texts as they are,
// integers without and other numbers with a decimal point ("5", "5.0", "1.5"), "true"/"false",
// "null", lists as "[a, b]" and objects as "{key: value}".
QString jsonTextForm(const QJsonValue& value);

// The value, or JSON null when there is none (for writers that keep every key).
template <class T>
QJsonValue orNull(const std::optional<T>& value) {
  return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// True when the value is a JSON integer (as opposed to a number with a fraction or exponent).
bool isJsonInteger(const QJsonValue& value);
