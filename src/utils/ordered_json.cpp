/*
 * OrderedJsonObject keeps key-value pairs in a list so that toJson writes them in insertion order,
 * whereas toObject and the implicit conversion hand them to QJsonObject, which sorts them. Lookups
 * and inserts scan the list linearly.
 */
#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray compactJson(const QJsonValue& value) {
  // QJsonDocument writes only arrays and objects; wrap the value and strip the brackets.
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // For a value of 5 the wrapped text is "[5]" and the slice keeps "5"; strings come back quoted
  // and escaped by QJsonDocument.
  return wrapped.mid(1, wrapped.size() - 2);
}

OrderedJsonObject::OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries) {
  for (const auto& [key, value] : entries) insert(key, value);
}

OrderedJsonObject OrderedJsonObject::fromObject(const QJsonObject& object) {
  OrderedJsonObject result;
  // Appended directly, since QJsonObject keys are already unique.
  for (auto it = object.begin(); it != object.end(); ++it) result.entries_.append({it.key(), it.value()});
  return result;
}

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, const QJsonValue& value) {
  // A repeated key keeps its first position and takes the new value, so the list never holds a key
  // twice.
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = value;
      return *this;
    }
  }
  entries_.append({key, value});
  return *this;
}

bool OrderedJsonObject::contains(const QString& key) const {
  for (const auto& entry : entries_)
    if (entry.first == key) return true;
  return false;
}

QJsonValue OrderedJsonObject::value(const QString& key) const {
  for (const auto& entry : entries_)
    if (entry.first == key) return entry.second;
  return QJsonValue(QJsonValue::Undefined);
}

QStringList OrderedJsonObject::keys() const {
  QStringList result;
  for (const auto& entry : entries_) result << entry.first;
  return result;
}

QJsonObject OrderedJsonObject::toObject() const {
  QJsonObject object;
  for (const auto& [key, value] : entries_) object.insert(key, value);
  return object;
}

QByteArray OrderedJsonObject::toJson() const {
  QByteArray out = "{";
  bool first = true;
  for (const auto& [key, value] : entries_) {
    if (!first) out += ',';
    first = false;
    out += compactJson(QJsonValue(key));
    out += ':';
    out += compactJson(value);
  }
  out += '}';
  return out;
}
