/*
 * Strict date readers built on the lenient parseDate. optionalDate lets an absent or null key
 * through as none and throws on anything else that fails to parse; requireDate reuses it and
 * throws once more when the result is none.
 */
#include "utils/json_dates.h"

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace json {

std::optional<QDateTime> optionalDate(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue value = object.value(key);
  if (isAbsent(value)) return std::nullopt;
  // A number or boolean is refused here, where parseDate alone would have read it quietly as none.
  auto parsed = value.isString() ? parseDate(value) : std::nullopt;
  if (!parsed)
    throw JsonTypeError(QStringLiteral("%1: \"%2\" is not an ISO-8601 date-time").arg(where, key).toStdString());
  return parsed;
}

QDateTime requireDate(const QJsonObject& object, const QString& key, const char* where) {
  const auto parsed = optionalDate(object, key, where);
  if (!parsed) throw JsonTypeError(QStringLiteral("%1: \"%2\" is missing").arg(where, key).toStdString());
  return *parsed;
}

}  // namespace json

