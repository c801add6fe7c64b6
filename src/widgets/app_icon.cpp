/*
 * A fixed-size square that paints one icon-font glyph by name. It uses its own colour if one is
 * set, else the palette's text colour, so a palette change recolours it.
 */
#include "widgets/app_icon.h"

#include <QPainter>

#include "widgets/app_icons.h"

AppIcon::AppIcon(QString name, int size, QWidget* parent) : QWidget(parent), name_(std::move(name)), size_(size) {
  setFixedSize(size_, size_);
  setAttribute(Qt::WA_TranslucentBackground);
}

void AppIcon::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

void AppIcon::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

void AppIcon::setIconSize(int size) {
  size_ = size;
  // Fixing the widget's size as well keeps layouts in step with the new icon size.
  setFixedSize(size_, size_);
  update();
}

void AppIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(AppIcons::font(size_));
  p.setPen(color_.value_or(palette().color(QPalette::WindowText)));
  // An unknown name gives an empty glyph, so nothing is drawn.
  p.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(name_));
}
