/*
 * Builds a two-step password recovery page. Step 1 takes a phone number, email or Staff ID and
 * asks the password recovery notifier for a code. Step 2 takes the 6-digit code and a new password
 * and asks for the reset. Both steps share one fading column; showStep picks the visible one and
 * reruns relabel, so step 2's message names the identifier the code went to. The notifier's busy
 * state drives both submit buttons and Resend. Each request runs only after its step validates,
 * and a successful reset shows a toast and routes to login.
 */
#include "screens/forgot_password_screen.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "router/routes.h"
#include "widgets/motion/motion.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "screens/registration/registration_inputs.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/busy_button.h"
#include "widgets/run_action.h"
#include "widgets/adaptive_card.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "providers/password_recovery_provider.h"
#include "utils/staff_id.h"
#include "widgets/staff_id_field.h"
#include "widgets/elided_label.h"
#include "widgets/tanzanian_flag.h"
#include "widgets/text_label.h"
#include "utils/tanzania_phone.h"
#include "platform/detach.h"

namespace {

QLineEdit* field(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// An icon in a tinted circle.
QLabel* iconCircle(QWidget* parent, const QString& icon) {
  auto* circle = new QLabel(parent);
  circle->setFixedSize(64, 64);
  circle->setAlignment(Qt::AlignCenter);
  // Redrawn on each theme change because the tint is read from the current primary colour and the
  // pixel ratio at that moment.
  followTheme(circle, [circle, icon] {
    circle->setPixmap(AppIcons::pixmap(icon, 30, ShellStyle::primary(circle), circle->devicePixelRatioF()));
  });
  setVariant(circle, Variant::halo);
  return circle;
}

void leadingIcon(QLineEdit* edit, const QString& icon) { ShellStyle::addLeadingIcon(edit, icon); }

}  // namespace

ForgotPasswordScreen::ForgotPasswordScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("forgotPassword"), .alwaysShowsBack = true}, parent) {
  // The names the sign-in road's tests and previews know the bar's parts by.
  backButton()->setObjectName("appBarBack");
  titleLabel()->setObjectName("appBarTitle");

  // Both steps stand in one column and only the current one shows, so the card takes its
  // height alone.
  steps_ = new QWidget(this);
  steps_->setObjectName("recoverySteps");
  auto* stepColumn = new QVBoxLayout(steps_);
  stepColumn->setContentsMargins(0, 0, 0, 0);
  // The steps swap with a fade; the stack is the only thing under the effect.
  stepOpacity_ = new QGraphicsOpacityEffect(steps_);
  stepOpacity_->setOpacity(1.0);
  steps_->setGraphicsEffect(stepOpacity_);
  auto* card = new AdaptiveCard(steps_, 620, 32, this);
  card->setObjectName("recoveryCard");
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Stretches of 1 on each side against the card's 100 keep the card close to full width while
  // still centring it.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  body()->addLayout(centred);
  body()->addStretch();

  // Step 1.
  auto* step1 = step1_ = new QWidget(steps_);
  step1->setObjectName("recoveryStep1");
  auto* s1 = new QVBoxLayout(step1);
  s1->setSpacing(12);
  s1->addWidget(iconCircle(step1, QStringLiteral("lock_reset")), 0, Qt::AlignHCenter);
  step1Title_ = makeLabel(step1, "titleLarge");
  step1Title_->setAlignment(Qt::AlignCenter);
  s1->addWidget(step1Title_);
  step1Line_ = makeLabel(step1, "bodyMedium", {}, "muted");
  step1Line_->setAlignment(Qt::AlignCenter);
  step1Line_->setWordWrap(true);
  s1->addWidget(step1Line_);
  auto* toggle = new QFrame(step1);
  toggle->setObjectName("modeToggle");
  setVariant(toggle, Variant::outlinedBox);
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(4, 4, 4, 4);
  // Button i stands for IdentifierMode value i: the click handler casts i to the mode, and setMode
  // and paintModeIcons compare the mode's integer with i, so this order must follow the enum.
  const char* modeNames[] = {"modePhone", "modeEmail", "modeStaffId"};
  for (int i = 0; i < 3; ++i) {
    modeButtons_[i] = new QPushButton(toggle);
    modeButtons_[i]->setObjectName(modeNames[i]);
    modeButtons_[i]->setCursor(Qt::PointingHandCursor);
    modeButtons_[i]->setMinimumHeight(38);
    toggleRow->addWidget(modeButtons_[i], 1);
    connect(modeButtons_[i], &QPushButton::clicked, this, [this, i] { setMode(static_cast<IdentifierMode>(i)); });
  }
  s1->addWidget(toggle);

  phoneBox_ = new QFrame(step1);
  phoneBox_->setObjectName("phoneBox");
  auto* phoneRow = new QHBoxLayout(phoneBox_);
  phoneRow->setContentsMargins(0, 0, 0, 0);
  auto* prefix = new QFrame(phoneBox_);
  prefix->setObjectName("phonePrefix");
  setVariant(prefix, Variant::outlinedBox);
  prefix->setMinimumHeight(48);
  auto* prefixRow = new QHBoxLayout(prefix);
  prefixRow->setContentsMargins(12, 0, 12, 0);
  prefixRow->setSpacing(8);
  auto* flag = new QLabel(prefix);
  flag->setPixmap(tanzanianFlag(24, 16, devicePixelRatioF()));
  prefixRow->addWidget(flag);
  // The +255 prefix is only a label beside the field and is not part of the field's text.
  prefixRow->addWidget(makeLabel(prefix, "labelLarge", QStringLiteral("+255")));
  phoneRow->addWidget(prefix);
  phone_ = field(phoneBox_, "phoneField");
  phone_->setPlaceholderText(QStringLiteral("712 345 678"));
  phone_->setAccessibleName(phone_->placeholderText());
  RegistrationInputs::filterPhoneTyping(phone_);
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phoneRow->addWidget(phone_, 1);
  s1->addWidget(phoneBox_);
  email_ = field(step1, "emailField");
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
  leadingIcon(email_, "email");
  s1->addWidget(email_);
  staffId_ = field(step1, "staffIdField");
  staffId_->setPlaceholderText(QStringLiteral("STF-XXXXXX"));
  staffId_->setAccessibleName(staffId_->placeholderText());
  staffId_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
  leadingIcon(staffId_, "badge");
  attachStaffIdFormatter(staffId_);
  s1->addWidget(staffId_);
  identifierError_ = ShellStyle::errorLabel(step1, "identifierError");
  s1->addWidget(identifierError_);
  sendButton_ = new BusyButton(step1);
  sendButton_->setObjectName("sendResetCodeButton");
  setVariant(sendButton_, Variant::prominent);
  s1->addWidget(sendButton_);
  backToSignIn_ = new QPushButton(step1);
  backToSignIn_->setObjectName("backToSignInButton");
  setVariant(backToSignIn_, Variant::link);
  backToSignIn_->setCursor(Qt::PointingHandCursor);
  s1->addWidget(backToSignIn_, 0, Qt::AlignHCenter);
  s1->addStretch();
  stepColumn->addWidget(step1);

  // Step 2.
  auto* step2 = step2_ = new QWidget(steps_);
  step2->setObjectName("recoveryStep2");
  auto* s2 = new QVBoxLayout(step2);
  s2->setSpacing(12);
  s2->addWidget(iconCircle(step2, QStringLiteral("mail")), 0, Qt::AlignHCenter);
  step2Title_ = makeLabel(step2, "titleLarge");
  step2Title_->setAlignment(Qt::AlignCenter);
  s2->addWidget(step2Title_);
  // The one label with markup: the address is set in bold, escaped (see relabel).
  sentMessage_ = makeLabel(step2);
  sentMessage_->setObjectName("codeSentMessage");
  sentMessage_->setAlignment(Qt::AlignCenter);
  sentMessage_->setWordWrap(true);
  sentMessage_->setTextFormat(Qt::RichText);
  s2->addWidget(sentMessage_);
  code_ = field(step2, "codeField");
  // Allows 0 to 6 digits while typing, so a partial code is accepted here and the full length is
  // checked by validateStep2.
  code_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), code_));
  code_->setMaxLength(6);
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  s2->addWidget(code_);
  codeError_ = ShellStyle::errorLabel(step2, "codeError");
  s2->addWidget(codeError_);
  newPassword_ = field(step2, "newPasswordField");
  leadingIcon(newPassword_, "lock_outline");
  newPasswordEye_ = ShellStyle::addPasswordVisibilityToggle(newPassword_, "newPasswordVisibility");
  s2->addWidget(newPassword_);
  newPasswordError_ = ShellStyle::errorLabel(step2, "newPasswordError");
  s2->addWidget(newPasswordError_);
  confirm_ = field(step2, "confirmPasswordField");
  leadingIcon(confirm_, "lock_outline");
  confirmEye_ = ShellStyle::addPasswordVisibilityToggle(confirm_, "confirmPasswordVisibility");
  s2->addWidget(confirm_);
  confirmError_ = ShellStyle::errorLabel(step2, "confirmPasswordError");
  s2->addWidget(confirmError_);
  resetButton_ = new BusyButton(step2);
  resetButton_->setObjectName("resetPasswordButton");
  setVariant(resetButton_, Variant::prominent);
  s2->addWidget(resetButton_);
  s2->addLayout(ShellStyle::promptLinkRow(step2, noCode_, resend_, "resendButton"));
  s2->addStretch();
  stepColumn->addWidget(step2);

  connect(sendButton_, &QPushButton::clicked, this,
          [this] { requestOtp(); });
  connect(resetButton_, &QPushButton::clicked, this,
          [this] { resetPassword(); });
  connect(backToSignIn_, &QPushButton::clicked, this,
          [this] { this->container().read(routerProvider).goDetached(Routes::login()); });
  // Resend only returns to step 1, where the identifier fields still hold what was typed, so the
  // code is requested again from there.
  connect(resend_, &QPushButton::clicked, this, [this] { showStep(false); });
  // Enter in step 1's field sends the code, in step 2's fields resets the password.
  for (QLineEdit* edit : {phone_, email_, staffId_})
    connect(edit, &QLineEdit::returnPressed, sendButton_, [this] {
      // Enter clicks only an enabled button, so it follows the same state the user sees.
      if (sendButton_->isEnabled()) sendButton_->click();
    });
  for (QLineEdit* edit : {code_, newPassword_, confirm_})
    connect(edit, &QLineEdit::returnPressed, resetButton_, [this] {
      if (resetButton_->isEnabled()) resetButton_->click();
    });
  // The mode icons carry theme colours, so they are repainted on each theme change.
  followTheme(this, [this] { paintModeIcons(); });

  auto& recovery = container.read(passwordRecoveryProvider);
  // The watcher keeps the buttons in step with the notifier, and the direct call applies its
  // current state at once.
  watchNotifier(recovery, this, [this, &recovery] { setBusy(recovery.state().isBusy); });
  setBusy(recovery.state().isBusy);
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) { relabel(l); });
  // The page starts in phone mode on step 1; showStep also calls relabel, so every text is set
  // before the page first shows.
  setMode(IdentifierMode::phone);
  showStep(false);
}

void ForgotPasswordScreen::relabel(const AppLocalizations& l) {
  setTitle(l.text("Reset Password", "Weka Nenosiri Upya"));
  step1Title_->setText(l.text("Forgot Password?", "Umesahau Nenosiri?"));
  step1Line_->setText(l.text("We'll send a 6-digit reset code.", "Tutatuma msimbo wa kuweka upya wa tarakimu 6."));
  // Staff ID has no translation; the same text is used in both languages.
  const QString modeLabels[] = {l.text("Phone", "Simu"), l.text("Email", "Barua pepe"), QStringLiteral("Staff ID")};
  for (int i = 0; i < 3; ++i) {
    modeButtons_[i]->setText(modeLabels[i]);
    modeButtons_[i]->setAccessibleName(modeLabels[i]);
  }
  email_->setPlaceholderText(l.text("Email address", "Anwani ya barua pepe"));
  email_->setAccessibleName(email_->placeholderText());
  sendButton_->setLabel(l.text("Send Reset Code", "Tuma Msimbo"));
  backToSignIn_->setText(l.text("Back to Sign In", "Rudi Kuingia"));
  step2Title_->setText(l.text("Enter Reset Code", "Ingiza Msimbo"));
  code_->setPlaceholderText(l.text("6-digit code", "Msimbo wa tarakimu 6"));
  code_->setAccessibleName(code_->placeholderText());
  newPassword_->setPlaceholderText(l.text("New Password", "Nenosiri Jipya"));
  newPassword_->setAccessibleName(newPassword_->placeholderText());
  confirm_->setPlaceholderText(l.text("Confirm New Password", "Thibitisha Nenosiri Jipya"));
  confirm_->setAccessibleName(confirm_->placeholderText());
  resetButton_->setLabel(l.text("Reset Password", "Weka Nenosiri Upya"));
  newPasswordEye_->setText(l.text("Show password", "Onyesha nenosiri"));
  confirmEye_->setText(newPasswordEye_->text());
  noCode_->setText(l.text("Didn't receive a code? ", "Hujapata msimbo? "));
  resend_->setText(l.text("Resend", "Tuma tena"));
  resend_->setAccessibleName(resend_->text());
  // The message of step 2 in the new language.
  QString lead, target;
  // sentTo_ is the identifier requestOtp sent. A Staff ID names no contact, so the ID itself is
  // shown in capitals. Otherwise an @ marks an email and anything else is treated as a phone
  // number, and each is masked.
  if (isStaffId(sentTo_)) {
    lead = l.text("We sent a 6-digit code to the contact on file for ",
                  "Tumetuma msimbo wa tarakimu 6 kwa anwani iliyosajiliwa ya ");
    target = sentTo_.toUpper();
  } else {
    lead = l.text("We sent a 6-digit code to ", "Tumetuma msimbo wa tarakimu 6 kwa ");
    target = sentTo_.contains('@') ? maskEmail(sentTo_) : maskPhone(sentTo_);
  }
  // Both parts are escaped before the bold tags are added because the label renders rich text and
  // the identifier came from user input.
  sentMessage_->setText(lead.toHtmlEscaped() + "<b>" + target.toHtmlEscaped() + "</b>");
}

void ForgotPasswordScreen::setMode(IdentifierMode mode) {
  mode_ = mode;
  // Only one identifier field shows at a time; hidden ones keep their text, so switching back
  // restores what was typed.
  phoneBox_->setVisible(mode == IdentifierMode::phone);
  email_->setVisible(mode == IdentifierMode::email);
  staffId_->setVisible(mode == IdentifierMode::staffId);
  // A mode switch hides any earlier error, which belonged to the field now hidden.
  identifierError_->hide();
  for (int i = 0; i < 3; ++i) {
    const bool selected = static_cast<int>(mode) == i;
    modeButtons_[i]->setChecked(selected);
    setVariant(modeButtons_[i], selected ? Variant::segmentSelected : Variant::segment);
  }
  paintModeIcons();
}

void ForgotPasswordScreen::paintModeIcons() {
  // Indexed by mode like the buttons; the selected button's icon uses onPrimary and the others use
  // onSurfaceVariant.
  static const char* const icons[] = {"phone_android", "email", "badge"};
  const auto& c = colors(this);
  for (int i = 0; i < 3; ++i) {
    const bool selected = static_cast<int>(mode_) == i;
    modeButtons_[i]->setIcon(AppIcons::icon(icons[i], selected ? c.onPrimary : c.onSurfaceVariant, 18));
  }
}

// After the navigator has placed the focus on the new page.
void ForgotPasswordScreen::onFirstShow() { focusFirstField(); }

void ForgotPasswordScreen::focusFirstField() {
  // Step 2 always starts at the code field; on step 1 the focus goes to the field of the current
  // mode.
  QLineEdit* first = codeSent_                        ? code_
                     : mode_ == IdentifierMode::phone ? phone_
                     : mode_ == IdentifierMode::email ? email_
                                                      : staffId_;
  first->setFocus(Qt::OtherFocusReason);
}

void ForgotPasswordScreen::showStep(bool codeSent) {
  // The fade runs only on an actual change of step, from transparent to opaque; the animation
  // belongs to the effect and deletes itself when stopped.
  if (codeSent != codeSent_) {
    auto* fade = new QVariantAnimation(stepOpacity_);
    fade->setDuration(Motion::ms(std::chrono::milliseconds(300)));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, stepOpacity_,
            [effect = stepOpacity_](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  codeSent_ = codeSent;
  step1_->setVisible(!codeSent);
  step2_->setVisible(codeSent);
  relabel(AppLocalizations::of(this));
  // Focus moves only while the page is visible; before its first show, onFirstShow does this
  // instead.
  if (isVisible()) focusFirstField();
}

void ForgotPasswordScreen::onBack() {
  // Back from step 2 returns to step 1 instead of leaving the page.
  if (codeSent_) {
    showStep(false);
    return;
  }
  auto& router = container().read(routerProvider);
  // With no page beneath this one to pop back to, it goes to the login route instead.
  if (router.canPop())
    router.pop();
  else
    router.goDetached(Routes::login());
}

bool ForgotPasswordScreen::validateStep1() {
  const auto& l = AppLocalizations::of(this);
  std::optional<QString> error;
  if (mode_ == IdentifierMode::phone) {
    error = TanzaniaPhone::validate(phone_->text());
  } else if (mode_ == IdentifierMode::email) {
    const QString text = email_->text().trimmed();
    if (text.isEmpty())
      error = l.text("Email is required", "Barua pepe inahitajika");
    else if (!text.contains('@') || !text.contains('.'))
      error = l.text("Enter a valid email address", "Ingiza barua pepe halali");
  } else {
    const QString text = staffId_->text().trimmed();
    if (text.isEmpty())
      error = l.text("Staff ID is required", "Staff ID inahitajika");
    else if (!isStaffId(text))
      error = l.text("Enter a valid Staff ID (STF-XXXXXX)", "Ingiza Staff ID halali (STF-XXXXXX)");
  }
  // All three fields lose their error mark first, and then showError is given only the field of
  // the current mode, so a mark left from another mode is cleared.
  QLineEdit* shown = mode_ == IdentifierMode::phone ? phone_ : mode_ == IdentifierMode::email ? email_ : staffId_;
  for (QLineEdit* edit : {phone_, email_, staffId_}) setFieldError(edit, false);
  ShellStyle::showError(identifierError_, error, shown);
  return !error;
}

bool ForgotPasswordScreen::validateStep2() {
  const auto& l = AppLocalizations::of(this);
  std::optional<QString> codeError, passwordError, confirmError;
  // The validator allows only digits, so a trimmed length of exactly 6 means a complete code.
  if (code_->text().trimmed().size() != 6)
    codeError = l.text("Please enter the 6-digit code", "Tafadhali ingiza msimbo wa tarakimu 6");
  if (newPassword_->text().isEmpty())
    passwordError = l.text("Password is required", "Nenosiri linahitajika");
  else if (newPassword_->text().size() < 6)
    passwordError = l.text("Password must be at least 6 characters", "Nenosiri lazima liwe na herufi 6 au zaidi");
  if (confirm_->text().isEmpty())
    confirmError = l.text("Please confirm your password", "Tafadhali thibitisha nenosiri lako");
  else if (confirm_->text() != newPassword_->text())
    confirmError = l.text("Passwords do not match", "Manenosiri hayalingani");
  ShellStyle::showError(codeError_, codeError, code_);
  ShellStyle::showError(newPasswordError_, passwordError, newPassword_);
  ShellStyle::showError(confirmError_, confirmError, confirm_);
  // All three errors are shown together rather than stopping at the first one found.
  return !codeError && !passwordError && !confirmError;
}

void ForgotPasswordScreen::setBusy(bool busy) {
  // busy_ guards requestOtp and resetPassword, so no second request starts while the notifier is
  // working.
  busy_ = busy;
  sendButton_->setBusy(busy);
  resetButton_->setBusy(busy);
  resend_->setEnabled(!busy);
}

void ForgotPasswordScreen::requestOtp() {
  if (busy_ || !validateStep1()) return;
  std::optional<QString> identifier;
  switch (mode_) {
    case IdentifierMode::phone:
      // tryNormalize can still return none after validation passed; the check below then sends
      // nothing.
      identifier = TanzaniaPhone::tryNormalize(phone_->text());
      break;
    case IdentifierMode::email:
      identifier = email_->text().trimmed();
      break;
    case IdentifierMode::staffId:
      identifier = staffId_->text().trimmed().toUpper();
      break;
  }
  // An empty identifier is dropped as well, so no request goes out with one.
  if (!identifier || identifier->isEmpty()) return;
  // The buttons show the notifier's busy state.
  PasswordRecoveryNotifier* recovery = &container().read(passwordRecoveryProvider);
  // The request captures the notifier pointer and the identifier by value. On success the same
  // identifier is stored in sentTo_ before showStep, whose relabel puts it into step 2's message.
  runAction(
      this, {}, [recovery, sendTo = *identifier] { return recovery->requestCode(sendTo); },
      [this, sentTo = *identifier] {
        sentTo_ = sentTo;
        showStep(true);
      });
}

void ForgotPasswordScreen::resetPassword() {
  if (busy_ || !validateStep2()) return;
  PasswordRecoveryNotifier* recovery = &container().read(passwordRecoveryProvider);
  runAction(
      this, {},
      [recovery, code = code_->text().trimmed(), password = newPassword_->text(), confirm = confirm_->text()] {
        return recovery->resetPassword(code, password, confirm);
      },
      [this] {
        const auto& l = AppLocalizations::of(this);
        // The toast is shown on the window rather than on this page, just before the route changes
        // to login.
        showAppToast(window(),
                     l.text("Password reset successfully. Please sign in.", "Nenosiri limewekwa upya. Tafadhali ingia."),
                     false);
        container().read(routerProvider).goDetached(Routes::login());
      });
}

QString ForgotPasswordScreen::maskPhone(const QString& text) {
  // Short values are shown whole; otherwise the last four characters become stars, so
  // "+255712345678" becomes "+25571234****".
  if (text.size() <= 4) return text;
  return text.left(text.size() - 4) + QStringLiteral("****");
}

QString ForgotPasswordScreen::maskEmail(const QString& text) {
  const QStringList parts = text.split('@');
  // Text without exactly one @ is returned unmasked.
  if (parts.size() != 2) return text;
  const QString& local = parts[0];
  const QString& domain = parts[1];
  // An empty local part has no first character to keep.
  if (local.isEmpty()) return QStringLiteral("***@") + domain;
  if (local.size() <= 2) return local.left(1) + QStringLiteral("***@") + domain;
  return local.left(1) + QString(local.size() - 2, '*') + local.right(1) + "@" + domain;
}
