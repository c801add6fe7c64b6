/*
 * Shows customers as painted rows in a list view backed by CustomerListModel, which maps each
 * customer to its name, contact line, initial, status and id roles. The row delegate reads the
 * view's swipe row and offset to slide the dragged row and uncover a delete background. The view
 * turns clicks, Return, Enter and Space, a context menu, the Delete key and a leftward drag of at
 * least kSwipeThreshold into the open and delete callbacks, each only while canManage_ is set.
 * When rows are inserted or removed above those in sight, it moves the scroll bar by whole row
 * heights so the visible rows stay put.
 */
#include "screens/customers/customer_list_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>

#include "l10n/app_localizations.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"
#include "widgets/row_look.h"
#include "widgets/status_badge.h"

namespace {
// The avatar's size, the row's side padding and the gap between avatar, text and badge, in pixels.
constexpr int kAvatar = 40;
constexpr int kPadX = 16;
constexpr int kGap = 12;
// A press moves this far before it counts as a drag rather than a click.
constexpr int kDragSlop = 8;

// Paints one customer row: the divider above it (not above the first), the row's fill, the
// avatar letter in its circle, name and contact line, the status pill; while the row is dragged
// the delete background shows where it moved away.
class CustomerRowDelegate : public QStyledItemDelegate {
 public:
  explicit CustomerRowDelegate(CustomerListView* view) : QStyledItemDelegate(view), view_(view) {}

  // Every row is kRowHeight tall, which the view's uniform item sizes and its row-height scroll
  // arithmetic rely on.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {100, CustomerListView::kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& c = colors(view_);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect row = option.rect;
    // Every row but the first gives its top pixel to a divider, and its content starts one pixel
    // lower.
    if (index.row() > 0) {
      p->fillRect(QRect(row.left(), row.top(), row.width(), 1), c.outlineVariant);
      row.setTop(row.top() + 1);
    }
    // Only the row being dragged moves; its offset is zero or negative.
    const double offset = view_->swipeRow() == index.row() ? view_->swipeOffset() : 0.0;
    if (offset < 0) {
      p->fillRect(row, c.errorContainer);
      const int size = 24;
      const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
      // A 24-pixel delete icon sits 24 pixels in from the row's right edge: a row ending at x 399
      // draws it from x 352.
      p->drawPixmap(row.right() + 1 - 24 - size, row.center().y() - size / 2,
                    AppIcons::pixmap(QStringLiteral("delete"), size, c.onErrorContainer, dpr));
    }
    // The tile is the row shifted by the offset, so dragging left uncovers the red background at
    // the right.
    const QRect tile = row.translated(int(offset), 0);
    const RowLook look(option, view_, c.surface);
    p->fillRect(tile, look.fill());

    // A 40-pixel circle, kPadX from the tile's left edge and one pixel below its vertical centre.
    const QRect avatar(tile.left() + kPadX, tile.center().y() - kAvatar / 2 + 1, kAvatar, kAvatar);
    p->setPen(Qt::NoPen);
    p->setBrush(c.primaryContainer);
    p->drawEllipse(avatar);
    p->setFont(AppTypography::titleMedium().font());
    // The letter's colour is chosen to stay readable on the avatar's fill.
    p->setPen(readableOn(c.primary, c.primaryContainer));
    p->drawText(avatar, Qt::AlignCenter | Qt::TextSingleLine, index.data(CustomerListModel::InitialRole).toString());

    const QString status = index.data(CustomerListModel::StatusRole).toString();
    const QSize pill = StatusBadge::pillSize(status, view_);
    // The status pill is right-aligned kPadX from the tile's edge and vertically centred like the
    // avatar.
    const QRect badge(tile.right() + 1 - kPadX - pill.width(), tile.center().y() - pill.height() / 2 + 1,
                      pill.width(), pill.height());
    StatusBadge::paintPill(*p, badge, status, view_);

    const int left = avatar.right() + 1 + kGap;
    // The text gets the room between the avatar and the badge less one gap, never below zero, so a
    // narrow row elides its texts to nothing.
    const int width = std::max(0, badge.left() - kGap - left);
    const QFont nameFont = AppTypography::bodyLarge().font();
    const QFont contactFont = AppTypography::bodySmall().font();
    const int nameHeight = AppTypography::bodyLarge().lineHeightPx();
    const int contactHeight = AppTypography::bodySmall().lineHeightPx();
    // The name and contact lines, 2 pixels apart, are centred as one block: lines of 24 and 16
    // pixels make a 42-pixel block that starts 20 pixels above the centre.
    const int top = tile.center().y() + 1 - (nameHeight + 2 + contactHeight) / 2;
    p->setFont(nameFont);
    p->setPen(look.text(c.onSurface));
    p->drawText(QRect(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, width));
    p->setFont(contactFont);
    p->setPen(look.text(c.onSurfaceVariant));
    p->drawText(QRect(left, top + nameHeight + 2, width, contactHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(contactFont)
                    .elidedText(index.data(CustomerListModel::ContactRole).toString(), Qt::ElideRight, width));
    // The ring is painted last so it lies over the tile's content.
    look.paintRing(*p, QRectF(tile), 8);
    p->restore();
  }

 private:
  CustomerListView* view_;
};

}  // namespace

void CustomerListModel::setNoContactText(const QString& text) {
  // An unchanged text repaints nothing; a new one makes every row re-report its contact line, so
  // it follows the language.
  if (text == noContact_) return;
  noContact_ = text;
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {ContactRole});
}

QString CustomerListModel::contactLine(const Customer& customer, const QString& none) {
  // The phone wins over the e-mail, and an empty text counts as missing; with neither, the given
  // fallback is shown.
  if (customer.phone && !customer.phone->isEmpty()) return *customer.phone;
  if (customer.email && !customer.email->isEmpty()) return *customer.email;
  return none;
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
  // Invalid indexes and rows past the end give an empty value.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Customer& customer = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return customer.name;
    case ContactRole:
      return contactLine(customer, noContact_);
    case InitialRole:
      // "?" for an empty name; "ann" gives "A".
      return customer.name.isEmpty() ? QStringLiteral("?") : customer.name.left(1).toUpper();
    case StatusRole:
      // These two words are the status texts handed to StatusBadge for the pill.
      return customer.isActive ? QStringLiteral("active") : QStringLiteral("inactive");
    case IdRole:
      return customer.id;
    default:
      return {};
  }
}

CustomerListView::CustomerListView(QWidget* parent) : QListView(parent), model_(new CustomerListModel(this)) {
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // All rows share one height, as sizeHint reports.
  setUniformItemSizes(true);
  // Both backgrounds stay unfilled, so the page shows behind and only the delegate paints the
  // rows.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setModel(model_);
  setItemDelegate(new CustomerRowDelegate(this));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { open(index); });
  // A write elsewhere (a sync pass, another row deleted) adds or takes rows above the first row in
  // sight: the content moves by as much, so the rows in sight stay where they are. At the very
  // top a new row shows.
  // Rows are all of one height (the view's own lookup is already cleared when rows go).
  auto noteTop = [this] { topRow_ = verticalScrollBar()->value() / kRowHeight; };
  // Before a change, the top row in sight is noted as the scroll value divided by the row height:
  // a value of 3.5 row heights notes row 3.
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, noteTop);
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, noteTop);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    // Only rows wholly above the noted top row move the content up by their count; a removal that
    // reaches the top row shifts nothing.
    if (topRow_ >= 0 && last < topRow_) shiftBy(-(last - first + 1));
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    // Rows inserted at or above the noted top row push the content down by their count, except at
    // scroll value 0, where the new rows show.
    if (topRow_ >= 0 && first <= topRow_ && verticalScrollBar()->value() > 0) shiftBy(last - first + 1);
  });
}

void CustomerListView::shiftBy(int rows) {
  // The layout is brought up to date first, so the scroll range already counts the new rows and
  // the new value is not cut to the old range.
  executeDelayedItemsLayout();
  verticalScrollBar()->setValue(verticalScrollBar()->value() + rows * kRowHeight);
}

std::optional<Customer> CustomerListView::customerAt(const QModelIndex& index) const {
  // Rejects invalid indexes, indexes of another model and rows past the end, so the callbacks get
  // only a customer of this list.
  if (!index.isValid() || index.model() != model_ || index.row() >= model_->rowCount()) return std::nullopt;
  return model_->rowAt(index.row());
}

void CustomerListView::open(const QModelIndex& index) {
  // Nothing opens without the permission or without a callback.
  if (!canManage_ || !onOpen_) return;
  if (const auto customer = customerAt(index)) onOpen_(*customer);
}

void CustomerListView::askDelete(const QModelIndex& index) {
  if (!canManage_ || !onDelete_) return;
  if (const auto customer = customerAt(index)) onDelete_(*customer);
}

void CustomerListView::mousePressEvent(QMouseEvent* e) {
  const QModelIndex at = indexAt(e->position().toPoint());
  // Only a left press on a row, with the permission, arms a drag; the press still reaches the list
  // for selection.
  if (e->button() == Qt::LeftButton && canManage_ && at.isValid()) {
    pressAt_ = e->position().toPoint();
    swipeRow_ = at;
  }
  QListView::mousePressEvent(e);
}

void CustomerListView::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_) {
    QListView::mouseMoveEvent(e);
    return;
  }
  const int dx = e->position().toPoint().x() - pressAt_->x();
  // A drag starts once the pointer has moved more than kDragSlop pixels sideways; while a press is
  // armed, moves never reach the list.
  if (!dragging_ && std::abs(dx) > kDragSlop) dragging_ = true;
  if (!dragging_) return;
  // Only towards the start (the left in a left-to-right window).
  offset_ = std::min(0, layoutDirection() == Qt::RightToLeft ? -dx : dx);
  viewport()->update();
}

void CustomerListView::mouseReleaseEvent(QMouseEvent* e) {
  if (pressAt_ && e->button() == Qt::LeftButton) {
    pressAt_.reset();
    if (dragging_) {
      dragging_ = false;
      // The distance is read before springBack starts moving offset_ back to zero.
      const bool farEnough = -offset_ >= kSwipeThreshold;
      const QModelIndex row = swipeRow_;
      springBack();
      // The row slides back while the delete confirmation opens.
      if (farEnough) askDelete(row);
      return;  // no click after a drag
    }
  }
  QListView::mouseReleaseEvent(e);
}

void CustomerListView::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Delete asks about the current row only with the permission; otherwise the key goes to the
  // list.
  if (key == Qt::Key_Delete && canManage_ && currentIndex().isValid()) {
    askDelete(currentIndex());
    return;
  }
  // Return, Enter and Space open the current row; without the permission they fall through to the
  // list.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    if (canManage_ && currentIndex().isValid()) {
      open(currentIndex());
      return;
    }
  }
  QListView::keyPressEvent(e);
}

void CustomerListView::contextMenuEvent(QContextMenuEvent* e) {
  // A persistent index keeps the menu's actions on the same row even if rows move while the menu
  // is open.
  const QPersistentModelIndex at = indexAt(e->pos());  // in the viewport, as every view event
  if (!canManage_ || !at.isValid()) return;
  setCurrentIndex(at);
  const auto& l = AppLocalizations::of(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("customerTileMenu"));
  // The menu deletes itself when closed, so each right-click's menu is freed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(l.text(QStringLiteral("Edit"), QStringLiteral("Hariri")), this, [this, at] { open(at); });
  auto* remove =
      menu->addAction(l.text(QStringLiteral("Delete"), QStringLiteral("Futa")), this, [this, at] { askDelete(at); });
  remove->setObjectName(QStringLiteral("customerDeleteAction"));
  menu->popup(e->globalPos());
}

void CustomerListView::springBack() {
  // The animation is made on first use and reused for each later drag.
  if (!spring_) {
    spring_ = new QVariantAnimation(this);
    spring_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      offset_ = v.toDouble();
      viewport()->update();
    });
  }
  // An earlier spring that is still running is stopped before the new one starts.
  spring_->stop();
  // With motion set to instant, the row snaps back with no animation.
  if (Motion::instant()) {
    offset_ = 0.0;
    viewport()->update();
    return;
  }
  spring_->setDuration(Motion::ms(Motion::medium));
  // The spring runs from wherever the drag left the row back to zero.
  spring_->setStartValue(offset_);
  spring_->setEndValue(0.0);
  spring_->start();
}
