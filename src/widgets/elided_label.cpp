/*
 * Keeps the label's visible text the ellipsis-cut form of the measured start of the full text:
 * setFullText stores both and refits, and each resize, font or style change refits to the width
 * then available.
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

#include "widgets/long_text.h"

ElidedLabel::ElidedLabel(bool withTooltip, QWidget* parent) : QLabel(parent), withTooltip_(withTooltip) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  shown_ = LongText::shown(text);
  setAccessibleName(shown_);
  if (withTooltip_) setToolTip(shown_);
  refit();
}

// Zero wide, so a layout may squeeze the label to nothing; the height still fits one line.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(shown_) + 2, metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refit();
}

void ElidedLabel::refit() {
  const QString shown = QFontMetrics(font()).elidedText(shown_, Qt::ElideRight, std::max(0, contentsRect().width()));
  // The width is clamped at zero for a collapsed label, and an unchanged result skips setText and
  // its repaint.
  if (shown != text()) QLabel::setText(shown);
}
