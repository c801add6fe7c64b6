/*
 * Makes a pixmap of width × height × dpr device pixels and paints the flag on it in logical
 * coordinates.
 */
#include "widgets/tanzanian_flag.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

QPixmap tanzanianFlag(int width, int height, qreal dpr) {
  QPixmap flag(QSize(width, height) * dpr);
  flag.setDevicePixelRatio(dpr);
  QPainter p(&flag);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, width, height), QColor(0x00, 0xa3, 0xdd));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1e, 0xb5, 0x3a));
  p.drawPolygon(QPolygonF{QPointF(0, 0), QPointF(width, 0), QPointF(0, height)});
  const QLineF diagonal(0, height, width, 0);
  // The wider pen is drawn first and the narrower one goes over it, so an edge of 0.07 × height
  // shows on each side. At height 20 the bands are 8.4 and 5.6 wide, which leaves 1.4 on each
  // side.
  p.setPen(QPen(QColor(0xfc, 0xd1, 0x16), height * 0.42));
  p.drawLine(diagonal);
  p.setPen(QPen(Qt::black, height * 0.28));
  p.drawLine(diagonal);
  return flag;
}
