/*
 * Paints each row of an OrderListModel by hand. A header row gets one line of small bold text. An
 * order row gets a rounded card with a status dot, the customer and total on the first line, and
 * the short number, time and icons on the second. The card frame comes from a QPixmapCache entry
 * keyed by size, colours, ring and pixel ratio, so rows that look alike share one rendered frame.
 * sizeHint gives one of two heights, and statusStyle supplies the status colour and icon.
 */
#include "screens/sales/order_card_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include "l10n/app_localizations.h"
#include "screens/sales/order_list_model.h"
#include "screens/sales/sales_texts.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/row_look.h"

namespace {
// Horizontal inset of the card's content from its sides.
constexpr int kPadding = 16;
// Side in pixels of the status and credit icons.
constexpr int kIconSize = 18;

// A card's rounded fill and outline (or focus ring) for a row of `size`, drawn once per look and
// kept: antialiased curves cost most of a card's paint, and every card of a list looks alike.
QPixmap cardFrame(QSize size, const QColor& fill, const QColor& line, bool ring, qreal dpr) {
  // The key holds every input that changes the pixels, so a theme or focus change makes a new
  // entry instead of reusing one that looks wrong.
  const QString key = QStringLiteral("orderCardFrame:%1x%2:%3:%4:%5:%6")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(fill.rgba())
                          .arg(line.rgba())
                          .arg(int(ring))
                          .arg(dpr);
  QPixmap frame;
  if (QPixmapCache::find(key, &frame)) return frame;
  // The pixmap is allocated in device pixels and tagged with the ratio, so it draws at the logical
  // size and stays sharp: 300 x 76 at ratio 2 is a 600 x 152 bitmap.
  frame = QPixmap(size * dpr);
  frame.setDevicePixelRatio(dpr);
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  // Half-pixel insets put a 1-pixel stroke on pixel centres; the 4 pixels above and below leave a
  // gap between neighbouring cards. paint uses the same rect for its content.
  const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 4.5, -0.5, -4.5);
  QPainterPath outline;
  outline.addRoundedRect(card, 12, 12);
  p.fillPath(outline, fill);
  if (ring) {
    QPainterPath inner;
    // The ring's path sits at 1.0 from the left edge, so a 2-pixel pen reaches from 0 to 2 and
    // stays inside the pixmap.
    inner.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.strokePath(inner, QPen(line, 2));
  } else {
    p.strokePath(outline, QPen(line, 1));
  }
  // Ends painting before the pixmap is cached and returned.
  p.end();
  QPixmapCache::insert(key, frame);
  return frame;
}
}  // namespace

// The view is the delegate's parent and the source of its colours, fonts and locale.
OrderCardDelegate::OrderCardDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // Height depends only on KindRole: 36 for a header and 76 for an order.
  const bool header = index.data(OrderListModel::KindRole).toInt() == int(OrderListModel::Kind::header);
  return {100, header ? kHeaderHeight : kCardHeight};
}

OrderCardDelegate::StatusStyle OrderCardDelegate::statusStyle(const QString& status, const QWidget* context) {
  if (status == QLatin1String("completed")) return {semanticColors(context).success, QStringLiteral("check_circle")};
  if (status == QLatin1String("pending")) return {semanticColors(context).warning, QStringLiteral("schedule")};
  if (status == QLatin1String("cancelled")) return {colors(context).error, QStringLiteral("cancel")};
  return {colors(context).onSurfaceVariant, QStringLiteral("help_outline")};
}

void OrderCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Any other model draws nothing, since all row data is read through OrderListModel's accessors.
  const auto* model = qobject_cast<const OrderListModel*>(index.model());
  if (!model) return;
  const auto& c = colors(view_);
  const int row = index.row();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (model->kindAt(row) == OrderListModel::Kind::header) {
    p->setFont(AppTypography::labelMedium().withWeight(600).font());
    // Headers have no card behind them, so the text colour is checked against the page background.
    p->setPen(readableOn(c.onSurfaceVariant, appBackground(view_)));  // on the page
    p->drawText(option.rect.adjusted(4, 12, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                model->labelAt(row));
    p->restore();
    return;
  }

  const SaleOrder& order = model->orderAt(row);
  const auto& l10n = AppLocalizations::of(view_);
  // Same inset as cardFrame, so the content lines up inside the cached frame.
  const QRectF card = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -4.5);
  // The row look of every list (row_look.h); the ring is drawn into the kept frame, in the house
  // ring's colour and width.
  const RowLook look(option, view_, c.surface);
  // A painter without a device falls back to a ratio of 1.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->drawPixmap(option.rect.topLeft(), cardFrame(option.rect.size(), look.fill(),
                                                 look.focused() ? c.onSurface : c.outlineVariant, look.focused(), dpr));

  const StatusStyle style = statusStyle(order.status, view_);
  // On a 76-pixel row the card is about 67 high and the content 47, which is split into a top line
  // of 23 and a bottom line of 24.
  const QRect inner = card.toRect().adjusted(kPadding, 10, -kPadding, -10);
  p->setPen(Qt::NoPen);
  p->setBrush(style.color);
  // An 8-pixel dot, vertically centred at the content's left edge.
  p->drawEllipse(QRectF(inner.left(), inner.center().y() - 4, 8, 8));

  // The text starts 20 pixels in, past the dot.
  const QRect text = inner.adjusted(20, 0, 0, 0);
  const int half = text.height() / 2;
  const QRect top(text.left(), text.top(), text.width(), half);
  const QRect bottom(text.left(), text.top() + half, text.width(), text.height() - half);

  // First line: the customer at the left, cut with an ellipsis; the total at the right.
  const QFont amountFont = AppTypography::titleSmall().font();
  const QString amount = formatTzs(order.totalAmount);
  // The amount is measured first so the name can be elided to the room left of it, less a 12-pixel
  // gap.
  const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
  p->setFont(amountFont);
  p->setPen(look.text(c.onSurface));
  p->drawText(top, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);
  const QFont nameFont = AppTypography::bodyLarge().withWeight(600).font();
  p->setFont(nameFont);
  const QRect nameRect = top.adjusted(0, 0, -(amountWidth + 12), 0);
  p->drawText(
      nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
      QFontMetrics(nameFont).elidedText(sales_texts::listCustomer(order, l10n), Qt::ElideRight, nameRect.width()));

  // Second line: number and time at the left; credit and status icons at the right.
  int iconsLeft = bottom.right() + 1 - kIconSize;
  const int iconTop = bottom.center().y() - kIconSize / 2 + 1;
  p->drawPixmap(iconsLeft, iconTop, AppIcons::pixmap(style.icon, kIconSize, style.color, dpr));
  if (order.saleType == QLatin1String("credit")) {
    iconsLeft -= kIconSize + 6;
    p->drawPixmap(iconsLeft, iconTop,
                  AppIcons::pixmap(QStringLiteral("credit_card"), kIconSize, semanticColors(view_).warning, dpr));
  }
  QString line = QStringLiteral("#") + order.shortNumber();
  // The time is appended only when listTime returns a valid date-time, shown as a local clock
  // time.
  if (const auto when = sales_texts::listTime(order); when && when->isValid())
    line += QStringLiteral(" · ") + sales_texts::clockTime(when->toLocalTime().time());
  const QFont lineFont = AppTypography::bodySmall().font();
  p->setFont(lineFont);
  p->setPen(look.text(c.onSurfaceVariant));
  // The number line ends 8 pixels before the leftmost icon and is elided to fit.
  const QRect lineRect(bottom.left(), bottom.top(), iconsLeft - bottom.left() - 8, bottom.height());
  p->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              QFontMetrics(lineFont).elidedText(line, Qt::ElideRight, lineRect.width()));
  p->restore();
}
