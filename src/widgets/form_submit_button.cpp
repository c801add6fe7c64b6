/*
 * Paints a filled submit button itself: the centred label with a focus ring, or a spinning arc
 * while loading. A looping animation repaints it while loading; setLoading disables the button and
 * uses FocusReturn to hold back, then return, the keyboard focus that disabling takes away.
 */
#include "widgets/form_submit_button.h"

#include <QPainter>
#include <QVariantAnimation>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"

FormSubmitButton::FormSubmitButton(FormSubmitButtonOptions options, QWidget* parent)
    : QPushButton(parent), label_(std::move(options.label)), color_(options.color) {
  setObjectName("formSubmitButton");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFont(AppTypography::titleMedium().font());
  setAccessibleName(label_);
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(360.0);
  spin_->setDuration(1000);
  // -1 loops until setLoading(false) stops it.
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  if (options.onPressed) connect(this, &QPushButton::clicked, this, [fn = options.onPressed] { fn(); });
  setLoading(options.isLoading);
}

void FormSubmitButton::setLoading(bool loading) {
  // A disabled button takes no presses, by mouse or keyboard.
  if (loading && !loading_) focusReturn_ = FocusReturn::around(this, [this] { setEnabled(false); });
  loading_ = loading;
  setEnabled(!loading);
  // After re-enabling, since restore gives no focus to a disabled widget.
  if (!loading) focusReturn_.restore();
  if (loading) {
    spin_->start();
  } else {
    spin_->stop();
  }
  update();
}

void FormSubmitButton::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label);
  update();
}

// Label width plus 48 pixels of padding: a 100-pixel label asks for 148 by 52.
QSize FormSubmitButton::sizeHint() const { return {fontMetrics().horizontalAdvance(label_) + 48, 52}; }

QSize FormSubmitButton::minimumSizeHint() const { return {52, 52}; }

QColor FormSubmitButton::onColorFor(const QColor& fill) const {
  // A label on a status fill takes the theme's colour drawn on that status.
  const auto& c = colors(this);
  const auto& s = semanticColors(this);
  if (fill == s.warning) return s.onWarning;
  if (fill == s.success) return s.onSuccess;
  if (fill == s.info) return s.onInfo;
  if (fill == c.error) return c.onError;
  if (fill == c.secondary) return c.onSecondary;
  // Colours must match exactly; any other fill, a custom one included, gets the on-primary colour.
  return c.onPrimary;
}

void FormSubmitButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors(this);
  QColor fill = color_.value_or(c.primary);
  QColor on = onColorFor(fill);
  // Loading keeps 70% of the fill's alpha and the label colour; the faded disabled look is only
  // for a button disabled outside loading.
  if (loading_) fill.setAlphaF(fill.alphaF() * 0.7);
  if (!isEnabled() && !loading_) {
    // Nothing to submit yet: the usual disabled look, the on-surface colour faded.
    fill = c.onSurface;
    fill.setAlphaF(0.12f);
    on = c.onSurface;
    on.setAlphaF(0.38f);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect(), 10, 10);
  if (hasFocus() && !loading_) {
    p.setPen(QPen(on, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
  }
  if (loading_) {
    const QRectF spinner(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
    QPen pen(on, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt arcs run counterclockwise in sixteenths of a degree, so the negated angle turns the
    // 270-degree arc clockwise.
    const int start = int(-spin_->currentValue().toDouble() * 16);
    p.drawArc(spinner.adjusted(1.25, 1.25, -1.25, -1.25), start, 270 * 16);
    return;
  }
  p.setPen(on);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, label_);
}
