#include "widgets/reveal_answer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "widgets/row_keys.h"

namespace {

constexpr int kMargin = 16;

void reveal(QWidget* w) { revealInScrollAreas(w, 0, kMargin); }

}  // namespace

void revealOnceLaidOut(QWidget* shown, QWidget* focus, QWidget* alsoInView) {
  if (!shown) return;
  QTimer::singleShot(0, shown, [shown, focus = QPointer<QWidget>(focus), also = QPointer<QWidget>(alsoInView)] {
    if (!shown->isVisible()) return;
    // A widget just shown takes its place as the posted layout requests run, a parent at a time
    // up to the scroll area's content: run them now, so the scroll goes to where it stands.
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (also && also->isVisible()) reveal(also);
    reveal(shown);  // last: where both do not fit, the answer wins
    if (focus && focus->isVisible() && focus->isEnabled()) focus->setFocus(Qt::OtherFocusReason);
  });
}
