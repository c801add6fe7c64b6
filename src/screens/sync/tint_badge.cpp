/*
 * Paints a TintBadge as a rounded rectangle in the fill colour, with its alpha scaled by
 * fillAlpha, and the text centred on it. The badge's text style is set once in the constructor,
 * and sizeHint pads the text by 16 across and 6 down.
 */
#include "screens/sync/tint_badge.h"

#include <QPainter>

#include "theme/app_typography.h"

namespace {

// This scales the colour's own alpha: an alpha of 1.0 with a factor of 0.12 gives 0.12.
QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

}  // namespace

TintBadge::TintBadge(QString text, ThemeColor foreground, ThemeColor fill, qreal fillAlpha, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), foreground_(foreground), fill_(fill), fillAlpha_(fillAlpha) {
  setFont(AppTextStyle{11, 700, 0.3, 1.2}.font());
  setAccessibleName(text_);
}

QSize TintBadge::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(text_) + 16, fm.height() + 6};
}

void TintBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(fill_(this), fillAlpha_));
  p.drawRoundedRect(rect(), 6, 6);
  p.setPen(foreground_(this));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text_);
}
