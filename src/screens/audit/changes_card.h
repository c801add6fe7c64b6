#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "utils/ordered_json_reader.h"

// One changed field: its name, and the value before and after (each may be absent).
struct ChangeEntry {
  QString field;
  std::optional<OrderedJson> before;
  std::optional<OrderedJson> after;
  bool operator==(const ChangeEntry&) const = default;
};

// The "Changes" card of an audit entry: one row per changed field, in the server's order, with
// a "Before" block (when there was a value before) and an "After" block, or a single "Value".
class ChangesCard : public QWidget {
  Q_OBJECT
 public:
  explicit ChangesCard(const OrderedJson& changes, QWidget* parent = nullptr);

  // The rows of a change map; the first rule that applies wins:
  // - "snapshot" holding an object: one row per key of it, a value each;
  // - both "before" and "after": the keys of "before", then those only "after" has, each with
  //   its two sides (a side that is not an object counts as empty);
  // - else one row per key: a key holding an object with "before" and "after" gives both sides,
  //   any other value is the row's value.
  static std::vector<ChangeEntry> flatten(const OrderedJson& changes);

  // The text of a value block: "—" for absent or null; a list "(empty)" or its elements joined by
  // ", "; a text as it is; a number in decimal; true or false; an object, and an object or list
  // inside a list, as compact JSON in the server's key order.
  static QString format(const std::optional<OrderedJson>& value);
};

// A label and a value in a box tinted with its colour (8 % fill, 25 % border): the error colour
// for the value before, the success colour for the value after.
class ValueBlock : public QWidget {
  Q_OBJECT
 public:
  enum class Side { before, after };
  ValueBlock(const QString& label, const QString& value, Side side, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Side side_;
};
