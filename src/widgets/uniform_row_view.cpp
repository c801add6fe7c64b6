/*
 * Replaces QListView's per-row layout with arithmetic. Row n's top is n × rowHeight() minus the
 * scroll bar's value, and indexAt, setSelection, paintEvent and moveCursor work that formula
 * backwards or reuse it. The row height is cached in rowHeight_ and cleared only by doItemsLayout,
 * so each full layout measures the first row's delegate again. updateGeometries turns row count ×
 * height into the scroll range, and scrollContentsBy only shifts the viewport's pixels. Painting
 * visits only the rows the exposed rectangle touches and builds each row's style state by hand,
 * and changes of the current row or selection also raise accessibility events with the row as
 * child.
 */
#include "widgets/uniform_row_view.h"

#include <QAccessible>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {
// How far past its row a row's painting may reach (a focus ring's pen): repainted with the row.
constexpr int kPaintMargin = 2;
}  // namespace

// Per-pixel scrolling makes the scroll bar's value a pixel offset, which verticalOffset and every
// geometry method here depend on.
UniformRowView::UniformRowView(QWidget* parent) : QListView(parent) {
  setUniformItemSizes(true);
  setVerticalScrollMode(ScrollPerPixel);
}

int UniformRowView::rowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int UniformRowView::rowHeight() const {
  if (rowHeight_ > 0) return rowHeight_;
  // With no model, no rows or no delegate the height falls back to 1 and is not cached. That keeps
  // every division by the height away from zero.
  if (!model() || rowCount() == 0 || !itemDelegate()) return 1;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex first = model()->index(0, modelColumn(), rootIndex());
  // std::max keeps a zero-height hint from becoming a divisor of 0.
  rowHeight_ = std::max(1, itemDelegateForIndex(first)->sizeHint(option, first).height());
  return rowHeight_;
}

QRect UniformRowView::visualRect(const QModelIndex& index) const {
  // Only indexes of this model, under the root and in the shown column have a rectangle; any other
  // index gets an empty one.
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != modelColumn())
    return {};
  const int h = rowHeight();
  // qint64 keeps row × height from overflowing before the offset is subtracted. Row 100,000 at 48
  // px is 4,800,000; with a scroll value of 4,799,520 its top is at 480.
  return {0, int(qint64(index.row()) * h - verticalOffset()), viewport()->width(), h};
}

QModelIndex UniformRowView::indexAt(const QPoint& point) const {
  if (!model() || point.x() < 0 || point.x() >= viewport()->width()) return {};
  const qint64 y = qint64(point.y()) + verticalOffset();
  if (y < 0) return {};
  // The content y divided by the height gives the row. With height 40 and scroll 100, a point at y
  // 35 is content 135, which is row 3.
  const qint64 row = y / rowHeight();
  if (row >= rowCount()) return {};
  return model()->index(int(row), modelColumn(), rootIndex());
}

void UniformRowView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  // Pending layout runs first, so rowHeight() and the scroll range match the current model.
  executeDelayedItemsLayout();
  const int h = rowHeight();
  const qint64 top = qint64(index.row()) * h;
  const int view = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  qint64 value = bar->value();
  switch (hint) {
    // The view moves only when it must, bringing the row to whichever edge it lies past. With
    // height 40, view 200 and value 0, row 6 (top 240) gives 240 + 40 − 200 = 80.
    case EnsureVisible:
      if (top < value)
        value = top;
      else if (top + h > value + view)
        value = top + h - view;
      break;
    case PositionAtTop: value = top; break;
    case PositionAtBottom: value = top + h - view; break;
    // For top 240, view 200 and height 40 this gives 240 − 80 = 160.
    case PositionAtCenter: value = top - (view - h) / 2; break;
  }
  // Negative results, such as those for rows near the top with PositionAtBottom or
  // PositionAtCenter, clamp to 0.
  bar->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));
}

void UniformRowView::doItemsLayout() {
  // The whole layout is the row height and the scroll range: nothing per row.
  rowHeight_ = -1;
  // This calls QAbstractItemView's version rather than QListView's, so QListView's per-row layout
  // never runs.
  QAbstractItemView::doItemsLayout();
}

QModelIndex UniformRowView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // Disabled rows are skipped by every move.
  const auto enabledRow = [this](int row) {
    return model()->flags(model()->index(row, modelColumn(), rootIndex())).testFlag(Qt::ItemIsEnabled);
  };
  // The nearest enabled row from `row` on, stepping by `step`; none past either end.
  const auto seek = [&](int row, int step) -> QModelIndex {
    for (; row >= 0 && row < rows; row += step)
      if (enabledRow(row)) return model()->index(row, modelColumn(), rootIndex());
    return {};
  };
  // With no current row, any key lands on the first enabled row.
  if (!current.isValid()) return seek(0, 1);
  const int row = current.row();
  // This is the count of rows that fit wholly in the viewport, at least 1. A viewport of 210 with
  // height 40 gives 5.
  const int perPage = std::max(1, viewport()->height() / rowHeight());
  QModelIndex next;
  switch (action) {
    case MoveUp:
    case MovePrevious: next = seek(row - 1, -1); break;
    case MoveDown:
    case MoveNext: next = seek(row + 1, 1); break;
    // Page Up starts perPage rows up, clamped to row 0, and searches downward from there for an
    // enabled row; Page Down mirrors it. From row 2 with 5 per page, Page Up starts at row 0.
    case MovePageUp: next = seek(std::max(0, row - perPage), 1); break;
    case MovePageDown: next = seek(std::min(rows - 1, row + perPage), -1); break;
    case MoveHome: next = seek(0, 1); break;
    case MoveEnd: next = seek(rows - 1, -1); break;
    // A single column has nothing to either side.
    case MoveLeft:
    case MoveRight: break;
  }
  // When no enabled row lies in that direction, the current row stays.
  return next.isValid() ? next : current;
}

// updateGeometries pins the horizontal range to 0.
int UniformRowView::horizontalOffset() const { return 0; }

int UniformRowView::verticalOffset() const { return verticalScrollBar()->value(); }

void UniformRowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!model() || !selectionModel()) return;
  const QRect area = rect.normalized();
  const int rows = rowCount();
  const int h = rowHeight();
  // The rectangle's top and bottom, in content y divided by the height, clamped to existing rows.
  // A rectangle wholly below the last row gives top > bottom and so an empty selection.
  const qint64 top = std::max<qint64>(0, (qint64(area.top()) + verticalOffset()) / h);
  const qint64 bottom = std::min<qint64>(rows - 1, (qint64(area.bottom()) + verticalOffset()) / h);
  QItemSelection selection;
  if (top <= bottom)
    selection.select(model()->index(int(top), modelColumn(), rootIndex()),
                     model()->index(int(bottom), modelColumn(), rootIndex()));
  // An empty selection is still passed with the command, so clearing flags still take effect.
  selectionModel()->select(selection, command);
}

QRegion UniformRowView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    // Ranges under another parent, or ones that do not cover the shown column, add no region.
    if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn()) continue;
    const QRect first = visualRect(model()->index(range.top(), modelColumn(), rootIndex()));
    const QRect last = visualRect(model()->index(range.bottom(), modelColumn(), rootIndex()));
    // The top and bottom rows' rectangles together span the range, widened by the margin a focus
    // ring may reach.
    region += first.united(last).adjusted(0, -kPaintMargin, 0, kPaintMargin);
  }
  return region;
}

void UniformRowView::updateGeometries() {
  const int h = rowHeight();
  const int view = viewport()->height();
  // For example, 100,000 rows × 48 px = 4,800,000 px; the range's maximum is that minus the
  // viewport height, and never below 0.
  const qint64 content = qint64(rowCount()) * h;
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(h);
  bar->setPageStep(view);
  bar->setRange(0, int(std::clamp<qint64>(content - view, 0, INT_MAX)));
  horizontalScrollBar()->setRange(0, 0);
  QAbstractItemView::updateGeometries();
}

void UniformRowView::paintEvent(QPaintEvent* event) {
  const int rows = rowCount();
  if (rows == 0) return;
  QPainter painter(viewport());
  const int h = rowHeight();
  const qint64 offset = verticalOffset();
  const QRect area = event->rect();
  // Only the rows the exposed rectangle crosses are painted. For exposed y 0 to 199, offset 100
  // and height 40, that is rows 2 to 7.
  const int first = int(std::max<qint64>(0, (area.top() + offset) / h));
  const int last = int(std::min<qint64>(rows - 1, (area.bottom() + offset) / h));

  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // The view-wide state is kept once and restored for each row, because each row adds its own
  // selected, enabled, focus and hover flags.
  const QStyle::State base = option.state;
  const QModelIndex current = currentIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const bool editing = state() == EditingState;
  // Hover comes from the cursor's present position, mapped into the viewport.
  const QModelIndex hover =
      viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
  const bool enabled = base.testFlag(QStyle::State_Enabled);
  QItemSelectionModel* selections = selectionModel();
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    option.rect = visualRect(index);
    option.state = base;
    if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
    // A row's own flags matter only while the view is enabled; in a disabled view every row stays
    // disabled.
    if (enabled) {
      const bool rowEnabled = model()->flags(index).testFlag(Qt::ItemIsEnabled);
      option.state.setFlag(QStyle::State_Enabled, rowEnabled);
      // Disabled rows also switch the palette's colour group, so the delegate paints them with
      // disabled colours.
      option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (focus && index == current) {
      option.state |= QStyle::State_HasFocus;
      if (editing) option.state |= QStyle::State_Editing;
    }
    option.state.setFlag(QStyle::State_MouseOver, index == hover);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

// The viewport shifts its existing pixels by the delta, so only the uncovered strip needs
// repainting.
void UniformRowView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

QSize UniformRowView::viewportSizeHint() const {
  // Content height is row count × height, capped at INT_MAX.
  const qint64 content = qint64(rowCount()) * rowHeight();
  return {QAbstractItemView::viewportSizeHint().width(), int(std::min<qint64>(content, INT_MAX))};
}

void UniformRowView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
  // The focus event names the new current row as the accessible child, and is sent only while the
  // view has focus.
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
  }
#endif
  QAbstractItemView::currentChanged(current, previous);
  // A focus ring may be drawn a pixel past its row: repaint the margin too.
  for (const QModelIndex& row : {previous, current})
    if (row.isValid()) viewport()->update(visualRect(row).adjusted(0, -kPaintMargin, 0, kPaintMargin));
}

void UniformRowView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive()) {
    // Only the first added index and the first removed index are announced, with one event each.
    if (const QModelIndex added = selected.indexes().value(0); added.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionAdd);
      event.setChild(added.row());
      QAccessible::updateAccessibility(&event);
    }
    if (const QModelIndex removed = deselected.indexes().value(0); removed.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionRemove);
      event.setChild(removed.row());
      QAccessible::updateAccessibility(&event);
    }
  }
#endif
  QAbstractItemView::selectionChanged(selected, deselected);
}
