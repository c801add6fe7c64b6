/*
 * Draws a 270° arc rotated by angle_. A 16 ms timer advances angle_ by 6° per tick, so one full
 * turn takes 60 ticks, about a second. The timer runs only while the widget is shown, and mouse
 * events pass through the spinner to the widget beneath.
 */
#include "widgets/busy_spinner.h"

#include <QPainter>
#include <QTimer>

#include "theme/theme_controller.h"

BusySpinner::BusySpinner(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), stroke_(stroke), color_(colors(this).primary) {
  setObjectName("busySpinner");
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, [this] {
    // The modulo keeps angle_ within 0 to 354.
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

void BusySpinner::setColor(const QColor& color) {
  color_ = color;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // Half the stroke plus half a pixel keeps the round-capped arc inside the widget's edges.
  const qreal inset = stroke_ / 2 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt arc angles are in sixteenths of a degree and run counterclockwise, so the negated start
  // turns the arc clockwise as angle_ grows.
  p.drawArc(box, -angle_ * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { timer_->start(); }
void BusySpinner::hideEvent(QHideEvent*) { timer_->stop(); }
