#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// A JSON object that keeps its keys in the order they were inserted when written out.
// QJsonObject sorts its keys; request bodies and stored records whose key order is fixed are
// built with this instead. Converts to a QJsonObject wherever order no longer matters.
class OrderedJsonObject {
 public:
  OrderedJsonObject() = default;
  OrderedJsonObject(std::initializer_list<std::pair<QString, QJsonValue>> entries);
  // Keys in sorted order, as a QJsonObject holds them.
  static OrderedJsonObject fromObject(const QJsonObject& object);

  // Replaces the value of an existing key in place, else appends.
  OrderedJsonObject& insert(const QString& key, const QJsonValue& value);
  bool contains(const QString& key) const;
  QJsonValue value(const QString& key) const;
  QStringList keys() const;
  qsizetype size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.isEmpty(); }

  QJsonObject toObject() const;
  operator QJsonObject() const { return toObject(); }  // NOLINT: intended implicit conversion
  // Compact JSON text with the keys in insertion order.
  QByteArray toJson() const;

 private:
  QList<std::pair<QString, QJsonValue>> entries_;
};

// Compact JSON text of any value (scalars included).
QByteArray compactJson(const QJsonValue& value);
