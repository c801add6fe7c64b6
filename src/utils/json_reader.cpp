/*
 * Strict accessors for record readers: each looks up one key, accepts only the expected JSON type,
 * and throws JsonTypeError through fail otherwise. The optional and fallback forms first let
 * absent or null through via isAbsent, so a missing key and one set to null behave the same. Each
 * pair of QString and QLatin1String key overloads shares one template, and the two differ only in
 * the key type handed to QJsonObject::value.
 */
#include "utils/json_reader.h"

#include "utils/json_helpers.h"

namespace {

// Type names for error texts; Undefined is what value() gives for a missing key, so "got nothing"
// means the key was absent.
const char* typeName(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
      return "null";
    case QJsonValue::Bool:
      return "boolean";
    case QJsonValue::Double:
      return "number";
    case QJsonValue::String:
      return "text";
    case QJsonValue::Array:
      return "list";
    case QJsonValue::Object:
      return "object";
    case QJsonValue::Undefined:
      return "nothing";
  }
  return "unknown";
}

// Builds texts such as "User.name: expected text, got number"; list elements pass "name[]" as the
// key, and whole-value checks pass an empty key, giving "User.: expected object, got list".
[[noreturn]] void fail(const char* where, const QString& key, const char* expected, const QJsonValue& got) {
  throw JsonTypeError(
      QStringLiteral("%1.%2: expected %3, got %4")
          .arg(QString::fromUtf8(where), key, QString::fromUtf8(expected), QString::fromUtf8(typeName(got)))
          .toStdString());
}

// The readers below for either kind of key (see the header for why a Latin-1 one).
template <class Key>
QString requireStringAt(const QJsonObject& object, Key key, const char* where) {
  const QJsonValue v = object.value(key);
  // No fallback here: a missing key fails with "got nothing" and a null one with "got null".
  if (!v.isString()) fail(where, QString(key), "text", v);
  return v.toString();
}

template <class Key>
std::optional<QString> optionalStringAt(const QJsonObject& object, Key key, const char* where) {
  const QJsonValue v = object.value(key);
  if (json::isAbsent(v)) return std::nullopt;
  if (!v.isString()) fail(where, QString(key), "text", v);
  return v.toString();
}

template <class Key>
bool boolOrAt(const QJsonObject& object, Key key, bool fallback, const char* where) {
  const QJsonValue v = object.value(key);
  if (json::isAbsent(v)) return fallback;
  if (!v.isBool()) fail(where, QString(key), "boolean", v);
  return v.toBool();
}

}  // namespace

namespace json {

bool isAbsent(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

QString requireString(const QJsonObject& object, const QString& key, const char* where) {
  return requireStringAt(object, key, where);
}
QString requireString(const QJsonObject& object, QLatin1String key, const char* where) {
  return requireStringAt(object, key, where);
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key, const char* where) {
  return optionalStringAt(object, key, where);
}
std::optional<QString> optionalString(const QJsonObject& object, QLatin1String key, const char* where) {
  return optionalStringAt(object, key, where);
}

// The fallback covers only absent or null; a number under the key still throws.
QString stringOr(const QJsonObject& object, const QString& key, const QString& fallback, const char* where) {
  return optionalString(object, key, where).value_or(fallback);
}

bool boolOr(const QJsonObject& object, const QString& key, bool fallback, const char* where) {
  return boolOrAt(object, key, fallback, where);
}
bool boolOr(const QJsonObject& object, QLatin1String key, bool fallback, const char* where) {
  return boolOrAt(object, key, fallback, where);
}

// Unlike boolOr, null is not accepted and fails as "got null".
bool requireBool(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (!v.isBool()) fail(where, key, "boolean", v);
  return v.toBool();
}

double requireNumber(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (!v.isDouble()) fail(where, key, "number", v);
  return v.toDouble();
}

// Numeric text passes here, so "12.50" and 12.5 both give 12.5, while "abc" or a missing key
// fails, reported under the JSON type actually found.
double requireLenientNumber(const QJsonObject& object, QLatin1String key, const char* where) {
  const QJsonValue v = object.value(key);
  const std::optional<double> number = parseDoubleOrNull(v);
  if (!number) fail(where, QString(key), "number", v);
  return *number;
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (isAbsent(v)) return std::nullopt;
  // Strict, unlike requireLenientNumber: numeric text such as "5" fails.
  if (!v.isDouble()) fail(where, key, "number", v);
  return v.toDouble();
}

QJsonObject requireObject(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (!v.isObject()) fail(where, key, "object", v);
  return v.toObject();
}

QJsonArray requireArray(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (!v.isArray()) fail(where, key, "list", v);
  return v.toArray();
}

std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key, const char* where) {
  const QJsonValue v = object.value(key);
  if (isAbsent(v)) return std::nullopt;
  if (!v.isArray()) fail(where, key, "list", v);
  return v.toArray();
}

QStringList stringListOr(const QJsonObject& object, const QString& key, const char* where) {
  QStringList result;
  // Absent or null gives an empty list; the first non-text element throws with the key written as
  // "key[]", and no partial list is returned.
  const auto list = optionalArray(object, key, where);
  if (!list) return result;
  for (const auto& element : *list) {
    if (!element.isString()) fail(where, key + QStringLiteral("[]"), "text", element);
    result << element.toString();
  }
  return result;
}

// Never throws: any present value, even an object, is turned into its text form.
std::optional<QString> optionalTextForm(const QJsonObject& object, const QString& key) {
  const QJsonValue v = object.value(key);
  if (isAbsent(v)) return std::nullopt;
  return jsonTextForm(v);
}

QJsonObject objectElement(const QJsonValue& element, const char* where) {
  // Reported with the key "[]" since the element has no name of its own.
  if (!element.isObject()) fail(where, QStringLiteral("[]"), "object", element);
  return element.toObject();
}

QJsonObject asObject(const QJsonValue& value, const char* where) {
  if (!value.isObject()) fail(where, QString(), "object", value);
  return value.toObject();
}

QJsonArray asArray(const QJsonValue& value, const char* where) {
  if (!value.isArray()) fail(where, QString(), "list", value);
  return value.toArray();
}

}  // namespace json
