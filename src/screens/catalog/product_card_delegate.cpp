#include "screens/catalog/product_card_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "l10n/app_localizations.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/catalog/product_stock_style.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/row_look.h"

namespace {
constexpr int kDot = 8;
constexpr int kStockIcon = 16;
constexpr int kActionIcon = 18;
constexpr int kIconGap = 12;

// Draws `text` from `x` in `line`, cut to what is left of it; answers where the next text starts.
int drawFitted(QPainter* p, const QRect& line, int x, const QString& text, const QFont& font, const QColor& color) {
  const int room = line.right() + 1 - x;
  if (room <= 0 || text.isEmpty()) return x;
  const QFontMetrics metrics(font);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
  p->setFont(font);
  p->setPen(color);
  p->drawText(QRect(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  return x + metrics.horizontalAdvance(shown);
}
}  // namespace

ProductCardDelegate::ProductCardDelegate(ProductListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // Rows span the view's width whatever this width says.
  return {100, view_->isWide() ? ProductListView::kGridCardHeight + ProductListView::kGridGap
                               : ProductListView::kListRowHeight};
}

void ProductCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ProductGridModel* model = view_->gridModel();
  const int row = index.row();
  const ProductListView::Card current = view_->currentCard();
  const std::optional<ProductListView::Card> hovered = view_->hoveredCard();
  for (int column = 0; column < model->columns(); ++column) {
    const Product* product = model->productAt(row, column);
    if (!product) continue;
    const ProductListView::Card card{row, column};
    paintCard(p, view_->cardRectIn(option.rect, column), *product, hovered == card,
              view_->hasFocus() && current == card);
  }
}

void ProductCardDelegate::paintCard(QPainter* p, const QRect& rect, const Product& product, bool hovered,
                                    bool focused) const {
  const auto& c = colors(view_);
  const bool wide = view_->isWide();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
  // A card sits on its surface, a row of the narrow list on the page.
  const RowLook look(hovered, focused, view_, wide ? c.surface : appBackground(view_));
  if (wide) {
    // The 1 px outline is a ring filled, not a rounded path stroked: a stroke costs several fills,
    // and a screen of cards paints two dozen of them.
    const QRectF inside = QRectF(rect).adjusted(1, 1, -1, -1);
    QPainterPath face;
    face.addRoundedRect(inside, 11.5, 11.5);
    QPainterPath ring = face;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(QRectF(rect), 12.5, 12.5);
    p->fillPath(face, look.fill());
    p->fillPath(ring, c.outlineVariant);
    look.paintRing(*p, box, 12);
  } else {
    p->fillRect(rect, look.fill());
    p->setPen(QPen(c.outlineVariant, 0.5));
    p->drawLine(QPointF(rect.left(), rect.bottom() + 0.75), QPointF(rect.right() + 1, rect.bottom() + 0.75));
    look.paintRing(*p, box, 8);
  }

  const StockStyle stock = stockStyle(view_, product);
  const QRect inner = wide ? rect.adjusted(16, 14, -16, -14) : rect.adjusted(8, 11, -8, -11);
  p->setPen(Qt::NoPen);
  p->setBrush(stock.color);
  p->drawEllipse(QRectF(inner.left(), rect.center().y() + 0.5 - kDot / 2.0, kDot, kDot));

  const QRect text = inner.adjusted(kDot + 12, 0, 0, 0);
  const int half = text.height() / 2;
  const QRect top(text.left(), text.top(), text.width(), half);
  const QRect bottom(text.left(), text.top() + half, text.width(), text.height() - half);

  // First line: the name, cut with an ellipsis, and the price at the right.
  const QFont priceFont = AppTypography::titleSmall().font();
  const QString price = formatTzs(product.sellingPrice);
  const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price);
  p->setFont(priceFont);
  p->setPen(look.text(c.onSurface));
  p->drawText(top, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, price);
  const QFont nameFont = AppTypography::bodyMedium().withWeight(500).font();
  const QRect nameRect = top.adjusted(0, 0, -(priceWidth + 12), 0);
  drawFitted(p, nameRect, nameRect.left(), product.name, nameFont, look.text(c.onSurface));

  // Second line: stock text and expiry badge; the stock icon and the action icon at the right.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  const int actionLeft = bottom.right() + 1 - kActionIcon;
  p->drawPixmap(actionLeft, bottom.center().y() + 1 - kActionIcon / 2,
                AppIcons::pixmap(QStringLiteral("tune"), kActionIcon, c.primary, dpr));
  const int stockLeft = actionLeft - kIconGap - kStockIcon;
  p->drawPixmap(stockLeft, bottom.center().y() + 1 - kStockIcon / 2,
                AppIcons::pixmap(stock.icon, kStockIcon, stock.color, dpr));
  const QRect status(bottom.left(), bottom.top(), stockLeft - 8 - bottom.left(), bottom.height());
  const QFont small = AppTypography::bodySmall().font();
  int x = status.left();
  // The dot and the icon show the stock's colour; its words take the colour's readable shade.
  if (stock.text) x = drawFitted(p, status, x, *stock.text, small, look.text(stock.color));
  const QString badge = expiryBadge(product, view_->gridModel()->today(), AppLocalizations::of(view_));
  if (!badge.isEmpty()) {
    if (stock.text) x = drawFitted(p, status, x, QString::fromUtf16(kStatusSeparator), small, look.text(c.onSurfaceVariant));
    drawFitted(p, status, x, badge, small, look.text(c.error));
  }
  p->restore();
}
