/*
 * Paints the pull handle as a pill in the theme's outline colour, at a fixed size, letting mouse
 * events through.
 */
#include "widgets/sheet_handle.h"

#include <QPainter>

#include "theme/theme_controller.h"

SheetHandle::SheetHandle(QWidget* parent, QSize size) : QWidget(parent) {
  setObjectName("sheetHandle");
  setFixedSize(size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SheetHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).outlineVariant);
  // A radius of half the height gives fully round ends: 2 for the default 4-high bar.
  p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
}
