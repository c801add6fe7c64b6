#pragma once

#include <QChildEvent>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "support/seen_objects.h"
#include "widgets/app_toast.h"

// Counts the distinct toasts shown in a window (a toast replaced by a newer one counts too).
class ToastCounter : public QObject {
 public:
  explicit ToastCounter(QWidget* window) { window->installEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished)
      if (auto* toast = qobject_cast<AppToast*>(static_cast<QChildEvent*>(event)->child());
          toast && !seen_.contains(toast)) {
        seen_.remember(toast);
        ++count_;
      }
    return false;
  }

 private:
  SeenObjects seen_;
  int count_ = 0;
};
