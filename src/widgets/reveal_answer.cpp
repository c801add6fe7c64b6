#include "widgets/reveal_answer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "widgets/row_keys.h"

namespace {

constexpr int kMargin = 16;

// Counts the layout requests the application delivers while it lives.
class LayoutRequestCount : public QObject {
 public:
  LayoutRequestCount() { QCoreApplication::instance()->installEventFilter(this); }
  int delivered() const { return delivered_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++delivered_;
    return false;
  }

 private:
  int delivered_ = 0;
};

// A widget just shown takes its place as the posted layout requests run, a parent at a time up
// to the scroll area's content, and a round runs only those posted before it: a deep page (the
// sign-up's answer sits a dozen parents down) needs as many rounds. Rounds run until one has
// nothing left to lay out.
void settleLayouts() {
  LayoutRequestCount count;
  for (int round = 0; round < 64; ++round) {
    const int before = count.delivered();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (count.delivered() == before) return;
  }
}

void reveal(QWidget* w) { revealInScrollAreas(w, 0, kMargin); }

}  // namespace

void revealOnceLaidOut(QWidget* shown, QWidget* focus, QWidget* alsoInView) {
  if (!shown) return;
  QTimer::singleShot(0, shown, [shown, focus = QPointer<QWidget>(focus), also = QPointer<QWidget>(alsoInView)] {
    if (!shown->isVisible()) return;
    // Laid out first, so the scroll goes to where it stands and the page's range has room for it.
    settleLayouts();
    if (also && also->isVisible()) reveal(also);
    reveal(shown);  // last: where both do not fit, the answer wins
    if (focus && focus->isVisible() && focus->isEnabled()) focus->setFocus(Qt::OtherFocusReason);
  });
}
