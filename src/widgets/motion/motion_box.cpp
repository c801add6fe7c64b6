#include "widgets/motion/motion_box.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

#include "widgets/motion/motion.h"

namespace {
// Far enough away that the child never shows inside the box while a picture stands in for it.
constexpr int kAway = -100000;
}  // namespace

MotionBox::MotionBox(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  child_->move(0, 0);
  setSizePolicy(child_->sizePolicy());
}

QSize MotionBox::sizeHint() const { return child_->sizeHint(); }
QSize MotionBox::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool MotionBox::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int MotionBox::heightForWidth(int w) const { return child_->heightForWidth(w); }

bool MotionBox::event(QEvent* event) {
  // The child is in no layout of ours, so a change of its size hint (an error line shown) reaches
  // the box only as a layout request: passed on, or the box's parent keeps the old height and the
  // child is squeezed into it.
  if (event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(event);
}

void MotionBox::resizeEvent(QResizeEvent* e) {
  child_->resize(e->size());
  if (!playing_) return;
  // A grab lays out pending children first, which may resize another playing box inside this
  // one and grab again: a box resized during someone's grab takes its picture afterwards.
  static bool grabbing = false;
  if (grabbing) {
    QTimer::singleShot(0, this, [this] {
      if (!playing_) return;
      picture_ = child_->grab();
      update();
    });
    return;
  }
  grabbing = true;
  picture_ = child_->grab();
  grabbing = false;
}

MotionBox::Move MotionBox::staggered(int index, std::chrono::milliseconds d) {
  Move m = slideUp(d);
  m.delay = std::chrono::milliseconds(static_cast<long>(d.count() * std::min(std::max(index, 0) * 0.1, 0.6)));
  return m;
}

void MotionBox::enter(const Move& move) { play(move, true); }
void MotionBox::exit(const Move& move) { play(move, false); }

void MotionBox::play(const Move& move, bool entering) {
  stop();
  const int duration = Motion::ms(move.duration);
  const int delay = Motion::ms(move.delay);
  if (duration <= 0) {
    value_ = entering ? 1.0 : 0.0;
    child_->move(entering ? 0 : kAway, 0);
    update();
    emit finished();
    return;
  }
  move_ = move;
  playing_ = true;
  picture_ = child_->grab();
  child_->move(kAway, 0);
  value_ = entering ? 0.0 : 1.0;
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(value_);
  anim_->setEndValue(entering ? 1.0 : 0.0);
  anim_->setDuration(duration);
  anim_->setEasingCurve(move.curve);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    update();
  });
  connect(anim_, &QVariantAnimation::finished, this, [this, entering] {
    playing_ = false;
    anim_->deleteLater();
    anim_ = nullptr;
    picture_ = {};
    child_->move(entering ? 0 : kAway, 0);
    update();
    emit finished();
  });
  if (delay > 0) {
    QTimer::singleShot(delay, anim_, [a = anim_] { a->start(); });
  } else {
    anim_->start();
  }
  update();
}

void MotionBox::stop() {
  if (!anim_) return;
  anim_->disconnect(this);
  anim_->stop();
  anim_->deleteLater();
  anim_ = nullptr;
  playing_ = false;
  picture_ = {};
}

void MotionBox::paintEvent(QPaintEvent*) {
  if (!playing_ || picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double hidden = 1.0 - value_;
  p.setOpacity(move_.opacity + (1.0 - move_.opacity) * value_);
  const QPointF centre = QRectF(rect()).center();
  const double scale = move_.scale + (1.0 - move_.scale) * value_;
  p.translate(move_.offset * hidden);
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);
  p.drawPixmap(QRectF(rect()), picture_, QRectF(picture_.rect()));
}
