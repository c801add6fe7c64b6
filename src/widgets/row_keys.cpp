/*
 * Moves the keyboard between tiles of one class with the arrow keys, scrolls a tile into view,
 * draws the house focus ring by hand, and repairs the Tab order of a rebuilt card. stepBetweenRows
 * finds the widget that holds the rows, scores every visible, enabled, Tab-reachable tile of the
 * same class in window coordinates, focuses the best one and reveals it through
 * revealInScrollAreas. keepTabOrderInPlace walks the window's focus chain, finds the stops just
 * before and after `holder`, and moves the stops inside `holder` between them.
 */
#include "widgets/row_keys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <limits>

#include "theme/theme_controller.h"

namespace {

// The widget's rectangle in its window's coordinates, so tiles under different parents are
// measured on one frame.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// The widget the rows of `from` live in: the content of the nearest scroll area around it, or
// its parent when none.
QWidget* rowsRoot(QWidget* from) {
  // The nearest scroll area wins; when it has no content widget, the area itself is the root.
  for (QWidget* p = from->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area->widget() ? area->widget() : p;
  // No scroll area around it: the parent, which is null for a top-level widget.
  return from->parentWidget();
}

}  // namespace

bool stepBetweenRows(QWidget* from, QKeyEvent* event) {
  Qt::KeyboardModifiers modifiers = event->modifiers();
  // The keypad flag is cleared so that the arrows of the numeric keypad count as plain arrows.
  modifiers.setFlag(Qt::KeypadModifier, false);
  // Any real modifier (Shift, Ctrl, Alt) leaves the key to the tile.
  if (!from || modifiers != Qt::NoModifier) return false;
  const int key = event->key();
  if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) return false;
  QWidget* root = rowsRoot(from);
  if (!root) return false;
  const QRect here = inWindow(from);
  QWidget* best = nullptr;
  qint64 bestScore = std::numeric_limits<qint64>::max();
  // findChildren searches recursively, so tiles nested in sub-layouts or sub-widgets of the root
  // are candidates too.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Only widgets of exactly the same class count; a subclass has another metaObject and is
    // skipped.
    if (w == from || w->metaObject() != from->metaObject() || !w->isVisibleTo(root) || !w->isEnabled() ||
        !(w->focusPolicy() & Qt::TabFocus))
      continue;
    const QRect r = inWindow(w);
    // Two tiles share a line when their vertical spans overlap, even partly.
    const bool sameLine = r.top() < here.bottom() && r.bottom() > here.top();
    qint64 along = 0;
    qint64 across = 0;
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      if (sameLine) continue;
      const bool below = r.center().y() > here.center().y();
      if (below != (key == Qt::Key_Down)) continue;
      along = std::abs(r.center().y() - here.center().y());
      across = std::abs(r.center().x() - here.center().x());
    } else {
      if (!sameLine) continue;
      bool after = r.center().x() > here.center().x();
      // In a right-to-left layout, Right leads toward smaller x.
      if (from->layoutDirection() == Qt::RightToLeft) after = !after;
      if (after != (key == Qt::Key_Right)) continue;
      // `across` stays 0 here, so the nearest tile along the line wins.
      along = std::abs(r.center().x() - here.center().x());
    }
    // Weighting `along` makes the nearest row win first, and horizontal offset only breaks ties: a
    // tile 40 px down and 300 px aside scores 4,000,300, while one 80 px straight down scores
    // 8,000,000.
    const qint64 score = along * 100000 + across;
    // Strictly less, so on a tie the tile found first in findChildren order stays.
    if (score < bestScore) {
      bestScore = score;
      best = w;
    }
  }
  // With no target, Up and Down are still consumed, so they go no further at the edge rows; Left
  // and Right pass on.
  if (!best) return key == Qt::Key_Up || key == Qt::Key_Down;  // the first or last row stays current
  best->setFocus(Qt::OtherFocusReason);
  revealInScrollAreas(best);
  return true;
}

// Every scroll area whose content holds `w` is asked, innermost first, so an inner list scrolls
// before the page around it.
void revealInScrollAreas(QWidget* w, int xMargin, int yMargin) {
  if (!w) return;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
      area->ensureWidgetVisible(w, xMargin, yMargin);
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QWidget* w) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colors(w).onSurface, 2));
  painter.setBrush(Qt::NoBrush);
  // The 2 px pen is centred on the path, so shrinking the box by 1 keeps the whole stroke inside
  // `box`.
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

void keepTabOrderInPlace(QWidget* holder) {
  // A stop outside `holder`: it takes Tab focus, is not hidden, and is neither `holder` nor inside
  // it.
  auto isStop = [holder](const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->isHidden() && !holder->isAncestorOf(w) && w != holder;
  };
  // The first stop after `holder` within the nearest widget around it that has one (what follows
  // it on the page), and the stop the order reaches just before that one: the rows go between.
  QWidget* next = holder;
  // The search widens one ancestor at a time. At each level the focus chain is walked from
  // `holder` all the way round, and the loop ends when it finds a stop inside `around`. When it
  // finds none, `next` comes back to `holder` and the next ancestor is tried.
  for (QWidget* around = holder->parentWidget(); around && next == holder; around = around->parentWidget())
    for (next = holder->nextInFocusChain(); next != holder; next = next->nextInFocusChain())
      if (isStop(next) && around->isAncestorOf(next)) break;
  // No stop outside `holder` anywhere in the chain: nothing to anchor to.
  if (next == holder) return;
  // Walking back from `next` to the nearest outside stop finds the place the rows go after.
  QWidget* before = next->previousInFocusChain();
  while (before != next && !isStop(before)) before = before->previousInFocusChain();
  QList<QWidget*> inside;
  for (QWidget* w = holder->nextInFocusChain(); w != holder; w = w->nextInFocusChain())
    if (holder->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) inside << w;
  // `before` equal to `next` means `next` is the only outside stop, so there is no gap to fill.
  if (before == next || inside.isEmpty()) return;
  for (QWidget* w : inside) {
    // Each call moves `w` right after the previous one, so the inside stops end up in chain order
    // between `before` and `next`.
    QWidget::setTabOrder(before, w);
    before = w;
  }
}
