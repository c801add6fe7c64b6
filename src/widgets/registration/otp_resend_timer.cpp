/*
 * Drives a resend button through a countdown. restart sets remaining_ and schedules one-second
 * ticks on the process clock, and each tick lowers the count and schedules the next until it
 * reaches zero. refresh redraws the button and spinner from remaining_ and busy_. A press counts
 * only at zero and while not busy: it sets busy and runs the resend coroutine detached, which
 * restarts the countdown on completion or just clears busy on a throw.
 */
#include "widgets/registration/otp_resend_timer.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "platform/clock.h"
#include "platform/detach.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/busy_spinner.h"

OtpResendTimer::OtpResendTimer(int seconds, Resend onResend, QWidget* parent)
    : QWidget(parent), seconds_(std::max(0, seconds)), onResend_(std::move(onResend)) {
  setObjectName(QStringLiteral("otpResendTimer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("otpResendButton"));
  button_->setCursor(Qt::PointingHandCursor);
  setVariant(button_, Variant::text);
  // While it counts down, the line is read, not pressed: muted text at full strength (a faded
  // disabled look fell far below readable contrast).
  setTextTone(button_, "muted");
  row->addWidget(button_, 0, Qt::AlignCenter);
  spinner_ = new BusySpinner(18, 2, this);
  spinner_->setObjectName(QStringLiteral("otpResendBusy"));
  spinner_->hide();
  row->addWidget(spinner_, 0, Qt::AlignCenter);
  followTheme(spinner_, [this] { spinner_->setColor(colors(this).primary); });
  connect(button_, &QPushButton::clicked, this, &OtpResendTimer::press);
  // Starts the first countdown; with seconds 0 the button is pressable at once.
  restart();
}

QString OtpResendTimer::formatWait(int seconds) {
  seconds = std::max(0, seconds);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString OtpResendTimer::label(int remaining) {
  // English in both languages.
  if (remaining <= 0) return QStringLiteral("Resend code");
  return QStringLiteral("Didn't get it? Resend in ") + formatWait(remaining);
}

void OtpResendTimer::setSeconds(int seconds) {
  seconds = std::max(0, seconds);
  if (seconds == seconds_) return;
  seconds_ = seconds;
  restart();
}

void OtpResendTimer::restart() {
  remaining_ = seconds_;
  // Bumping the generation first means a tick already queued by an earlier countdown finds a
  // mismatch and returns without changing remaining_ or scheduling again.
  const int generation = ++generation_;
  if (remaining_ > 0) scheduleTick(generation);
  refresh();
}

void OtpResendTimer::scheduleTick(int generation) {
  Clock& clock = Clock::instance();
  clock.callAt(clock.now().addSecs(1), this, [this, generation] { tick(generation); });
}

void OtpResendTimer::tick(int generation) {
  if (generation != generation_) return;
  // From 1 the tick lands on 0 and schedules nothing more, so the label goes from 0:01 straight to
  // "Resend code".
  if (remaining_ <= 1) {
    remaining_ = 0;
  } else {
    --remaining_;
    scheduleTick(generation);
  }
  refresh();
}

void OtpResendTimer::press() {
  if (!canPress()) return;
  // Busy before anything is awaited: a second press meanwhile finds the button taken.
  busy_ = true;
  refresh();
  detach(runResend(), QStringLiteral("resend code"));
}

QCoro::Task<> OtpResendTimer::runResend() {
  // The widget may be destroyed while the resend is awaited; after that nothing on this may be
  // touched.
  QPointer self(this);
  bool completed = false;
  try {
    if (onResend_) {
      auto resending = onResend_();
      co_await std::move(resending);
    }
    completed = true;
  } catch (...) {
    // The holder shows what went wrong; the button stays ready.
  }
  if (!self) co_return;
  busy_ = false;
  if (completed)
    restart();
  else
    refresh();
}

void OtpResendTimer::refresh() {
  // Enabled only at zero and not busy; while busy the button is hidden and the spinner shows in
  // its place.
  const bool pressable = canPress();
  button_->setText(label(remaining_));
  button_->setAccessibleName(button_->text());
  button_->setEnabled(pressable);
  button_->setVisible(!busy_);
  spinner_->setVisible(busy_);
}
