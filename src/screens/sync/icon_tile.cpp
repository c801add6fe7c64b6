/*
 * Paints a fixed-size square: a rounded fill in one theme colour, then the named icon centred on
 * it in another, with both colours fetched at each paint.
 */
#include "screens/sync/icon_tile.h"

#include <QPainter>

#include "widgets/app_icons.h"

namespace {

// Scales the existing alpha rather than replacing it: an opaque fill at 0.12 gives 12%, a
// half-transparent one 6%.
QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

}  // namespace

IconTile::IconTile(QString icon, int iconSize, int boxSize, ThemeColor iconColor, ThemeColor fill, qreal fillAlpha,
                   int radius, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      iconSize_(iconSize),
      iconColor_(iconColor),
      fill_(fill),
      fillAlpha_(fillAlpha),
      radius_(radius) {
  setFixedSize(boxSize, boxSize);
}

void IconTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(fill_(this), fillAlpha_));
  p.drawRoundedRect(rect(), radius_, radius_);
  const QPixmap glyph = AppIcons::pixmap(icon_, iconSize_, iconColor_(this), devicePixelRatioF());
  // With a 40 px box and a 22 px icon, the glyph starts at (9, 9); integer division drops an odd
  // leftover pixel.
  p.drawPixmap((width() - iconSize_) / 2, (height() - iconSize_) / 2, glyph);
}
