/*
 * Paints a segmented progress bar and animates between states. fractionsFor gives each segment's
 * fill for a step, from_ holds the fills the animation starts at, and paintEvent blends from_
 * toward the current target by the animation's eased value. setCurrent rebases from_ to whatever
 * is on screen before starting, so a change during a running animation carries on from where it is
 * instead of jumping.
 */
#include "widgets/registration/step_progress_indicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"

namespace {
constexpr int kGap = 6;
constexpr double kCurrentShare = 0.6;
constexpr std::chrono::milliseconds kMove{300};
}  // namespace

StepProgressIndicator::StepProgressIndicator(int stepCount, int current, int barHeight, QWidget* parent)
    : QWidget(parent),
      stepCount_(std::max(1, stepCount)),
      current_(std::clamp(current, 0, std::max(1, stepCount))),
      barHeight_(std::max(1, barHeight)) {
  setObjectName(QStringLiteral("stepProgress"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  from_ = fractionsFor(current_);
  move_ = new QVariantAnimation(this);
  move_->setStartValue(0.0);
  move_->setEndValue(1.0);
  move_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(move_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QVector<double> StepProgressIndicator::fractionsFor(int current) const {
  QVector<double> result(stepCount_, 0.0);
  // For four steps and current 2 this yields 1, 1, 0.6, 0.
  for (int i = 0; i < stepCount_; ++i) result[i] = i < current ? 1.0 : (i == current ? kCurrentShare : 0.0);
  return result;
}

void StepProgressIndicator::setCurrent(int current) {
  current = std::clamp(current, 0, stepCount_);
  if (current == current_) return;
  // Start from what shows now, mid-animation included.
  const double t = move_->state() == QAbstractAnimation::Running ? move_->currentValue().toDouble() : 1.0;
  const QVector<double> target = fractionsFor(current_);
  for (int i = 0; i < stepCount_; ++i) from_[i] = from_[i] + (target[i] - from_[i]) * t;
  current_ = current;
  move_->stop();
  // With motion off, from_ jumps straight to the new target and one repaint shows it.
  if (Motion::instant()) {
    from_ = fractionsFor(current_);
    update();
    return;
  }
  move_->setDuration(Motion::ms(kMove));
  move_->start();
}

QSize StepProgressIndicator::sizeHint() const { return {stepCount_ * 60, barHeight_}; }

QSize StepProgressIndicator::minimumSizeHint() const { return {stepCount_ * 12, barHeight_}; }

void StepProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorScheme& c = colors(this);
  const double t = move_->state() == QAbstractAnimation::Running ? move_->currentValue().toDouble() : 1.0;
  const QVector<double> target = fractionsFor(current_);
  // Segments share what the gaps leave: 300 px wide with 3 steps gives (300 - 12) / 3 = 96 px
  // each.
  const double segment = double(width() - kGap * (stepCount_ - 1)) / stepCount_;
  const double radius = barHeight_ / 2.0;
  const double top = (height() - barHeight_) / 2.0;
  for (int i = 0; i < stepCount_; ++i) {
    const QRectF track(i * (segment + kGap), top, segment, barHeight_);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    p.fillPath(trackPath, c.surfaceContainerHighest);
    const double share = from_[i] + (target[i] - from_[i]) * t;
    if (share <= 0.0) continue;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(track.left(), track.top(), track.width() * share, track.height()), radius, radius);
    p.fillPath(bar, c.primary);
  }
}
