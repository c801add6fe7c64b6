/*
 * Lets an agent reset a business owner's password in three steps shown one at a time: the owner's
 * contact, the code with a new password, and done. sendCode validates and normalises the contact,
 * calls forgotEntityPassword through runAction, and on success stores identifier_ and shows the
 * reset step. resetPassword validates the code and both passwords, then sends them with
 * identifier_ to resetEntityPassword and moves to done. runAction's busy callback drives
 * setLoading through a QPointer, and resetFlow clears the fields and returns to the first step.
 */
#include "screens/agent/agent_reset_password_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/secure_storage_service.h"
#include "router/router_provider.h"
#include "screens/agent/agent_parts.h"
#include "services/agent_service.h"
#include "theme/style_sheet_builder.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"

using namespace agent_parts;

AgentResetPasswordScreen::AgentResetPasswordScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("agentResetPassword"), .maxWidth = 560, .alwaysShowsBack = true},
           parent),
      service_(container.read(agentServiceProvider)) {
  steps_ = new QWidget(this);
  steps_->setObjectName(QStringLiteral("agentResetSteps"));
  auto* stack = new QVBoxLayout(steps_);
  stack->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(steps_);
  body()->addStretch(1);

  // The identifier step.
  QVBoxLayout* s1 = nullptr;
  step1_ = stepColumn(steps_, QStringLiteral("agentResetStep1"), s1);
  step1Title_ = stepHeadline(step1_);
  s1->addWidget(step1Title_);
  step1Text_ = stepText(step1_);
  s1->addWidget(step1Text_);
  // No change callback is passed, because no text on this screen depends on which contact kind is
  // shown.
  contact_ = std::make_unique<ContactChoice>(
      step1_, s1,
      ContactChoice::Names{QStringLiteral("agentResetModePhone"), QStringLiteral("agentResetModeEmail"),
                           QStringLiteral("agentResetPhoneField"), QStringLiteral("agentResetEmailField")},
      nullptr);
  sendButton_ = stepButton(step1_, QStringLiteral("agentSendResetCodeButton"));
  s1->addWidget(sendButton_);
  stack->addWidget(step1_);

  // The code and password step.
  QVBoxLayout* s2 = nullptr;
  step2_ = stepColumn(steps_, QStringLiteral("agentResetStep2"), s2);
  step2Title_ = stepHeadline(step2_);
  s2->addWidget(step2Title_);
  step2Text_ = stepText(step2_);
  step2Text_->setObjectName(QStringLiteral("agentResetSentTo"));
  s2->addWidget(step2Text_);
  // A plain line field limited to digit input. validateReset only requires 4 or more characters
  // after trimming.
  code_ = FormField::line(QStringLiteral("agentResetCodeField"), step2_, QStringLiteral("password"));
  code_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  s2->addWidget(code_);
  newPassword_ = passwordField(QStringLiteral("agentResetNewPasswordField"), step2_);
  s2->addWidget(newPassword_);
  confirm_ = passwordField(QStringLiteral("agentResetConfirmPasswordField"), step2_);
  s2->addWidget(confirm_);
  resetButton_ = stepButton(step2_, QStringLiteral("agentResetPasswordButton"));
  s2->addWidget(resetButton_);
  stack->addWidget(step2_);

  // Done.
  QVBoxLayout* s3 = nullptr;
  done_ = stepColumn(steps_, QStringLiteral("agentResetDone"), s3);
  s3->addSpacing(16);
  s3->addWidget(doneMark(done_), 0, Qt::AlignHCenter);
  doneTitle_ = stepHeadline(done_, true);
  doneTitle_->setObjectName(QStringLiteral("agentResetDoneTitle"));
  s3->addWidget(doneTitle_);
  doneText_ = stepText(done_, true);
  s3->addWidget(doneText_);
  resetAnother_ = new QPushButton(done_);
  resetAnother_->setObjectName(QStringLiteral("agentResetAnotherButton"));
  setVariant(resetAnother_, Variant::prominent);
  s3->addWidget(resetAnother_);
  stack->addWidget(done_);

  // These handlers have no guard of their own because sendCode and resetPassword check loading_
  // themselves.
  connect(sendButton_, &QPushButton::clicked, this, [this] { sendCode(); });
  connect(resetButton_, &QPushButton::clicked, this, [this] { resetPassword(); });
  connect(resetAnother_, &QPushButton::clicked, this, [this] { resetFlow(); });
  contact_->enterPresses(sendButton_);
  // Enter moves from the code to the new password to the confirmation, and then presses reset.
  enterStepsThrough({code_->lineEdit(), newPassword_->lineEdit(), confirm_->lineEdit()}, resetButton_);

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  setStep(Step::identifier);
}

AgentResetPasswordScreen::~AgentResetPasswordScreen() = default;

// Like the register screen, relabel also runs from setStep, so the step-two text picks up
// identifier_ after a send.
void AgentResetPasswordScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text("Reset entity password", "Weka upya nywila ya biashara"));
  step1Title_->setText(l.text("Owner email or phone", "Barua pepe au simu ya mmiliki"));
  step1Text_->setText(l.text(QStringLiteral("We’ll send a reset code to the business owner’s contact."),
                             "Tutuma nambari ya kuweka upya kwa mawasiliano ya mmiliki."));
  contact_->relabel(l);
  sendButton_->setLabel(l.text("Send reset code", "Tuma nambari"));
  step2Title_->setText(l.text("Enter code and new password", "Weka nambari na nywila mpya"));
  step2Text_->setText(l.text("Ask the owner for the code sent to ", "Muulize mmiliki nambari iliyotumwa kwa ") +
                      identifier_);
  code_->setCaption(l.text("Reset code", "Nambari ya kuweka upya"));
  newPassword_->setCaption(l.text("New password", "Nywila mpya"));
  confirm_->setCaption(l.text("Confirm password", "Thibitisha nywila"));
  resetButton_->setLabel(l.text("Reset password", "Weka upya nywila"));
  doneTitle_->setText(l.text("Password updated", "Nywila imesasishwa"));
  doneText_->setText(l.text("The owner can sign in with the new password.", "Mmiliki anaweza kuingia kwa nywila mpya."));
  resetAnother_->setText(l.text("Reset another", "Weka upya nyingine"));
  resetAnother_->setAccessibleName(resetAnother_->text());
}

void AgentResetPasswordScreen::setStep(Step step) {
  step_ = step;
  // Done for good: the code and the owner's new password leave the hidden fields.
  if (step == Step::done)
    for (FormField* field : {code_, newPassword_, confirm_}) field->setText(QString());
  // identifier shows step1_, reset shows step2_, and anything else shows done_.
  QWidget* shown = step == Step::identifier ? step1_ : step == Step::reset ? step2_ : done_;
  showOnly(steps_, {step1_, step2_, done_}, shown);
  relabel();
  if (isVisible()) focusFirstField();
}

void AgentResetPasswordScreen::onFirstShow() { focusFirstField(); }

void AgentResetPasswordScreen::focusFirstField() {
  // The cast gives the ternary a common QWidget* type.
  QWidget* first = step_ == Step::reset       ? code_->lineEdit()
                   : step_ == Step::done      ? static_cast<QWidget*>(resetAnother_)
                                              : contact_->shownField()->lineEdit();
  first->setFocus(Qt::OtherFocusReason);
}

// Only the reset step moves back inside the screen. The identifier and done steps leave it.
void AgentResetPasswordScreen::onBack() {
  if (step_ == Step::reset) {
    setStep(Step::identifier);
    return;
  }
  leave();
}

bool AgentResetPasswordScreen::handleBack() {
  onBack();
  return true;
}

// All three checks are computed before any error is set, so every failing field shows its error
// together. For example, "12 " trims to "12", has 2 characters and fails with "Enter the code".
bool AgentResetPasswordScreen::validateReset() {
  const bool codeOk = code_->text().trimmed().size() >= 4;
  const bool passwordOk = newPassword_->text().size() >= 6;
  const bool confirmOk = confirm_->text() == newPassword_->text();
  code_->setError(codeOk ? QString() : QStringLiteral("Enter the code"));
  newPassword_->setError(passwordOk ? QString() : QStringLiteral("At least 6 characters"));
  confirm_->setError(confirmOk ? QString() : QStringLiteral("Passwords do not match"));
  return codeOk && passwordOk && confirmOk;
}

void AgentResetPasswordScreen::setLoading(bool loading) {
  loading_ = loading;
  sendButton_->setBusy(loading);
  resetButton_->setBusy(loading);
}

// Nothing is sent while loading, for an invalid contact, or when the normalised identifier is
// missing or empty.
void AgentResetPasswordScreen::sendCode() {
  if (loading_ || !contact_->validate()) return;
  const std::optional<QString> identifier = contact_->normalised();
  if (!identifier || identifier->isEmpty()) return;
  QPointer<AgentResetPasswordScreen> self(this);
  runAction(
      this, ActionBusy::calling([self](bool busy) {
        if (self) self->setLoading(busy);
      }),
      // unowned: runAction guards what follows the answer with the page's pointer
      [service = service_, sendTo = *identifier] { return service->forgotEntityPassword(sendTo).unguarded(); },
      [this, sentTo = *identifier] {
        if (!isStillShown()) return;
        identifier_ = sentTo;
        setStep(Step::reset);
      });
}

// The identifier, code and passwords are copied when the button is pressed. identifier_ comes from
// the last successful sendCode.
void AgentResetPasswordScreen::resetPassword() {
  if (loading_ || !validateReset()) return;
  QPointer<AgentResetPasswordScreen> self(this);
  runAction(
      this, ActionBusy::calling([self](bool busy) {
        if (self) self->setLoading(busy);
      }),
      [service = service_, identifier = identifier_, code = code_->text().trimmed(), password = newPassword_->text(),
       confirm = confirm_->text()] {
        // unowned: runAction guards what follows the answer with the page's pointer
        return service->resetEntityPassword(identifier, code, password, confirm).unguarded();
      },
      [this] {
        // Moving to done clears the code and both password fields.
        if (isStillShown()) setStep(Step::done);
      });
}

// Clears both contact fields, the code and both passwords along with their errors, and
// identifier_. It then shows the phone field and returns to the first step.
void AgentResetPasswordScreen::resetFlow() {
  for (FormField* field : {contact_->phone(), contact_->email(), code_, newPassword_, confirm_}) {
    field->setText(QString());
    field->setError(QString());
  }
  identifier_.clear();
  contact_->show(ContactKind::phone);
  setStep(Step::identifier);
}
