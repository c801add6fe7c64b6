/*
 * Installs an application-wide event filter that, at each button's Polish event, replaces click
 * focus with tab-only focus. installAppFilterOnce puts the filter on the application.
 */
#include "widgets/buttons_focus_by_keyboard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include "widgets/app_filter.h"

namespace {

class ButtonsFocusByKeyboard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Polish) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Only buttons that accept click focus are changed; a button that takes no focus stays as it
    // is.
    if (button && (button->focusPolicy() & Qt::ClickFocus)) button->setFocusPolicy(Qt::TabFocus);
    // Returns false so polishing goes on as usual.
    return false;
  }
};

}  // namespace

void installButtonsFocusByKeyboard(QCoreApplication* app) { installAppFilterOnce<ButtonsFocusByKeyboard>(app); }
