/*
 * Draws a fixed-size rounded chip whose label weight, fill and border follow its checked state,
 * hover and focus. setSelected changes the look only through showChecked, and Return or Enter
 * click the chip.
 */
#include "screens/catalog/filter_chip.h"

#include <QKeyEvent>
#include <QPainter>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"

namespace {
constexpr int kHeight = 32;
constexpr int kPadding = 12;
}  // namespace

FilterChip::FilterChip(const QString& label, QWidget* parent) : ModelCheckedButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setLabel(label);
}

void FilterChip::setLabel(const QString& label) {
  // Kept out of setText: a button's text turns "&x" into a shortcut.
  label_ = label;
  setAccessibleName(label);
  updateGeometry();
  update();
}

void FilterChip::setSelected(bool selected) {
  // The same state returns early and skips the relayout below.
  if (selected == isChecked()) return;
  showChecked(selected);
  // A selected label is drawn at weight 600 instead of 500, so its width changes and the layout
  // must ask again.
  updateGeometry();
}

QFont FilterChip::labelFont() const { return AppTypography::labelMedium().withWeight(isChecked() ? 600 : 500).font(); }

QSize FilterChip::sizeHint() const {
  // Width is the label's advance plus 12 px of padding each side and 2 px spare: a 40 px label
  // gives 66 x 32.
  return {2 * kPadding + QFontMetrics(labelFont()).horizontalAdvance(label_) + 2, kHeight};
}

void FilterChip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  ModelCheckedButton::keyPressEvent(event);
}

void FilterChip::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  const bool selected = isChecked();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = selected ? c.primaryContainer : c.surfaceContainerHighest;
  // Hover mixes 8 % of the on-surface colour into an unselected fill; a selected chip keeps its
  // fill.
  if (underMouse() && !selected)
    fill = QColor::fromRgbF(fill.redF() * 0.92f + c.onSurface.redF() * 0.08f,
                            fill.greenF() * 0.92f + c.onSurface.greenF() * 0.08f,
                            fill.blueF() * 0.92f + c.onSurface.blueF() * 0.08f);
  const double line = hasFocus() ? 2.0 : 1.0;
  const QColor border = hasFocus() || selected ? c.primary : c.outlineVariant;
  p.setPen(QPen(border, line));
  p.setBrush(fill);
  // Inset by half the pen width so a 1 or 2 px border stays inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
  p.setFont(labelFont());
  p.setPen(selected ? c.onPrimaryContainer : c.onSurface);
  p.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter | Qt::TextSingleLine, label_);
}
