/*
 * Walks an agent through registering a business for its owner on four stacked step columns
 * (contact, code, details, done), and setStep shows one of them at a time. Button clicks detach
 * three coroutines that run in order: requestOtp records destination_ and resendWait_, verifyOtp
 * stores verificationToken_, and submitRegister builds the request from those values and the
 * detail fields. Each coroutine marks the screen loading, awaits the AgentService call unguarded,
 * and checks a QPointer before it touches any member again. Registration is sent with a retry key
 * chosen by a SHA-256 digest of the request body, and resetFlow returns everything to the contact
 * step.
 */
#include "screens/agent/agent_register_entity_screen.h"

#include <QCryptographicHash>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants/business_types.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/secure_storage_service.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/agent/agent_parts.h"
#include "services/agent_service.h"
#include "services/registration_refusal.h"
#include "services/retry_keys.h"
#include "services/service_error.h"
#include "theme/style_sheet_builder.h"
#include "utils/api_error.h"
#include "utils/otp_exception.h"
#include "utils/tanzania_phone.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/otp_resend_timer.h"
#include "widgets/registration/region_dropdown.h"
#include "widgets/registration/step_progress_indicator.h"
#include "widgets/reveal_answer.h"
#include "widgets/text_label.h"

using namespace agent_parts;

namespace {

// Builds a label through makeLabel with the given style and optional tone and turns on word wrap,
// so long names, addresses and notices break across lines inside the narrow cards.
QLabel* wrapped(QWidget* parent, const char* style, const char* tone = nullptr) {
  QLabel* label = makeLabel(parent, style, {}, tone);
  label->setWordWrap(true);
  return label;
}

}  // namespace

AgentRegisterEntityScreen::AgentRegisterEntityScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("agentRegisterEntity"), .maxWidth = 560, .alwaysShowsBack = true},
           parent),
      service_(container.read(agentServiceProvider)),
      retryKeys_(std::make_shared<RetryKeys>()) {
  // setStep hides this indicator on the done step and otherwise moves it through 0, 1 and 2.
  progress_ = new StepProgressIndicator(3, 0, 6, this);
  progress_->setObjectName(QStringLiteral("agentRegisterProgress"));
  body()->addWidget(progress_);
  // Holds all four step columns in one vertical layout. showOnly in setStep leaves exactly one of
  // them visible.
  steps_ = new QWidget(this);
  steps_->setObjectName(QStringLiteral("agentRegisterSteps"));
  auto* stack = new QVBoxLayout(steps_);
  stack->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(steps_);
  // The stretch below the steps keeps the visible column pinned to the top of the page.
  body()->addStretch(1);

  // The owner's contact.
  QVBoxLayout* s1 = nullptr;
  channelStep_ = stepColumn(steps_, QStringLiteral("agentRegisterChannelStep"), s1);
  channelTitle_ = stepHeadline(channelStep_);
  s1->addWidget(channelTitle_);
  channelText_ = stepText(channelStep_);
  s1->addWidget(channelText_);
  // Switching between phone and email runs channelChanged, which retunes the optional
  // other-contact field and relabels the screen.
  contact_ = std::make_unique<ContactChoice>(
      channelStep_, s1,
      ContactChoice::Names{QStringLiteral("agentRegisterChannelPhone"), QStringLiteral("agentRegisterChannelEmail"),
                           QStringLiteral("agentRegisterPhoneField"), QStringLiteral("agentRegisterEmailField")},
      [this](ContactKind) { channelChanged(); });
  sendButton_ = stepButton(channelStep_, QStringLiteral("agentSendCodeButton"));
  s1->addWidget(sendButton_);
  stack->addWidget(channelStep_);

  // The code.
  QVBoxLayout* s2 = nullptr;
  otpStep_ = stepColumn(steps_, QStringLiteral("agentRegisterOtpStep"), s2);
  otpTitle_ = stepHeadline(otpStep_);
  s2->addWidget(otpTitle_);
  otpText_ = stepText(otpStep_);
  otpText_->setObjectName(QStringLiteral("agentRegisterSentTo"));
  s2->addWidget(otpText_);
  // Six digits. verifyOtp, buildCodeParts, setLoading and onChanged all require code_.size() == 6
  // before verifying is possible.
  otpInput_ = new OtpInput(6, otpStep_);
  otpInput_->setObjectName(QStringLiteral("agentOtpInput"));
  // Every change stores the digits; a sixth one starts the check.
  otpInput_->onChanged = [this](const QString& digits) {
    code_ = digits;
    verifyButton_->setEnabled(!loading_ && code_.size() == 6);
  };
  // verifyOtp itself returns early while loading_ is set, so a completion during a running check
  // starts no second request.
  otpInput_->onCompleted = [this](const QString& digits) {
    code_ = digits;
    detach(verifyOtp(), QStringLiteral("agent code check"));
  };
  s2->addWidget(otpInput_);
  // Starts empty. buildCodeParts adds a fresh OtpResendTimer here each time the code step opens,
  // which places the countdown between the digit input and the verify button.
  codeParts_ = new QVBoxLayout;
  s2->addLayout(codeParts_);
  verifyButton_ = stepButton(otpStep_, QStringLiteral("agentVerifyButton"));
  s2->addWidget(verifyButton_);
  stack->addWidget(otpStep_);

  // The business and the owner.
  QVBoxLayout* s3 = nullptr;
  detailsStep_ = stepColumn(steps_, QStringLiteral("agentRegisterDetailsStep"), s3);
  detailsTitle_ = stepHeadline(detailsStep_);
  s3->addWidget(detailsTitle_);
  businessName_ = FormField::line(QStringLiteral("agentBusinessNameField"), detailsStep_, QStringLiteral("storefront"));
  s3->addWidget(businessName_);
  ownerName_ = FormField::line(QStringLiteral("agentOwnerNameField"), detailsStep_, QStringLiteral("person"));
  s3->addWidget(ownerName_);
  otherContact_ = FormField::line(QStringLiteral("agentOtherContactField"), detailsStep_);
  s3->addWidget(otherContact_);
  businessTypeLabel_ = makeLabel(detailsStep_, "labelLarge");
  s3->addWidget(businessTypeLabel_);
  // The pickers show what the screen holds: a choice is stored, then shown.
  businessTypeDropdown_ = new BusinessTypeDropdown(std::nullopt, [this](QString value) {
    businessType_ = value;
    businessTypeDropdown_->setValue(value);
    // Only the "other" type needs the free-text field. Leaving that type clears the field's error,
    // so a stale "Required" is not waiting when it reappears.
    businessOther_->setVisible(value == QLatin1String("other"));
    if (value != QLatin1String("other")) businessOther_->setError({});
  }, detailsStep_);
  s3->addWidget(businessTypeDropdown_);
  businessOther_ = FormField::line(QStringLiteral("agentBusinessTypeOtherField"), detailsStep_);
  businessOther_->hide();
  s3->addWidget(businessOther_);
  regionLabel_ = makeLabel(detailsStep_, "labelLarge");
  s3->addWidget(regionLabel_);
  regionDropdown_ = new RegionDropdown(std::nullopt, [this](QString value) {
    region_ = value;
    regionDropdown_->setValue(value);
  }, detailsStep_);
  s3->addWidget(regionDropdown_);
  password_ = passwordField(QStringLiteral("agentOwnerPasswordField"), detailsStep_);
  s3->addWidget(password_);
  confirm_ = passwordField(QStringLiteral("agentConfirmPasswordField"), detailsStep_);
  s3->addWidget(confirm_);
  // Stays hidden until submitRegister decides the business may already exist. Its button then
  // offers the only way on, back to agent home.
  maybeRegistered_ = new QFrame(detailsStep_);
  maybeRegistered_->setObjectName(QStringLiteral("agentMaybeRegisteredBox"));
  setVariant(maybeRegistered_, Variant::outlinedBox);
  auto* noticeColumn = new QVBoxLayout(maybeRegistered_);
  noticeColumn->setContentsMargins(12, 10, 12, 10);
  noticeColumn->setSpacing(8);
  maybeRegisteredText_ = wrapped(maybeRegistered_, "bodyMedium", "error");
  maybeRegisteredText_->setObjectName(QStringLiteral("agentMaybeRegisteredText"));
  noticeColumn->addWidget(maybeRegisteredText_);
  backHome_ = new QPushButton(maybeRegistered_);
  backHome_->setObjectName(QStringLiteral("agentBackHomeButton"));
  setVariant(backHome_, Variant::outlined);
  noticeColumn->addWidget(backHome_, 0, Qt::AlignLeft);
  maybeRegistered_->hide();
  s3->addWidget(maybeRegistered_);
  registerButton_ = stepButton(detailsStep_, QStringLiteral("agentRegisterButton"));
  s3->addWidget(registerButton_);
  stack->addWidget(detailsStep_);

  // Done.
  QVBoxLayout* s4 = nullptr;
  doneStep_ = stepColumn(steps_, QStringLiteral("agentRegisterDoneStep"), s4);
  s4->addSpacing(16);
  s4->addWidget(doneMark(doneStep_), 0, Qt::AlignHCenter);
  doneTitle_ = stepHeadline(doneStep_, true);
  s4->addWidget(doneTitle_);
  auto* card = new QFrame(doneStep_);
  card->setObjectName(QStringLiteral("agentRegisterResultCard"));
  setVariant(card, Variant::outlinedBox);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 16, 16, 16);
  cardColumn->setSpacing(6);
  resultName_ = wrapped(card, "titleMedium");
  resultName_->setObjectName(QStringLiteral("agentResultName"));
  cardColumn->addWidget(resultName_);
  resultSubdomain_ = wrapped(card, "bodyMedium", "muted");
  resultSubdomain_->setObjectName(QStringLiteral("agentResultSubdomain"));
  cardColumn->addWidget(resultSubdomain_);
  resultOwner_ = wrapped(card, "bodyMedium");
  resultOwner_->setObjectName(QStringLiteral("agentResultOwner"));
  cardColumn->addWidget(resultOwner_);
  resultContact_ = wrapped(card, "bodyMedium", "muted");
  resultContact_->setObjectName(QStringLiteral("agentResultContact"));
  cardColumn->addWidget(resultContact_);
  s4->addWidget(card);
  registerAnother_ = new QPushButton(doneStep_);
  registerAnother_->setObjectName(QStringLiteral("agentRegisterAnotherButton"));
  setVariant(registerAnother_, Variant::prominent);
  s4->addWidget(registerAnother_);
  stack->addWidget(doneStep_);

  // The loading_ check makes a second press during a running request do nothing. requestOtp(false)
  // validates the contact before sending.
  connect(sendButton_, &QPushButton::clicked, this, [this] {
    if (!loading_) detach(requestOtp(), QStringLiteral("agent code request"));
  });
  // This handler has no loading_ check because verifyOtp checks loading_ and the code length
  // itself.
  connect(verifyButton_, &QPushButton::clicked, this, [this] { detach(verifyOtp(), QStringLiteral("agent code check")); });
  connect(registerButton_, &QPushButton::clicked, this, [this] {
    if (!loading_) detach(submitRegister(), QStringLiteral("agent registration"));
  });
  connect(registerAnother_, &QPushButton::clicked, this, [this] { resetFlow(); });
  // The agent cannot sign in for the owner: nothing is left to do here but go back.
  connect(backHome_, &QPushButton::clicked, this,
          [this] { this->container().read(routerProvider).goDetached(Routes::agent()); });
  // Enter in whichever contact field is shown presses the send button.
  contact_->enterPresses(sendButton_);
  // The pickers sit between the contact and the "other" description; Enter moves along the
  // typed fields, Tab through everything.
  enterStepsThrough({businessName_->lineEdit(), ownerName_->lineEdit(), otherContact_->lineEdit()}, nullptr);
  // Enter in the last field, the confirmation, presses the register button.
  enterStepsThrough({businessOther_->lineEdit(), password_->lineEdit(), confirm_->lineEdit()}, registerButton_);
  connect(otherContact_->lineEdit(), &QLineEdit::returnPressed, businessTypeDropdown_,
          [this] { businessTypeDropdown_->setFocus(Qt::TabFocusReason); });

  // Uses the same relabel that state changes call, so language switches and step changes produce
  // identical texts.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // channelChanged sets the input hints and the texts first. setStep then finds resendTimer_ null
  // and builds the code parts once, using the default resendWait_.
  channelChanged();
  setStep(Step::channel);
}

AgentRegisterEntityScreen::~AgentRegisterEntityScreen() = default;

// Rewrites every text from the current language and the current state (destination_, channel(),
// result_). For that reason setStep, channelChanged and a resend call it as well as a language
// change.
void AgentRegisterEntityScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text("Register entity", "Sajili biashara"));
  channelTitle_->setText(l.text("Owner contact", "Mawasiliano ya mmiliki"));
  channelText_->setText(l.text("Choose how to verify the business owner. The code is sent to them, not to you.",
                               "Chagua jinsi ya kuthibitisha mmiliki. Nambari hutumwa kwake, si kwako."));
  contact_->relabel(l);
  sendButton_->setLabel(l.text("Send verification code", "Tuma nambari ya uthibitisho"));
  otpTitle_->setText(l.text("Enter verification code", "Weka nambari ya uthibitisho"));
  // Empty until requestOtp succeeds, then the normalised phone or the address the code went to.
  otpText_->setText(l.text("Ask the owner for the code sent to ", "Muulize mmiliki nambari iliyotumwa kwa ") +
                    destination_);
  verifyButton_->setLabel(l.text("Verify", "Thibitisha"));
  detailsTitle_->setText(l.text("Business details", "Maelezo ya biashara"));
  businessName_->setCaption(l.text("Business name", "Jina la biashara"));
  ownerName_->setCaption(l.text("Owner name", "Jina la mmiliki"));
  // The caption names the kind not chosen: with the phone channel the optional field asks for an
  // e-mail, and with e-mail it asks for a phone.
  otherContact_->setCaption(channel() == Channel::phone ? l.text("Email (optional)", "Barua pepe (si lazima)")
                                                       : l.text("Phone (optional)", "Simu (si lazima)"));
  businessTypeLabel_->setText(l.text("Business type", "Aina ya biashara"));
  businessOther_->setCaption(QStringLiteral("Specify business type"));
  regionLabel_->setText(l.text("Region", "Mkoa"));
  password_->setCaption(l.text("Owner password", "Nywila ya mmiliki"));
  confirm_->setCaption(l.text("Confirm password", "Thibitisha nywila"));
  // %1 is filled with destination_, the contact the owner verified.
  maybeRegisteredText_->setText(
      l.text("This business may already be registered. The owner can sign in with %1.",
             "Biashara hii huenda tayari imesajiliwa. Mmiliki anaweza kuingia kwa %1.")
          .arg(destination_));
  backHome_->setText(l.text("Back to agent home", "Rudi kwenye eneo la wakala"));
  backHome_->setAccessibleName(backHome_->text());
  registerButton_->setLabel(l.text("Register entity", "Sajili biashara"));
  doneTitle_->setText(l.text("Entity registered", "Biashara imesajiliwa"));
  registerAnother_->setText(l.text("Register another", "Sajili nyingine"));
  registerAnother_->setAccessibleName(registerAnother_->text());
  // Re-renders the result card so its "Owner: " prefix follows the language. It does nothing until
  // a registration has succeeded.
  showResult();
}

// The phone channel gives the other field e-mail characters without prediction, and the e-mail
// channel gives it a dialable keypad.
void AgentRegisterEntityScreen::channelChanged() {
  // The optional second contact is the other kind.
  otherContact_->lineEdit()->setInputMethodHints(channel() == Channel::phone
                                                     ? Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText
                                                     : Qt::ImhDialableCharactersOnly);
  relabel();
}

void AgentRegisterEntityScreen::setStep(Step step) {
  // True only when moving into the code step from another step. For example, going back from
  // details to the code step rebuilds the timer with the latest resendWait_.
  const bool codeStepAnew = step == Step::otp && step_ != Step::otp;
  // Registered: the steps before are left for good, and their code and the owner's password
  // leave the hidden fields.
  if (step == Step::done) {
    code_.clear();
    otpInput_->clear();
    password_->setText(QString());
    confirm_->setText(QString());
    verificationToken_.reset();
  }
  step_ = step;
  // Maps the step to its column, with done as the fallback.
  QWidget* shown = step == Step::channel ? channelStep_
                   : step == Step::otp   ? otpStep_
                   : step == Step::details ? detailsStep_
                                           : doneStep_;
  showOnly(steps_, {channelStep_, otpStep_, detailsStep_, doneStep_}, shown);
  // The code step is built anew each time it opens: its input empty of what it showed, its
  // countdown started from the latest resend wait.
  if (codeStepAnew || !resendTimer_) buildCodeParts();
  progress_->setVisible(step != Step::done);
  // Channel is 0, otp is 1 and details is 2. On done the indicator is hidden and keeps 2.
  progress_->setCurrent(step == Step::channel ? 0 : step == Step::otp ? 1 : 2);
  relabel();
  // Focus is moved only once the page is visible. Before the first show, onFirstShow does the
  // focusing.
  if (isVisible()) focusFirstField();
}

// Deleting the old timer also takes it out of codeParts_, so exactly one timer is ever shown. The
// new timer's resend calls requestOtp(true), which skips contact validation and keeps the current
// step. SMS autofill is on only for the phone channel.
void AgentRegisterEntityScreen::buildCodeParts() {
  delete resendTimer_;
  otpInput_->setSmsAutofill(channel() == Channel::phone);
  resendTimer_ = new OtpResendTimer(int(resendWait_), [this] { return requestOtp(true); }, otpStep_);
  resendTimer_->setObjectName(QStringLiteral("agentResendTimer"));
  codeParts_->addWidget(resendTimer_, 0, Qt::AlignHCenter);
  // The code may have been cleared before this point, so the verify button's state is derived
  // again.
  verifyButton_->setEnabled(!loading_ && code_.size() == 6);
}

void AgentRegisterEntityScreen::onFirstShow() { focusFirstField(); }

void AgentRegisterEntityScreen::focusFirstField() {
  switch (step_) {
    case Step::channel:
      contact_->shownField()->lineEdit()->setFocus(Qt::OtherFocusReason);
      break;
    case Step::otp:
      otpInput_->requestFocus();
      break;
    case Step::details:
      businessName_->lineEdit()->setFocus(Qt::OtherFocusReason);
      break;
    case Step::done:
      registerAnother_->setFocus(Qt::OtherFocusReason);
      break;
  }
}

// Leaving the details step for the code step rebuilds the resend timer through setStep. Back on
// the contact or done step leaves the screen.
void AgentRegisterEntityScreen::onBack() {
  switch (step_) {
    case Step::otp:
      setStep(Step::channel);
      break;
    case Step::details:
      setStep(Step::otp);
      break;
    case Step::channel:
    case Step::done:
      leave();
      break;
  }
}

// Always reports the press as handled, because onBack decides between moving a step back and
// leaving.
bool AgentRegisterEntityScreen::handleBack() {
  onBack();
  return true;
}

// Every check runs even after one fails, so all bad fields show their errors at once. Names must
// have at least 2 characters after trimming: "  A " trims to "A" and fails. Passwords are compared
// untrimmed. The dropdowns are not checked here; submitRegister reports those.
bool AgentRegisterEntityScreen::validateDetails() {
  const QString required = QStringLiteral("Required");
  bool ok = true;
  auto check = [&ok](FormField* field, bool passes, const QString& error) {
    field->setError(passes ? QString() : error);
    ok = ok && passes;
  };
  check(businessName_, businessName_->text().trimmed().size() >= 2, required);
  check(ownerName_, ownerName_->text().trimmed().size() >= 2, required);
  if (businessType_ == QStringLiteral("other"))
    check(businessOther_, !businessOther_->text().trimmed().isEmpty(), required);
  check(password_, password_->text().size() >= 6, QStringLiteral("At least 6 characters"));
  check(confirm_, confirm_->text() == password_->text(), QStringLiteral("Passwords do not match"));
  return ok;
}

// The three buttons turn busy together. The verify button's enabled state is derived again from
// loading and a six-digit code.
void AgentRegisterEntityScreen::setLoading(bool loading) {
  loading_ = loading;
  sendButton_->setBusy(loading);
  registerButton_->setBusy(loading);
  verifyButton_->setBusy(loading);
  verifyButton_->setEnabled(!loading && code_.size() == 6);
}

// Does nothing once the screen is no longer shown. An OtpException supplies its own message, and
// every other failure goes through ApiError::message. The text appears as an error toast.
void AgentRegisterEntityScreen::showError(std::exception_ptr error) {
  if (!isStillShown()) return;
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const OtpException& e) {
    text = e.message();
  } catch (...) {
    text = ApiError::message(std::current_exception());
  }
  showAppToast(this, text, true);
}

// A resend skips validation and reuses the contact fields as they are now. The phone, e-mail and
// channel are captured before the await, so edits made during the request do not change what
// destination_ records. A phone that fails to normalise is sent as an empty string.
QCoro::Task<> AgentRegisterEntityScreen::requestOtp(bool resend) {
  if (!resend && !contact_->validate()) co_return;
  const std::optional<QString> phone = TanzaniaPhone::tryNormalize(contact_->phone()->text());
  const QString email = normalisedEmail(contact_->email()->text());
  const Channel kind = channel();
  // The shared_ptr copy keeps the service alive across the await. After the await, only `self`
  // tells whether this screen still exists, so no member may be touched before that check.
  QPointer<AgentRegisterEntityScreen> self(this);
  std::shared_ptr<AgentService> service = service_;
  setLoading(true);
  std::exception_ptr failure;
  AgentOtpRequestResult answer;
  try {
    auto request = kind == Channel::phone ? service->requestRegisterPhoneOtp(phone.value_or(QString()))
                                             : service->requestRegisterEmailOtp(email);
    answer = co_await std::move(request).unguarded();  // unowned: hand-guarded by `self`
  } catch (...) {
    failure = std::current_exception();
  }
  // If the screen was destroyed during the request, the coroutine returns without touching any
  // member.
  if (!self) co_return;
  // Loading is cleared before the error and visibility checks, so the buttons never stay busy
  // after a failure or after navigating away.
  setLoading(false);
  if (failure) {
    showError(failure);
    co_return;
  }
  // The screen may still exist but be hidden. In that case its state is left unchanged.
  if (!isStillShown()) co_return;
  // Stored so that the next time the code step opens, its countdown starts from the wait the
  // server returned.
  resendWait_ = answer.resendIn;
  destination_ = kind == Channel::phone ? phone.value_or(QString()) : email;
  // A first send clears any old code and opens the code step, which builds a new timer. A resend
  // stays on the code step, restarts the countdown and relabels for the new destination.
  if (!resend) {
    code_.clear();
    otpInput_->clear();
    setStep(Step::otp);
  } else {
    resendTimer_->setSeconds(int(resendWait_));
    relabel();
  }
}

QCoro::Task<> AgentRegisterEntityScreen::verifyOtp() {
  // One verification at a time: a sixth digit typed again while one runs starts nothing.
  if (loading_ || code_.size() != 6) co_return;
  // The code and destination are copied before the await, so typing during the check cannot change
  // what is verified.
  const QString code = code_;
  const QString destination = destination_;
  const Channel kind = channel();
  QPointer<AgentRegisterEntityScreen> self(this);
  std::shared_ptr<AgentService> service = service_;
  setLoading(true);
  std::exception_ptr failure;
  AgentOtpVerifyResult answer;
  try {
    auto verify = kind == Channel::phone ? service->verifyRegisterPhoneOtp(code, destination)
                                            : service->verifyRegisterEmailOtp(code, destination);
    answer = co_await std::move(verify).unguarded();  // unowned: hand-guarded by `self`
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  setLoading(false);
  if (failure) {
    showError(failure);
    co_return;
  }
  if (!isStillShown()) co_return;
  // submitRegister sends this token. Reaching done clears it, and so does resetFlow.
  verificationToken_ = answer.verificationToken;
  setStep(Step::details);
}

// Checks run in order: the detail fields (shown inline), then the business type and the region
// (toasts), then a silent return if there is no token or the "other" text is empty.
QCoro::Task<> AgentRegisterEntityScreen::submitRegister() {
  if (!validateDetails()) co_return;
  const auto& l = AppLocalizations::of(this);
  if (!businessType_) {
    showAppToast(this, l.text("Please pick your business type", "Tafadhali chagua aina ya biashara"), true);
    co_return;
  }
  if (!region_) {
    showAppToast(this, l.text("Please pick your region", "Tafadhali chagua mkoa"), true);
    co_return;
  }
  const bool other = businessType_ == QStringLiteral("other");
  if (!verificationToken_ || (other && businessOther_->text().trimmed().isEmpty())) co_return;

  const QString otherContact = otherContact_->text().trimmed();
  AgentService::RegisterEntityRequest request;
  request.businessName = businessName_->text().trimmed();
  request.businessType = *businessType_;
  if (other) request.businessTypeOther = businessOther_->text().trimmed();
  request.confirmPassword = confirm_->text();
  request.ownerName = ownerName_->text().trimmed();
  request.password = password_->text();
  request.region = *region_;
  request.verificationToken = *verificationToken_;
  // With the phone channel the verified phone is destination_ and the optional e-mail is
  // lowercased. With e-mail the verified address is destination_ and the optional phone is
  // normalised; a number that does not parse leaves phoneNumber empty.
  if (channel() == Channel::phone) {
    request.phoneNumber = destination_;
    if (!otherContact.isEmpty()) request.email = otherContact.toLower();
  } else {
    request.email = destination_;
    if (!otherContact.isEmpty()) request.phoneNumber = TanzaniaPhone::tryNormalize(otherContact);
  }

  // The same registration (same values, same verification) is one create on the server: the
  // fingerprint is a digest of its body, so the password is not kept twice.
  const QByteArray fingerprint =
      QCryptographicHash::hash(AgentService::registerEntityBody(request).toJson(), QCryptographicHash::Sha256);
  QPointer<AgentRegisterEntityScreen> self(this);
  std::shared_ptr<AgentService> service = service_;
  // Captures the service and a copy of the request. sendWithRetryKey supplies the key passed to
  // registerEntity from retryKeys_, which resetFlow clears.
  std::function<ServerCall<AgentEntityRegisterResult>(QString)> send = [service, request](QString key) {
    return service->registerEntity(request, std::move(key));
  };
  // Any earlier notice is hidden before a new attempt.
  showMaybeRegistered(false);
  setLoading(true);
  std::exception_ptr failure;
  std::optional<AgentEntityRegisterResult> result;
  try {
    auto registering = sendWithRetryKey<AgentEntityRegisterResult>(retryKeys_, fingerprint, std::move(send));
    result = co_await std::move(registering).unguarded();  // unowned: hand-guarded by `self`
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  setLoading(false);
  // The flag stays set until a registration succeeds or the flow resets. For example, a press that
  // fails without an answer, followed by a press that is refused, shows the notice instead of a
  // toast.
  if (failedWithoutAnswer(failure)) answerLost_ = true;
  // As on the owner's own sign-up: the business may already be registered (its owner signs in).
  if (failure && mayAlreadyBeRegistered(failure, answerLost_) && isStillShown()) {
    showMaybeRegistered(true);
    co_return;
  }
  if (failure) {
    showError(failure);
    co_return;
  }
  // An answered success proves that the earlier lost answer no longer matters.
  answerLost_ = false;
  if (!isStillShown()) co_return;
  // Stores the result, fills the card, and then moves to done, which also clears the code, the
  // passwords and the token.
  result_ = std::move(result);
  showResult();
  setStep(Step::done);
}

void AgentRegisterEntityScreen::showMaybeRegistered(bool shown) {
  maybeRegistered_->setVisible(shown);
  // It opens above the button pressed: on a low window, below the fold until it is scrolled to.
  if (shown) revealOnceLaidOut(maybeRegistered_, backHome_, registerButton_);
}

// The contact line prefers the owner's e-mail, then the phone, and shows a dash when the result
// has neither.
void AgentRegisterEntityScreen::showResult() {
  if (!result_) return;
  const auto& l = AppLocalizations::of(this);
  resultName_->setText(result_->tenantName);
  resultSubdomain_->setText(QStringLiteral("Subdomain: ") + result_->subdomain);
  resultOwner_->setText(l.text("Owner: ", "Mmiliki: ") + result_->ownerName);
  resultContact_->setText(result_->ownerEmail         ? *result_->ownerEmail
                          : result_->ownerPhoneNumber ? *result_->ownerPhoneNumber
                                                      : QStringLiteral("—"));
}

// Clears every field's text and error, including both contact fields. It also clears the state
// values, the dropdowns and the retry keys, so the next business never reuses an earlier
// registration's key. The contact goes back to phone. setStep keeps the existing timer, and the
// code step rebuilds it when it next opens.
void AgentRegisterEntityScreen::resetFlow() {
  for (FormField* field : {contact_->phone(), contact_->email(), businessName_, ownerName_, otherContact_, password_,
                           confirm_, businessOther_}) {
    field->setText(QString());
    field->setError(QString());
  }
  code_.clear();
  otpInput_->clear();
  destination_.clear();
  verificationToken_.reset();
  businessType_.reset();
  region_.reset();
  result_.reset();
  retryKeys_->clear();
  answerLost_ = false;
  showMaybeRegistered(false);
  businessTypeDropdown_->setValue(std::nullopt);
  regionDropdown_->setValue(std::nullopt);
  businessOther_->hide();
  contact_->show(Channel::phone);
  channelChanged();
  setStep(Step::channel);
}
