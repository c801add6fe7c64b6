/*
 * Implements the product card list: a QListView over a grid model whose rows each hold one or two
 * cards, with the card (row, column) as the unit for mouse, keyboard and accessibility. Pointer
 * positions map to cards through cardAt, which splits a row's visual rect with cardRectIn. A press
 * records the card, and the release emits tapped only if the same card is still under the pointer.
 * The column lives in currentColumn_ beside the view's current row index, so keyboard moves go
 * through setCurrentCard, which repaints both rows and raises the card's accessibility focus
 * event. Hover and press are dropped on model reset, and hover also on resize.
 */
#include "screens/catalog/product_list_view.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "screens/catalog/product_card_delegate.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_accessible.h"
#include "theme/theme_controller.h"

ProductListView::ProductListView(QWidget* parent) : QListView(parent), model_(new ProductGridModel(this)) {
  // The static initialiser runs the comma expression only once, so the factory is installed a
  // single time per process, when the first ProductListView is built.
  static const bool accessible = (QAccessible::installFactory(&ProductListAccessible::factory), true);
  Q_UNUSED(accessible);
  setModel(model_);
  setItemDelegate(new ProductCardDelegate(this));
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  // After a reset the stored hovered or pressed card may name another product or none, so both are
  // dropped and the cursor reverts.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    hovered_.reset();
    pressed_.reset();
    updateCursor();
  });
}

void ProductListView::setWide(bool wide) {
  if (wide == isWide()) return;
  // The keyboard stays on the same product when its cards reflow.
  const Card current = currentCard();
  // position is the card's place in reading order. Example: wide, row 3 column 1 gives 7; with one
  // column that becomes row 7 column 0, and back in two columns 7 gives row 3 column 1 again.
  const int position = current.row < 0 ? -1 : current.row * model_->columns() + current.column;
  model_->setColumns(wide ? 2 : 1);
  // The division uses the new column count, since setColumns has already run.
  if (position >= 0) setCurrentCard({position / model_->columns(), position % model_->columns()});
}

bool ProductListView::isWide() const { return model_->columns() == 2; }

void ProductListView::setTappable(bool tappable) {
  tappable_ = tappable;
  updateCursor();
}

QRect ProductListView::cardRectIn(const QRect& rowRect, int column) const {
  if (!isWide()) return rowRect;
  // Example: a 500-pixel row with a 12-pixel gap gives cards 244 wide, the second starting at left
  // + 256. The height is always kGridCardHeight, whatever the row's height.
  const int width = (rowRect.width() - kGridGap) / 2;
  return {rowRect.left() + column * (width + kGridGap), rowRect.top(), width, kGridCardHeight};
}

QRect ProductListView::cardRect(const Card& card) const {
  // A slot without a product gets an empty rect, such as the blank half of a wide row.
  if (!productAt(card)) return {};
  return cardRectIn(visualRect(model_->index(card.row)), card.column);
}

const Product* ProductListView::productAt(const Card& card) const { return model_->productAt(card.row, card.column); }

std::optional<ProductListView::Card> ProductListView::cardAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  const QRect row = visualRect(index);
  // Only slots holding a product count, so a click on a row's blank half finds no card.
  for (int column = 0; column < model_->columns(); ++column) {
    const Card card{index.row(), column};
    if (productAt(card) && cardRectIn(row, column).contains(pos)) return card;
  }
  return std::nullopt;
}

ProductListView::Card ProductListView::currentCard() const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return {};
  // If currentColumn_ names a slot without a product (after the products shrink or the view
  // narrows), the first column is reported instead.
  return {index.row(), productAt({index.row(), currentColumn_}) ? currentColumn_ : 0};
}

void ProductListView::setCurrentCard(const Card& card) {
  const int before = currentIndex().row();
  currentColumn_ = card.column;
  setCurrentIndex(model_->index(card.row));
  // Both rows are repainted by hand, because a move within one row leaves the current index
  // unchanged and the view would not repaint it.
  updateRow(before);
  updateRow(card.row);
  if (hasFocus() && card.row >= 0 && QAccessible::isActive()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child is the card's reading-order position, which matches one accessible item per card.
    // Example: wide, row 2 column 1 gives child 5.
    focus.setChild(card.row * model_->columns() + card.column);
    QAccessible::updateAccessibility(&focus);
  }
}

void ProductListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);  // NOLINT(bugprone-parent-virtual-call)
}

void ProductListView::updateRow(int row) {
  // A row of -1 (nothing was current) is ignored.
  if (row >= 0) viewport()->update(visualRect(model_->index(row)));
}

void ProductListView::setHovered(std::optional<Card> card) {
  // Cards compare by row and column, so moving within one card causes no repaint or cursor change.
  if (card == hovered_) return;
  if (hovered_) updateRow(hovered_->row);
  hovered_ = card;
  if (hovered_) updateRow(hovered_->row);
  updateCursor();
}

void ProductListView::updateCursor() {
  if (tappable_ && hovered_)
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void ProductListView::tap(const Card& card) {
  if (!tappable_) return;
  // A slot without a product does nothing.
  if (const Product* product = productAt(card)) emit tapped(*product);
}

void ProductListView::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first, and setCurrentCard then sets the card's column on top of whatever
  // row it chose.
  QListView::mousePressEvent(event);
  // Every press clears pressed_, so a right click or a press on empty space cancels a pending tap.
  pressed_.reset();
  const std::optional<Card> card = cardAt(event->position().toPoint());
  if (!card || event->button() != Qt::LeftButton) return;
  setCurrentCard(*card);
  pressed_ = card;
}

void ProductListView::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  setHovered(cardAt(event->position().toPoint()));
}

void ProductListView::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  // pressed_ is copied and cleared before tapping, so no later release can reuse the same press.
  const std::optional<Card> pressed = pressed_;
  pressed_.reset();
  // A tap needs a left-button press and release on the same card, so dragging off the card cancels
  // it.
  if (pressed && event->button() == Qt::LeftButton && cardAt(event->position().toPoint()) == pressed) tap(*pressed);
}

void ProductListView::leaveEvent(QEvent* event) {
  QListView::leaveEvent(event);
  setHovered(std::nullopt);
}

void ProductListView::keyPressEvent(QKeyEvent* event) {
  const Card current = currentCard();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (current.row >= 0) tap(current);
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // Along the reading order: from the end of one row to the start of the next.
      if (!isWide() || current.row < 0) return;
      // Example: row 1 column 1 with Right gives 4, which is row 2 column 0. Left from row 0
      // column 0 gives -1 and stops. The productCount bound keeps the blank half of the last row
      // out of reach.
      const int position = current.row * 2 + current.column + (event->key() == Qt::Key_Right ? 1 : -1);
      if (position >= 0 && position < model_->productCount()) {
        setCurrentCard({position / 2, position % 2});
        scrollTo(currentIndex());
      }
      return;
    }
    default:
      break;
  }
  // Up, Down, Page and Home keys move by rows and keep the column where the row has it.
  const int column = currentColumn_;
  QListView::keyPressEvent(event);
  const int row = currentIndex().row();
  // If the new row has no card in that column, such as the blank half of the last row, the first
  // column is taken.
  if (row >= 0 && row != current.row) setCurrentCard({row, productAt({row, column}) ? column : 0});
}

void ProductListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // After a resize a different card may lie under the pointer, so hover is dropped until the next
  // move.
  hovered_.reset();
}

void ProductListView::paintEvent(QPaintEvent* event) {
  // The cards stand on the page itself, not on the list's surface colour.
  {
    // The painter is scoped so it ends before the base paint opens its own on the same viewport.
    QPainter p(viewport());
    p.fillRect(event->rect(), appBackground(this));
  }
  QListView::paintEvent(event);
}
