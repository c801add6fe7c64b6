#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Strict date readers for records that reject a malformed server time (unlike the lenient
// parseDate). A text with "Z" or an offset gives a UTC time, one without a zone a local time.
// Failures throw JsonTypeError naming the key and the record, never the value.
namespace json {

QDateTime requireDate(const QJsonObject& object, const QString& key, const char* where);
// Absent or null gives none; anything else must be a readable ISO-8601 text.
std::optional<QDateTime> optionalDate(const QJsonObject& object, const QString& key, const char* where);

}  // namespace json

