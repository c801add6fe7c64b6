#pragma once

// A JSON reader that keeps the keys of every object, nested ones too, in the order the text has
// them (QJsonDocument sorts them). For answers whose key order is shown to a person, such as the
// field changes of an audit entry.
//
//   const OrderedJson answer = OrderedJson::parse(response.body);   // throws OrderedJsonError
//   for (const auto& [key, value] : answer.member("changes")->members()) ...
//
// A key that appears twice keeps its first place and its last value, as QJsonDocument keeps the
// last value. Numbers are doubles; integers up to 2^53 are exact.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

// The text is not JSON: carries the reason and the byte offset, never the text itself.
class OrderedJsonError : public std::runtime_error {
 public:
  OrderedJsonError(const char* reason, qsizetype offset);
  qsizetype offset() const { return offset_; }

 private:
  qsizetype offset_;
};

class OrderedJson {
 public:
  enum class Type { null, boolean, number, string, array, object };
  using Member = std::pair<QString, OrderedJson>;

  OrderedJson() = default;
  static OrderedJson fromBool(bool value);
  static OrderedJson fromNumber(double value);
  static OrderedJson fromString(QString value);
  static OrderedJson array(std::vector<OrderedJson> elements = {});
  static OrderedJson object(std::vector<Member> members = {});

  // The whole text as one value (any JSON value, surrounded by white space at most).
  static OrderedJson parse(const QByteArray& text);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::null; }
  bool isBool() const { return type_ == Type::boolean; }
  bool isNumber() const { return type_ == Type::number; }
  bool isString() const { return type_ == Type::string; }
  bool isArray() const { return type_ == Type::array; }
  bool isObject() const { return type_ == Type::object; }

  bool toBool() const { return bool_; }
  double toDouble() const { return number_; }
  const QString& toString() const { return string_; }
  const std::vector<OrderedJson>& elements() const { return elements_; }
  const std::vector<Member>& members() const { return members_; }

  // The value under `key` of an object; none for another type or a missing key.
  const OrderedJson* member(QStringView key) const;
  const OrderedJson* member(QLatin1String key) const;
  bool contains(QStringView key) const { return member(key) != nullptr; }

  // Adds a member at the end, or replaces the value of an existing key in its place.
  void insert(QString key, OrderedJson value);

  // The same value as Qt holds it (objects then sort their keys).
  QJsonValue toJsonValue() const;
  // Compact JSON text with every object's keys in this value's order.
  QByteArray toJson() const;

  bool operator==(const OrderedJson& other) const;

 private:
  friend class OrderedJsonParser;

  Type type_ = Type::null;
  bool bool_ = false;
  double number_ = 0.0;
  QString string_;
  std::vector<OrderedJson> elements_;
  std::vector<Member> members_;
};
