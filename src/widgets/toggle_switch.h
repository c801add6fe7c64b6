#pragma once

#include <QAbstractButton>

// An on/off switch drawn as a pill with a knob in the primary colour when on; Space, Return and
// Enter toggle it.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {44, 24}; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;
};
