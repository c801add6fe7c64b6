#include "widgets/keyboard_reveals_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

#include "widgets/app_filter.h"
#include "widgets/row_keys.h"

namespace {

constexpr int kFloatingClearance = 88;

class KeyboardRevealsFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType()) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    // With room above and below: clear of what floats over a page's lower edge (the how-to
    // button and its gap), which a scroll area's own Tab, 50 px, left over a control.
    revealInScrollAreas(static_cast<QWidget*>(watched), 50, kFloatingClearance);
    return false;
  }
};

}  // namespace

void installKeyboardRevealsFocus(QCoreApplication* app) { installAppFilterOnce<KeyboardRevealsFocus>(app); }
