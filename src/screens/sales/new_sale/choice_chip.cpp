/*
 * Sizes, paints and keys a choice chip. The size hint measures the label in the bold weight the
 * chosen state uses, so a chip keeps its width when it is chosen or unchosen. Painting draws the
 * rounded box in the accent's chosen look or the plain surface, adds a focus ring when focused,
 * then centres the optional icon and label, eliding the label when the chip is too narrow. Return
 * and Enter act as a click.
 */
#include "screens/sales/new_sale/choice_chip.h"

#include <QKeyEvent>
#include <QPainter>

#include "theme/app_typography.h"
#include "theme/chosen_look.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace {
constexpr int kIconSize = 20;
constexpr int kPadding = 14;
constexpr int kGap = 8;
constexpr int kHeight = 44;
}  // namespace

ChoiceChip::ChoiceChip(QString icon, std::function<QColor(const QWidget*)> accent, QWidget* parent)
    : ModelCheckedButton(parent), icon_(std::move(icon)), accent_(std::move(accent)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChoiceChip::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

QFont ChoiceChip::labelFont() const {
  QFont f = AppTypography::labelLarge().font();
  f.setWeight(isChecked() ? QFont::Bold : QFont::Medium);
  return f;
}

// With an icon and a 60 px label: 2×14 + (20 + 8) + 60 = 116 px wide and always 44 px high.
QSize ChoiceChip::sizeHint() const {
  QFont bold = AppTypography::labelLarge().font();
  bold.setWeight(QFont::Bold);
  const int labelWidth = QFontMetrics(bold).horizontalAdvance(text());
  const int icon = icon_.isEmpty() ? 0 : kIconSize + kGap;
  return {2 * kPadding + icon + labelWidth, kHeight};
}

// The minimum is the full hint, so a layout never squeezes the chip below its label's bold width.
QSize ChoiceChip::minimumSizeHint() const { return sizeHint(); }

void ChoiceChip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  // Every other key, Space included, goes to the base button.
  ModelCheckedButton::keyPressEvent(event);
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors(this);
  const bool chosen = isChecked();
  const ChosenLook look = chosenLook(this, accent_ ? accent_(this) : c.primary);
  const QColor fill = chosen ? look.fill : c.surface;
  const double line = chosen ? 2.0 : 1.0;
  // The box is inset by half the pen width so the 1 or 2 px stroke lies wholly inside the widget.
  const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
  p.setPen(QPen(chosen ? look.line : c.outlineVariant, line));
  p.setBrush(fill);
  p.drawRoundedRect(box, 10, 10);
  if (hasFocus()) {
    // The house focus ring: 2 px in the on-surface colour around the chip.
    p.setPen(QPen(c.onSurface, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }

  const QColor ink = chosen ? look.ink : c.onSurface;
  const QFont font = labelFont();
  const int textWidth = QFontMetrics(font).horizontalAdvance(text());
  const int iconWidth = icon_.isEmpty() ? 0 : kIconSize + kGap;
  // Content is capped at the space between the paddings, then centred: a 116 px chip with 88 px of
  // content starts at x = 14.
  const int contentWidth = std::min(width() - 2 * kPadding, iconWidth + textWidth);
  int x = (width() - contentWidth) / 2;
  if (!icon_.isEmpty()) {
    const QPixmap glyph = AppIcons::pixmap(icon_, kIconSize, chosen ? look.ink : c.onSurfaceVariant, devicePixelRatioF());
    p.drawPixmap(x, (height() - kIconSize) / 2, glyph);
    x += iconWidth;
  }
  p.setFont(font);
  p.setPen(ink);
  // The label runs to 7 px (half the padding) from the right edge and is elided to fit there.
  const QRect textBox(x, 0, width() - x - kPadding / 2, height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}
