#include "widgets/scroll_bars_keep_focus.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "widgets/app_filter.h"

namespace {

QWidget* widgetOf(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

QScrollBar* scrollBarAt(QWidget* top, QPoint at) {
  for (QWidget* w = top->childAt(at); w && w != top; w = w->parentWidget())
    if (auto* bar = qobject_cast<QScrollBar*>(w)) return bar;
  return nullptr;
}

class ScrollBarsKeepFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Seen on the window, before the press reaches a widget and Qt looks for one to focus: the bar
  // stands in for the focused control for that one press, and Qt's search stops at it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !watched->isWindowType())
      return false;
    QWidget* focused = QApplication::focusWidget();
    QWidget* top = focused ? widgetOf(static_cast<QWindow*>(watched)) : nullptr;
    if (!top || focused->window() != top) return false;
    QScrollBar* bar = scrollBarAt(top, static_cast<QMouseEvent*>(event)->position().toPoint());
    if (!bar || bar->focusProxy()) return false;
    bar->setFocusProxy(focused);
    QTimer::singleShot(0, bar, [bar = QPointer<QScrollBar>(bar)] {
      if (bar) bar->setFocusProxy(nullptr);
    });
    return false;
  }
};

}  // namespace

void installScrollBarsKeepFocus(QCoreApplication* app) { installAppFilterOnce<ScrollBarsKeepFocus>(app); }
