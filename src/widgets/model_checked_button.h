#pragma once

#include <QAbstractButton>

// A checkable button whose checked state belongs to a model (the selected tab, the language):
// a click, the space key and an assistive tool's "toggle" action all only ask (`requested`),
// and the button shows what the model answers through `showChecked`. A plain QAbstractButton
// would let the toggle action flip the mark without asking anyone.
class ModelCheckedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ModelCheckedButton(QWidget* parent = nullptr);

  void showChecked(bool checked);

 signals:
  void requested();

 protected:
  void nextCheckState() override {}

 private:
  bool showing_ = false;
};
