#pragma once

#include <QAbstractButton>
#include <QAccessible>

#include <optional>

// A checkable button whose checked state belongs to a model (the selected tab, the language):
// a click, the space key and an assistive tool's "toggle" action all only ask (`requested`),
// and the button shows what the model answers through `showChecked`. A plain QAbstractButton
// would let the toggle action flip the mark without asking anyone.
class ModelCheckedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ModelCheckedButton(QWidget* parent = nullptr);

  void showChecked(bool checked);

  // What assistive tools call the button, set before it is first shown: a checkable button is a
  // "check box" to them unless told otherwise, which a destination (QAccessible::PageTab) or one
  // side of a two-way toggle (QAccessible::Button, reported checkable and checked) is not.
  void setAccessibleRole(QAccessible::Role role) { role_ = role; }
  std::optional<QAccessible::Role> accessibleRole() const { return role_; }

 signals:
  void requested();

 protected:
  void nextCheckState() override {}

 private:
  bool showing_ = false;
  std::optional<QAccessible::Role> role_;
};
