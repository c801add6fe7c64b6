#include "widgets/toggle_switch.h"

#include <QKeyEvent>
#include <QPainter>

#include "theme/theme_controller.h"

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  // Off, the track's edge and knob take the muted text colour: the outline colour fell below 3:1
  // on the light surfaces.
  p.setPen(isChecked() ? Qt::NoPen : QPen(c.onSurfaceVariant, 1.5));
  p.setBrush(isChecked() ? c.primary : c.surfaceContainerHighest);
  p.drawRoundedRect(track, radius, radius);
  const qreal knob = isChecked() ? track.height() - 6 : track.height() - 10;
  const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 5;
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? c.onPrimary : c.onSurfaceVariant);
  p.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
  if (hasFocus()) {
    // The house focus ring (the colour the style sheet rings buttons with): it shows on the
    // primary track as on the empty one.
    p.setPen(QPen(c.onSurface, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, -0.5, -0.5), radius + 1, radius + 1);
  }
}
