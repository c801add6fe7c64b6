/*
 * Turns hover over a target into a lift value from 0 to 1. The event filter raises it on Enter and
 * lowers it on Leave or Hide, and each animation frame repaints the target, which reads lift().
 */
#include "widgets/motion/hover_lift.h"

#include <QEvent>
#include <QVariantAnimation>

#include "widgets/motion/motion.h"

HoverLift::HoverLift(QWidget* target) : QObject(target), target_(target), anim_(new QVariantAnimation(this)) {
  target->setAttribute(Qt::WA_Hover);
  target->installEventFilter(this);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    if (target_) target_->update();
  });
}

bool HoverLift::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    if (event->type() == QEvent::Enter) animateTo(1.0);
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) animateTo(0.0);
  }
  return false;
}

void HoverLift::animateTo(double target) {
  anim_->stop();
  const int ms = Motion::ms(Motion::hoverLift);
  if (ms <= 0) {
    value_ = target;
    if (target_) target_->update();
    return;
  }
  // Starting from value_ lets a leave halfway through a rise turn back from where the value
  // stands.
  anim_->setStartValue(value_);
  anim_->setEndValue(target);
  anim_->setDuration(ms);
  anim_->start();
}
