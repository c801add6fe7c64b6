/*
 * Builds the registration step where the user types the code that was sent to them. It shows a
 * six-cell code input, the contact the code went to with a link back, an error line, a resend
 * countdown and a spinner. Every widget is drawn from the shared flow state by render(), which
 * runs on each flow notification and after local changes. Completing the input starts check(),
 * which verifies through the flow and then either calls advance_ or marks the cells. The countdown
 * drives resend(), which asks the flow for a new code.
 */
#include "screens/registration/otp_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "screens/registration/contact_step.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/otp_resend_timer.h"
#include "widgets/text_label.h"

// Only the three code-specific errors are worded here. An absent errorCode becomes an empty
// string, matches none of them, and is passed on like any other code.
QString OtpStep::localizedError(const RegistrationFlowState& state, const AppLocalizations& l) {
  const QString code = state.errorCode.value_or(QString());
  if (code == QLatin1String("invalid_code"))
    return l.text("That code is wrong. Try again.", "Msimbo huo si sahihi. Jaribu tena.");
  if (code == QLatin1String("code_expired"))
    return l.text("Code expired. Request a new one.", "Msimbo umeisha muda. Omba mpya.");
  if (code == QLatin1String("max_attempts"))
    return l.text("Too many wrong attempts. Request a new code.", "Umejaribu mara nyingi. Omba msimbo mpya.");
  // The contact step knows the rest of the codes.
  return ContactStep::localizedError(state, l);
}

OtpStep::OtpStep(RegistrationFlowNotifier& flow, std::function<void()> advance, std::function<void()> back,
                 QWidget* parent)
    : QWidget(parent), flow_(flow), advance_(std::move(advance)), back_(std::move(back)) {
  setObjectName(QStringLiteral("otpStep"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  title_ = makeLabel(this, "headlineSmall");
  title_->setObjectName(QStringLiteral("otpTitle"));
  column->addWidget(title_);

  auto* sentRow = new QHBoxLayout;
  sentRow->setSpacing(0);
  sentTo_ = makeLabel(this, "bodyMedium", {}, "muted");
  sentRow->addWidget(sentTo_);
  contact_ = makeLabel(this, "bodyMedium");
  contact_->setObjectName(QStringLiteral("otpContact"));
  sentRow->addWidget(contact_);
  sentRow->addSpacing(8);
  change_ = new QPushButton(this);
  change_->setObjectName(QStringLiteral("otpChangeContact"));
  setVariant(change_, Variant::link);
  change_->setCursor(Qt::PointingHandCursor);
  sentRow->addWidget(change_);
  sentRow->addStretch();
  column->addLayout(sentRow);
  connect(change_, &QPushButton::clicked, this, [this] {
    // Ignored while a request runs, so the user cannot leave in the middle of a check. An empty
    // back_ makes the click do nothing.
    if (!flow_.state().isLoading && back_) back_();
  });

  input_ = new OtpInput(6, this);
  // SMS autofill is offered only when the code went to a telephone number.
  input_->setSmsAutofill(flow_.state().primaryChannel == PrimaryChannel::phone);
  // Any edit drops both the local mark and the flow's error, so a wrong code stays marked only
  // until the user types again.
  input_->onChanged = [this](const QString&) {
    localError_ = false;
    flow_.clearError();
    render();
  };
  // The coroutine is handed to detach with a label rather than awaited. It gets a QPointer so it
  // can notice if the step is destroyed while verifying.
  input_->onCompleted = [this](const QString& code) { detach(check(QPointer(this), code), QStringLiteral("check sign-up code")); };
  column->addWidget(input_);

  errorRow_ = new QWidget(this);
  errorRow_->setObjectName(QStringLiteral("otpErrorRow"));
  auto* errorLine = new QHBoxLayout(errorRow_);
  errorLine->setContentsMargins(0, 0, 0, 0);
  errorLine->addStretch();
  auto* errorIcon = new QLabel(errorRow_);
  followTheme(errorIcon, [errorIcon] {
    errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), 18, colors(errorIcon).error,
                                          errorIcon->devicePixelRatioF()));
  });
  errorLine->addWidget(errorIcon);
  errorText_ = makeLabel(errorRow_, "bodyMedium", {}, "error");
  errorText_->setObjectName(QStringLiteral("otpErrorText"));
  errorLine->addWidget(errorText_);
  errorLine->addStretch();
  column->addWidget(errorRow_);

  // Starts from the server's cooldown, or 60 when it is zero or negative. For example, a cooldown
  // of 45 gives 45 and 0 gives 60. The callback captures a QPointer rather than this.
  timer_ = new OtpResendTimer(resendSeconds(flow_.state().resendCooldownSeconds),
                              [self = QPointer(this)]() -> QCoro::Task<> { return resend(self); }, this);
  column->addWidget(timer_, 0, Qt::AlignHCenter);

  busy_ = new BusySpinner(22, 2.5, this);
  busy_->setObjectName(QStringLiteral("otpBusy"));
  followTheme(busy_, [this] { busy_->setColor(colors(busy_).primary); });
  column->addWidget(busy_, 0, Qt::AlignHCenter);

  watchNotifier(flow_, this, [this] { render(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) { relabel(l); });
  render();
}

void OtpStep::focusFirstField() { input_->requestFocus(); }

void OtpStep::relabel(const AppLocalizations& l) {
  title_->setText(l.text("Enter your code", "Ingiza msimbo wako"));
  sentTo_->setText(l.text("We sent a 6-digit code to ", "Tumetuma msimbo wa tarakimu 6 kwa "));
  change_->setText(l.text("Change", "Badilisha"));
  change_->setAccessibleName(change_->text());
  input_->field()->setAccessibleName(l.text("Verification code", "Msimbo wa uthibitisho"));
  errorText_->setText(localizedError(flow_.state(), l));
}

void OtpStep::render() {
  const RegistrationFlowState& s = flow_.state();
  const bool phone = s.primaryChannel == PrimaryChannel::phone;
  contact_->setText((phone ? s.data.phoneE164 : s.data.email).value_or(QString()));
  setTextStyle(contact_, phone ? "titleSmall" : "bodyMedium");
  input_->setEnabled(!s.isLoading);
  // The cells turn red for a local failure or a flow error, but the error row appears only when
  // the flow carries a message.
  input_->setHasError(localError_ || s.errorMessage.has_value());
  errorRow_->setVisible(s.errorMessage.has_value());
  // Recomputed on every render so the text follows both the current error and the current
  // language.
  errorText_->setText(localizedError(s, AppLocalizations::of(this)));
  // Reapplied each time so a new cooldown from the flow reaches the countdown.
  timer_->setSeconds(resendSeconds(s.resendCooldownSeconds));
  busy_->setVisible(s.isLoading);
}

// self is dereferenced before the await because onCompleted calls this synchronously on a live
// step. After the await it is checked again, since the step may have been destroyed meanwhile.
QCoro::Task<> OtpStep::check(QPointer<OtpStep> self, QString code) {
  auto verifying = self->flow_.verifyOtp(std::move(code));
  const bool ok = co_await std::move(verifying);
  if (!self) co_return;
  if (ok) {
    if (self->advance_) self->advance_();
    co_return;
  }
  // The marked cells and the text stay until the code is changed.
  self->localError_ = true;
  // The cells are emptied and refocused so the user can retype the whole code, while localError_
  // keeps them marked.
  self->input_->clear();
  self->render();
  self->input_->requestFocus();
}

// Checks self first because the countdown may fire after the step is gone. A failed request leaves
// the typed code and the local mark untouched.
QCoro::Task<> OtpStep::resend(QPointer<OtpStep> self) {
  if (!self) co_return;
  auto requesting = self->flow_.requestOtp();
  const bool sent = co_await std::move(requesting);
  if (!self || !sent) co_return;
  self->input_->clear();
  self->localError_ = false;
  self->render();
}
