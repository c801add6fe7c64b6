/*
 * Covers a widget with a grabbed picture of itself and fades that picture from opaque to clear
 * while the new content shows beneath it. over() makes the overlay as a child the size of the
 * target, and mouse events pass through it. An animation owned by the overlay sets opacity_ on
 * each frame and deletes the overlay when it ends.
 */
#include "widgets/motion/cross_fade.h"

#include <QPainter>
#include <QVariantAnimation>

#include "widgets/motion/motion.h"

CrossFade::CrossFade(QWidget* target, QPixmap picture) : QWidget(target), picture_(std::move(picture)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setGeometry(target->rect());
}

void CrossFade::over(QWidget* target, std::chrono::milliseconds duration) {
  const int ms = Motion::ms(duration);
  // Nothing happens when motion is instant or the target is not visible.
  if (!target || ms <= 0 || !target->isVisible()) return;
  // One fade per widget: a second change during a fade starts from what is shown now.
  for (auto* old : target->findChildren<CrossFade*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  auto* fade = new CrossFade(target, target->grab());
  fade->show();
  fade->raise();
  auto* anim = new QVariantAnimation(fade);
  anim->setStartValue(1.0);
  anim->setEndValue(0.0);
  anim->setDuration(ms);
  connect(anim, &QVariantAnimation::valueChanged, fade, [fade](const QVariant& v) {
    fade->opacity_ = v.toDouble();
    fade->update();
  });
  connect(anim, &QVariantAnimation::finished, fade, &QObject::deleteLater);
  anim->start();
}

void CrossFade::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setOpacity(opacity_);
  p.drawPixmap(rect(), picture_);
}
