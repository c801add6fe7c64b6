/*
 * Paints two buttons by hand instead of through the style sheet. SuccessButton fills a rounded
 * rectangle with the success colour, or leaves it clear in its text kind. It shades that rectangle
 * on hover or press, fades to 38% opacity when disabled, rings itself in the primary colour when
 * focused, and centres an optional icon and its label as one block. MethodChip draws a pill whose
 * fill and border follow its checked, hover and focus states. Both take their width from the
 * label's text advance plus fixed padding, and both have fixed heights.
 */
#include "screens/sales/tint_button.h"

#include <QPainter>
#include <QPainterPath>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace {
// The icon's edge in pixels. With the 8 px gap after it, an icon adds 26 px of width.
constexpr int kIcon = 18;
}

SuccessButton::SuccessButton(Kind kind, QString icon, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), icon_(std::move(icon)) {
  setCursor(Qt::PointingHandCursor);
  setFont(AppTypography::labelLarge().font());
  setFocusPolicy(Qt::StrongFocus);
  // Painted here: the style sheet's button padding must not size it.
  setFixedHeight(kind_ == Kind::filled ? 44 : 36);
}

QSize SuccessButton::sizeHint() const {
  const int iconRoom = icon_.isEmpty() ? 0 : kIcon + 8;
  // The 32 is 16 px of padding per side. A 60 px label with an icon asks for 60 + 26 + 32 = 118
  // px.
  return {fontMetrics().horizontalAdvance(text()) + iconRoom + 32, kind_ == Kind::filled ? 44 : 36};
}

void SuccessButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = semanticColors(this);
  const double alpha = isEnabled() ? 1.0 : 0.38;
  QColor fill = kind_ == Kind::filled ? s.success : QColor(Qt::transparent);
  // As text, the success tone takes its shade that reads on the page.
  QColor ink = kind_ == Kind::filled ? s.onSuccess : readableText(this, s.success);
  if (kind_ == Kind::text && (underMouse() || isDown()))
    fill = QColor(s.success.red(), s.success.green(), s.success.blue(), 20);
  // The filled kind darkens its fill on hover or press instead of washing it.
  if (kind_ == Kind::filled && (underMouse() || isDown())) fill = s.success.darker(110);
  // Multiplying keeps the wash's own low alpha, so a disabled text button's wash drops to about 20
  // × 0.38 ≈ 8.
  fill.setAlphaF(float(fill.alphaF() * alpha));
  ink.setAlphaF(float(alpha));
  QPainterPath shape;
  // The half-pixel inset keeps the focus ring's stroke inside the widget.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.fillPath(shape, fill);
  if (hasFocus()) {
    p.setPen(QPen(colors(this).primary, 2));
    p.drawPath(shape);
  }
  const int iconRoom = icon_.isEmpty() ? 0 : kIcon + 8;
  const int contentWidth = fontMetrics().horizontalAdvance(text()) + iconRoom;
  // Centres the icon and the text together: a 200 px button with 86 px of content starts drawing
  // at x = 57.
  int x = (width() - contentWidth) / 2;
  if (!icon_.isEmpty()) {
    p.drawPixmap(x, (height() - kIcon) / 2, AppIcons::pixmap(icon_, kIcon, ink, devicePixelRatioF()));
    x += iconRoom;
  }
  p.setPen(ink);
  p.setFont(font());
  // Left-aligned from x, so the block keeps the centring computed above.
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

MethodChip::MethodChip(QWidget* parent) : ModelCheckedButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(AppTypography::labelLarge().font());
  setFixedHeight(36);
}

// The 28 is 14 px of padding per side.
QSize MethodChip::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 28, 36}; }

void MethodChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors(this);
  const auto& s = semanticColors(this);
  const bool chosen = isChecked();
  const double border = chosen ? 2.0 : 1.0;
  QPainterPath shape;
  // The shape is inset by half the border width, so the chosen chip's 2 px border is not clipped
  // at the edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 18, 18);
  p.fillPath(shape, chosen ? s.successContainer : (underMouse() ? c.surfaceContainerLow : c.surface));
  // A focused chip that is not chosen gets a 2 px primary border. A chosen chip keeps its success
  // border whether or not it has focus.
  p.setPen(QPen(chosen ? s.success : (hasFocus() ? c.primary : c.outline), hasFocus() && !chosen ? 2.0 : border));
  p.drawPath(shape);
  p.setPen(chosen ? s.onSuccessContainer : c.onSurface);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
