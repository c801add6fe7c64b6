#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The failure of a strict record reader: a required key is missing, or a key holds a value of
// another type than the record allows. It carries only key names and type names, never values.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strict accessors for the records' `fromJson` readers. `where` names the record for the error
// text ("User"). Absent and null are the same to all of them.
namespace json {

QString requireString(const QJsonObject& object, const QString& key, const char* where);
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, const char* where);
QString stringOr(const QJsonObject& object, const QString& key, const QString& fallback, const char* where);
bool boolOr(const QJsonObject& object, const QString& key, bool fallback, const char* where);
// The same three with a Latin-1 key, which QJsonObject looks up about twice as fast: for
// readers that run once per record of a long list.
QString requireString(const QJsonObject& object, QLatin1String key, const char* where);
std::optional<QString> optionalString(const QJsonObject& object, QLatin1String key, const char* where);
bool boolOr(const QJsonObject& object, QLatin1String key, bool fallback, const char* where);
bool requireBool(const QJsonObject& object, const QString& key, const char* where);
double requireNumber(const QJsonObject& object, const QString& key, const char* where);
// A number sent as a JSON number or as numeric text, as servers send amounts; missing, null or
// text that does not read as a number fails. For money, which is never defaulted to 0.
double requireLenientNumber(const QJsonObject& object, QLatin1String key, const char* where);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, const char* where);
QJsonObject requireObject(const QJsonObject& object, const QString& key, const char* where);
QJsonArray requireArray(const QJsonObject& object, const QString& key, const char* where);
std::optional<QJsonArray> optionalArray(const QJsonObject& object, const QString& key, const char* where);
// A list whose elements must all be texts.
QStringList stringListOr(const QJsonObject& object, const QString& key, const char* where);
// The text form of any present value (see jsonTextForm), none when absent or null.
std::optional<QString> optionalTextForm(const QJsonObject& object, const QString& key);
// An element of a list that must be an object.
QJsonObject objectElement(const QJsonValue& element, const char* where);
// The whole value as an object / array.
QJsonObject asObject(const QJsonValue& value, const char* where);
QJsonArray asArray(const QJsonValue& value, const char* where);

bool isAbsent(const QJsonValue& value);

}  // namespace json
