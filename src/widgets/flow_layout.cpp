/*
 * One arrange pass both measures (heightForWidth, sizeHint) and places (setGeometry), so the
 * measured height always matches the laid-out lines; the layout owns its items and deletes them
 * when destroyed.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  // Out-of-range indices answer nullptr, which ends the destructor's loop.
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // One line as wide as all the items: the width it would like; the height follows the width.
  int width = 0;
  // The gap falls only between items: items 50 and 30 wide with gap 8 want 88.
  for (const QLayoutItem* item : items_) width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
  return {width, heightForWidth(std::max(width, minimumSize().width()))};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // An item wider than the area is narrowed to the area's width, never below zero.
    const int w = std::min(hint.width(), std::max(0, area.width()));
    // Wraps only when the line already holds an item, so an over-wide item gets a line of its own
    // without an empty line above it.
    if (x > area.x() && x + w > area.x() + area.width()) {
      x = area.x();
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
    x += w + gap_;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // Height measured from the top of rect: the last line's bottom plus the bottom margin.
  return y + lineHeight - rect.y() + m.bottom();
}
