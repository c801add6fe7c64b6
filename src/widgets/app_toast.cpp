/*
 * Shows one toast at a time, just under the top edge of a window. showAppToast dismisses the toast
 * held in the file-wide QPointer, then makes a new child of the window and calls enter on it,
 * delayed by the exit time when an old toast was leaving. All positioning goes through place(),
 * which combines shown_ (the slide progress that animate drives) with drag_ (the upward swipe).
 * place() runs on each host resize, each drag move and each animation step. dismiss clears the
 * shared pointer at once, so current() does not return a leaving toast, and the exit animation
 * then deletes the widget.
 */
#include "widgets/app_toast.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

#include "platform/clock.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"

namespace {
// A function-local static, so the pointer exists on first use. QPointer turns null by itself once
// the toast is destroyed.
QPointer<AppToast>& shownToast() {
  static QPointer<AppToast> t;
  return t;
}

constexpr int kSide = 16;
constexpr int kTop = 8;    // below the window's top edge (desktop windows have no safe inset)
constexpr int kBand = 56;  // the toast's band: its lower edge lies this far below `kTop`
constexpr int kSwipeToDismiss = 24;
constexpr int kSlide = 16;  // how far the toast travels when it enters or leaves
constexpr int kPadX = 16;
constexpr int kPadY = 14;
}  // namespace

void showAppToast(QWidget* context, const QString& message, bool isError) {
  if (!context) return;
  QWidget* host = context->window();
  if (!host) return;
  int delay = 0;
  // A toast that was already destroyed reads as null here, so only a live toast is dismissed and
  // delays the new one.
  if (AppToast* old = shownToast()) {
    old->dismiss();
    delay = Motion::ms(Motion::toastOut);  // the new toast follows the old one's exit
  }
  auto* toast = new AppToast(host, message, isError);
  shownToast() = toast;
  // With a nonzero delay, the new toast stays hidden until the old toast's exit time has passed.
  toast->enter(delay);
}

AppToast* AppToast::current() { return shownToast(); }

AppToast::AppToast(QWidget* host, const QString& message, bool isError)
    : QWidget(host), message_(message), timer_(new QTimer(this)), isError_(isError) {
  setObjectName("appToast");
  setAccessibleName(message);
  // Toasts stay above sheets and dialogs of the overlay host, and take clicks while one is open.
  setProperty("zorvekTopLayer", true);
  // The filter sees the host's resizes, so the toast's width follows the window.
  host->installEventFilter(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &AppToast::dismiss);
}

QString AppToast::message() const { return message_; }

int AppToast::heightFor(int width) const {
  const QFontMetrics fm(AppTypography::bodyMedium().font());
  // Measures the message as word-wrapped text in a near-unbounded height. The width is kept at
  // least 1, so a very narrow window still gives a valid rect.
  const QRect text = fm.boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadX), 100000), Qt::TextWordWrap, message_);
  return text.height() + 2 * kPadY;
}

void AppToast::place() {
  QWidget* host = parentWidget();
  const int w = std::max(0, host->width() - 2 * kSide);
  const int h = std::max(48, heightFor(w));
  // Sits in the band under the top edge; a taller message grows downwards.
  const int y = std::max(kTop, kTop + kBand - h);
  // At shown_ 0 the toast sits kSlide (16 px) higher, and at 1 it is in place. A drag of 10 at
  // shown_ 1 gives an offset of -10.
  const double offset = -(1.0 - shown_) * kSlide - drag_;
  setGeometry(kSide, y + static_cast<int>(offset), w, h);
}

void AppToast::enter(int delayMs) {
  place();
  if (delayMs > 0) {
    QTimer::singleShot(delayMs, this, [this] {
      // If the toast was dismissed while waiting for its delay, it must not appear.
      if (leaving_) return;
      show();
      raise();
      animate(0.0, 1.0, Motion::ms(Motion::toastIn), false);
    });
  } else {
    show();
    raise();
    animate(0.0, 1.0, Motion::ms(Motion::toastIn), false);
  }
  // The timer starts at the call, so adding the delay keeps the full display time after a delayed
  // entry.
  timer_->start(Clock::instance().scaledMs(Motion::toastDisplay) + delayMs);
}

void AppToast::dismiss() {
  if (leaving_) return;
  leaving_ = true;
  timer_->stop();
  // Cleared before the exit, so a following showAppToast or current() no longer sees this toast.
  if (shownToast() == this) shownToast() = nullptr;
  // A toast still waiting for its delayed entry was never shown, so it is deleted without
  // animating.
  if (!isVisible()) {
    deleteLater();
    return;
  }
  // Starts from the current shown_, so a toast dismissed during its entry slides back from where
  // it is.
  animate(shown_, 0.0, Motion::ms(Motion::toastOut), true);
}

void AppToast::animate(double from, double to, int ms, bool thenDelete) {
  if (anim_) {
    // Disconnecting first stops the old animation from writing shown_ again, or from running its
    // own delete-on-finish.
    anim_->disconnect(this);
    anim_->stop();
    anim_->deleteLater();
    anim_ = nullptr;
  }
  // With no duration, the end state is applied at once, including the hide and deletion when
  // leaving.
  if (ms <= 0) {
    shown_ = to;
    place();
    update();
    if (thenDelete) {
      hide();
      deleteLater();
    }
    return;
  }
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(from);
  anim_->setEndValue(to);
  anim_->setDuration(ms);
  // Entry eases out and exit eases in, judged by the direction from `from` to `to`.
  anim_->setEasingCurve(to > from ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    place();
    update();
  });
  connect(anim_, &QVariantAnimation::finished, this, [this, thenDelete] {
    anim_->deleteLater();
    anim_ = nullptr;
    if (thenDelete) {
      hide();
      deleteLater();
    }
  });
  anim_->start();
}

bool AppToast::eventFilter(QObject* watched, QEvent* event) {
  // Returns false so the host still handles its own resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return false;
}

void AppToast::mousePressEvent(QMouseEvent* e) {
  pressY_ = e->globalPosition().y();
  // Holding the toast stops its timer. A release that is not a swipe restarts the full display
  // time.
  timer_->stop();
}

void AppToast::mouseMoveEvent(QMouseEvent* e) {
  // Moves without a press on this toast change nothing.
  if (!pressY_) return;
  // Only upward movement counts. A press at y 300 with the pointer at 290 gives drag_ 10, and any
  // point below the press gives 0.
  drag_ = std::max(0.0, *pressY_ - e->globalPosition().y());
  place();
}

void AppToast::mouseReleaseEvent(QMouseEvent*) {
  // An upward drag of at least 24 px dismisses the toast. A shorter drag springs back to its
  // place.
  const bool swiped = drag_ >= kSwipeToDismiss;
  pressY_.reset();
  if (swiped) {
    dismiss();
    return;
  }
  drag_ = 0;
  place();
  timer_->start(Clock::instance().scaledMs(Motion::toastDisplay));
}

void AppToast::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Opacity follows shown_, so the toast fades as it slides.
  p.setOpacity(std::clamp(shown_, 0.0, 1.0));
  // A soft shadow under the floating notice.
  QPainterPath shape;
  // The shape stops 2 px above the bottom edge. The shadow is the same shape drawn 2 px lower,
  // underneath it.
  shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 12, 12);
  p.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 40));
  p.fillPath(shape, isError_ ? c.error : c.inverseSurface());
  p.setFont(AppTypography::bodyMedium().font());
  p.setPen(c.onInverseSurface());
  // The extra 2 px of bottom padding keeps the text centred on the visible shape, not on the
  // shadow strip.
  p.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY - 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
             message_);
}
