#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// Lets Return and Enter press the focused button it watches, as Space does, so a form can be
// finished from the keyboard. Install it on each button: `button->installEventFilter(presses)`.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) button->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};
