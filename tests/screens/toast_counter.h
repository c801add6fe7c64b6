#pragma once

#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QWidget>

#include "widgets/app_toast.h"

// Counts the distinct toasts shown in a window (a toast replaced by a newer one counts too).
class ToastCounter : public QObject {
 public:
  explicit ToastCounter(QWidget* window) { window->installEventFilter(this); }
  int count() const { return int(seen_.size()); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished)
      if (auto* toast = qobject_cast<AppToast*>(static_cast<QChildEvent*>(event)->child())) seen_.insert(toast);
    return false;
  }

 private:
  QSet<const QObject*> seen_;
};
