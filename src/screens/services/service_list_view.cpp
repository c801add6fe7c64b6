#include "screens/services/service_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "theme/style_sheet_builder.h"
#include "utils/formatters.h"
#include "widgets/row_look.h"

namespace {
constexpr int kDot = 8;
constexpr int kPadX = 16;
constexpr int kInnerGap = 12;
constexpr qreal kTapRadius = 8;
constexpr qreal kCardRadius = 12;

// Paints one service: a bordered card (wide) or a row with a thin line under it, in the row look
// of every list (row_look.h; the hover wash only when a tile opens), the dot, the name cut to its
// room and the price at the end.
class ServiceTileDelegate : public QStyledItemDelegate {
 public:
  explicit ServiceTileDelegate(ServiceListView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return view_->cellSize(); }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& c = colors(view_);
    const bool card = view_->isWide();
    const QRect tile = view_->tileRect(option.rect);
    const bool focused = (option.state & QStyle::State_HasFocus) && view_->hasFocus();
    const bool hovered = view_->isTappable() && (option.state & QStyle::State_MouseOver);
    // A card on its surface, a row of the narrow list on the page.
    const QColor rest = card ? c.surface : appBackground(view_);
    const RowLook look(hovered, focused, view_, rest);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    if (card) {
      p->setPen(QPen(c.outline, 1));
      p->setBrush(look.fill());
      p->drawRoundedRect(box, kCardRadius, kCardRadius);
    } else {
      p->fillRect(QRectF(tile.left(), tile.bottom() + 0.5, tile.width(), 0.5), c.outlineVariant);
      if (look.fill() != rest) {
        p->setPen(Qt::NoPen);
        p->setBrush(look.fill());
        p->drawRoundedRect(box, kTapRadius, kTapRadius);
      }
    }
    look.paintRing(*p, QRectF(tile), card ? kCardRadius : kTapRadius);

    const QRect inner = tile.adjusted(kPadX, 0, -kPadX, 0);
    p->setPen(Qt::NoPen);
    p->setBrush(semanticColors(view_).success);
    p->drawEllipse(QRectF(inner.left(), tile.center().y() + 1 - kDot / 2.0, kDot, kDot));

    const QFont priceFont = AppTypography::titleSmall().font();
    const QString price = index.data(ServiceListModel::PriceRole).toString();
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price);
    p->setFont(priceFont);
    p->setPen(look.text(c.onSurface));
    p->drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, price);

    const QFont nameFont = AppTypography::bodyMedium().withWeight(500).font();
    const int nameLeft = inner.left() + kDot + kInnerGap;
    const int nameWidth = std::max(0, inner.right() + 1 - priceWidth - kInnerGap - nameLeft);
    p->setFont(nameFont);
    p->drawText(QRect(nameLeft, inner.top(), nameWidth, inner.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, nameWidth));
    p->restore();
  }

 private:
  ServiceListView* view_;
};

}  // namespace

ServiceListModel::ServiceListModel(QObject* parent) : PagedListModel(parent) {
  setSameLook([](const Service& a, const Service& b) { return a.name == b.name && a.price == b.price; });
}

QVariant ServiceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows().size())) return {};
  const Service& service = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return service.name;
    case PriceRole:
    case Qt::AccessibleDescriptionRole:
      return formatTzs(service.price);
    default:
      return {};
  }
}

ServiceListView::ServiceListView(QWidget* parent) : QListView(parent), model_(new ServiceListModel(this)) {
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::NoSelection);
  setViewMode(QListView::ListMode);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  // The tiles stand on the page, which also shows below the last one.
  setVariant(this, Variant::cardList);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setModel(model_);
  setItemDelegate(new ServiceTileDelegate(this));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { open(index); });
  updateCell();
}

void ServiceListView::setWide(bool wide, int sidePadding) {
  if (wide)  // the bar's room comes out of the right padding: the cards end where the page's content does
    setViewportMargins(sidePadding, 16, std::max(0, sidePadding - barRoom()), 24);
  else
    setViewportMargins(16, 16, 16, 16);
  if (wide == wide_) return;
  wide_ = wide;
  updateCell();
}

void ServiceListView::setOnOpen(std::function<void(const Service&)> onOpen) {
  onOpen_ = std::move(onOpen);
  updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
  viewport()->update();
}

int ServiceListView::barRoom() const {
  // QListView wraps cells short of the room of a vertical bar that shows only as needed, whether
  // it shows now or not.
  if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded ||
      style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, verticalScrollBar()))
    return 0;
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

int ServiceListView::layoutWidth() const {
  // The width QListView wraps cells at.
  return std::max(3, maximumViewportSize().width() - barRoom());
}

void ServiceListView::updateCell() {
  // A wide window: cells in reading order, two a line; otherwise rows top to bottom, each as wide
  // as the view.
  setFlow(wide_ ? QListView::LeftToRight : QListView::TopToBottom);
  setWrapping(wide_);
  // A line ends where a cell would pass its last pixel: two cells take at most that.
  const QSize cell = wide_ ? QSize((layoutWidth() - 1) / 2, kCardHeight + kGap) : QSize(100, kRowHeight);
  if (cell == cell_) return;
  cell_ = cell;
  // Every cell's place follows the new size (a layout forgets the uniform size it measured).
  scheduleDelayedItemsLayout();
}

QRect ServiceListView::tileRect(const QRect& cell) const {
  if (!wide_) return cell;
  // Half the gap on each side where two cards meet; the gap below each line of cards.
  const bool second = cell.left() >= cell_.width();
  const QRect tile(cell.left(), cell.top(), cell.width() - kGap / 2, kCardHeight);
  return second ? tile.translated(kGap / 2, 0) : tile;
}

std::optional<Service> ServiceListView::serviceAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_) return std::nullopt;
  if (const Service* service = model_->find(index.row())) return *service;
  return std::nullopt;
}

void ServiceListView::open(const QModelIndex& index) {
  if (!onOpen_) return;
  // Only a click on the tile itself, not on the gap around it.
  if (const auto service = serviceAt(index)) onOpen_(*service);
}

void ServiceListView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    if (onOpen_ && currentIndex().isValid()) {
      open(currentIndex());
      return;
    }
  }
  QListView::keyPressEvent(event);
}

void ServiceListView::updateCursor(const QPoint& at) {
  const QModelIndex index = indexAt(at);
  if (onOpen_ && index.isValid() && tileRect(visualRect(index)).contains(at))
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void ServiceListView::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  updateCursor(event->position().toPoint());
}

void ServiceListView::leaveEvent(QEvent* event) {
  QListView::leaveEvent(event);
  viewport()->unsetCursor();
}

void ServiceListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  updateCell();
}
