/*
 * Builds the last registration step: the owner's name, the password typed twice, how they heard of
 * the service, and agreement to the terms. Fields start from the flow's saved RegistrationData, so
 * returning to the step keeps earlier input. submit() validates the fields, then the referral
 * choice and the terms box, stores everything with setOwner and starts createAccount.
 * createAccount awaits the flow's submit and either routes home or brings the error box into view.
 * render() mirrors the flow's loading and error state onto the error box, the sign-in button and
 * the create button on every flow notification.
 */
#include "screens/registration/owner_step.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "config/build_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "providers/app_update_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/registration/step_parts.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/link_sentence.h"
#include "widgets/registration/referral_source_dropdown.h"
#include "widgets/reveal_answer.h"
#include "widgets/text_label.h"

// Both legal addresses come from build settings as UTF-8 text.
QString OwnerStep::termsUrl() { return QString::fromUtf8(BuildSettings::termsUrl); }
QString OwnerStep::privacyUrl() { return QString::fromUtf8(BuildSettings::privacyUrl); }

OwnerStep::OwnerStep(ProviderContainer& container, RegistrationFlowNotifier& flow, QWidget* parent)
    : QWidget(parent), container_(container), flow_(flow) {
  setObjectName(QStringLiteral("ownerStep"));
  const RegistrationData& data = flow_.state().data;
  // The chosen source is kept here, apart from the dropdown. It stays an empty optional until
  // something is picked.
  referral_ = data.referralSource;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  title_ = makeLabel(this, "headlineSmall");
  column->addWidget(title_);
  subtitle_ = makeLabel(this, "bodyMedium", {}, "muted");
  subtitle_->setWordWrap(true);
  column->addWidget(subtitle_);
  column->addSpacing(6);

  name_ = FormField::line(QStringLiteral("ownerNameField"), this, QStringLiteral("person_outline"));
  name_->setText(data.ownerName.value_or(QString()));
  column->addWidget(name_);
  password_ = FormField::line(QStringLiteral("ownerPasswordField"), this, QStringLiteral("lock_outline"));
  password_->setText(data.password.value_or(QString()));
  ShellStyle::addPasswordVisibilityToggle(password_->lineEdit(), QStringLiteral("ownerPasswordVisibility"));
  column->addWidget(password_);
  confirm_ = FormField::line(QStringLiteral("ownerConfirmField"), this, QStringLiteral("lock_outline"));
  confirm_->setText(data.confirmPassword.value_or(QString()));
  ShellStyle::addPasswordVisibilityToggle(confirm_->lineEdit(), QStringLiteral("ownerConfirmVisibility"));
  column->addWidget(confirm_);

  referralQuestion_ = StepParts::label(this);
  referralQuestion_->setObjectName(QStringLiteral("referralQuestion"));
  column->addWidget(referralQuestion_);
  // Choices come back through pickReferral, which keeps referral_ and the dropdown's shown value
  // in step.
  referralPicker_ = new ReferralSourceDropdown(referral_, [this](QString v) { pickReferral(v); }, this);
  column->addWidget(referralPicker_);
  referralOther_ = FormField::line(QStringLiteral("referralOtherField"), this, QStringLiteral("edit"));
  referralOther_->setText(data.referralSourceOther.value_or(QString()));
  column->addWidget(referralOther_);
  // The description field is visible at the start only when the saved source is other.
  StepParts::reveal(referralOther_, referral_ == QStringLiteral("other"), false);

  // The terms: a box, and the sentence with its two links.
  auto* termsRow = new QHBoxLayout;
  termsRow->setSpacing(8);
  terms_ = new QCheckBox(this);
  terms_->setObjectName(QStringLiteral("termsCheck"));
  termsRow->addWidget(terms_, 0, Qt::AlignTop);
  termsText_ = new LinkSentence(this);  // our own sentence with its two links
  termsText_->setObjectName(QStringLiteral("termsSentence"));
  termsText_->setWordWrap(true);
  setTextStyle(termsText_, "bodyMedium");
  // Each link's href is a name rather than an address. Any name other than privacy opens the terms
  // address.
  connect(termsText_, &QLabel::linkActivated, this, [this](const QString& which) {
    openLegalUrl(which == QStringLiteral("privacy") ? privacyUrl() : termsUrl());
  });
  termsRow->addWidget(termsText_, 1);
  column->addLayout(termsRow);

  errorBox_ = new QFrame(this);
  errorBox_->setObjectName(QStringLiteral("ownerErrorBox"));
  setVariant(errorBox_, Variant::outlinedBox);
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(12, 10, 12, 10);
  auto* errorIcon = new QLabel(errorBox_);
  followTheme(errorIcon, [errorIcon] {
    errorIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), 20, colors(errorIcon).error,
                                          errorIcon->devicePixelRatioF()));
  });
  errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
  auto* errorColumn = new QVBoxLayout;
  errorColumn->setSpacing(8);
  errorText_ = makeLabel(errorBox_, "bodyMedium", {}, "error");
  errorText_->setObjectName(QStringLiteral("ownerErrorText"));
  errorText_->setWordWrap(true);
  errorColumn->addWidget(errorText_);
  // Shown when the business may already exist: its owner signs in rather than signing up again.
  signIn_ = new QPushButton(errorBox_);
  signIn_->setObjectName(QStringLiteral("ownerSignInButton"));
  setVariant(signIn_, Variant::outlined);
  signIn_->setCursor(Qt::PointingHandCursor);
  errorColumn->addWidget(signIn_, 0, Qt::AlignLeft);
  errorRow->addLayout(errorColumn, 1);
  column->addWidget(errorBox_);
  // The sign-in button leaves the wizard for the login screen, see signInInstead.
  connect(signIn_, &QPushButton::clicked, this, &OwnerStep::signInInstead);

  column->addSpacing(6);
  create_ = StepParts::mainButton(this, QStringLiteral("createAccountButton"));
  column->addWidget(create_);
  connect(create_, &QPushButton::clicked, this, &OwnerStep::submit);

  // Fields are rechecked on each edit only after the first submit has set autoValidate_, so no
  // errors appear while the form is first being filled.
  auto revalidate = [this] {
    if (autoValidate_) validate();
  };
  connect(name_->lineEdit(), &QLineEdit::textChanged, this, revalidate);
  connect(password_->lineEdit(), &QLineEdit::textChanged, this, revalidate);
  connect(confirm_->lineEdit(), &QLineEdit::textChanged, this, revalidate);
  // Return moves focus down the form in order. The confirm field hands over to the referral
  // dropdown, and the description field hands over to the terms box.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->lineEdit()->setFocus(Qt::TabFocusReason); });
  connect(password_->lineEdit(), &QLineEdit::returnPressed, this, [this] { confirm_->lineEdit()->setFocus(Qt::TabFocusReason); });
  connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, [this] { referralPicker_->setFocus(Qt::TabFocusReason); });
  connect(referralOther_->lineEdit(), &QLineEdit::returnPressed, this, [this] { terms_->setFocus(Qt::TabFocusReason); });

  watchNotifier(flow_, this, [this] { render(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) { relabel(l); });
  render();
}

void OwnerStep::focusFirstField() { name_->lineEdit()->setFocus(Qt::OtherFocusReason); }

void OwnerStep::relabel(const AppLocalizations& l) {
  title_->setText(l.text("A bit about you", "Habari zako"));
  subtitle_->setText(l.text("Set up your owner login. You can add staff later.",
                            "Tengeneza akaunti yako ya mmiliki. Unaweza kuongeza wafanyakazi baadaye."));
  name_->setHint(l.text("Your full name", "Jina lako kamili"));
  password_->setHint(l.text("Password", "Nenosiri"));
  confirm_->setHint(l.text("Confirm password", "Thibitisha nenosiri"));
  // Required, marked as the other required captions are.
  referralQuestion_->setText(l.text("How did you hear about Zorvek? *", "Ulisikiaje kuhusu Zorvek? *"));
  referralOther_->setHint(l.text("Tell us how", "Tuambie ulivyojua"));
  // Only the visible texts are HTML-escaped. The href names are fixed, and the link colour is the
  // theme's primary colour read at relabel time.
  const QString link = QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>");
  const QString primary = colors(this).primary.name();
  termsText_->setText(l.text("I agree to the ", "Ninakubali ").toHtmlEscaped() +
                      link.arg(QStringLiteral("terms"), primary, l.text("Terms", "Masharti").toHtmlEscaped()) +
                      l.text(" and ", " na ").toHtmlEscaped() +
                      link.arg(QStringLiteral("privacy"), primary,
                               l.text("Privacy Policy", "Sera ya Faragha").toHtmlEscaped()) +
                      QStringLiteral("."));
  terms_->setAccessibleName(l.text("I agree to the Terms and Privacy Policy.",
                                   "Ninakubali Masharti na Sera ya Faragha."));
  StepParts::setMainButton(create_, l.text("Create account", "Fungua akaunti"), QStringLiteral("check_circle"));
  signIn_->setText(l.text("Sign in", "Ingia"));
  signIn_->setAccessibleName(signIn_->text());
  // Errors already on screen are reissued in the new language, and render rewrites the error box
  // text. Before the first submit no field errors are produced.
  if (autoValidate_) validate();
  render();
}

QString OwnerStep::localizedError(const RegistrationFlowState& state, const AppLocalizations& l) {
  // errorCode is optional and compared with the flow's special code. Any other error shows the
  // flow's message as given, or an empty string when there is none.
  if (state.errorCode == RegistrationFlowNotifier::maybeRegisteredCode())
    return l.text("Your business may already be registered. Sign in with this number or e-mail.",
                  "Biashara yako huenda tayari imesajiliwa. Ingia kwa namba au barua pepe hii.");
  return state.errorMessage.value_or(QString());
}

void OwnerStep::render() {
  const RegistrationFlowState& s = flow_.state();
  errorBox_->setVisible(s.errorMessage.has_value());
  errorText_->setText(localizedError(s, AppLocalizations::of(this)));
  // Sign-in is offered only for the maybe-registered error and is disabled while a request runs.
  signIn_->setVisible(s.errorCode == RegistrationFlowNotifier::maybeRegisteredCode());
  signIn_->setEnabled(!s.isLoading);
  create_->setBusy(s.isLoading);
}

void OwnerStep::signInInstead() {
  // Ignored while loading. The prefill falls back to an empty string when the flow has no
  // identifier.
  if (flow_.state().isLoading) return;
  // The wizard goes with the move, and its flow with it.
  container_.read(routerProvider)
      .goDetached(Routes::login(), Routes::LoginPrefill{flow_.signInIdentifier().value_or(QString())});
}

// Picking clears the dropdown's error mark. Focus jumps to the description field only when other
// is chosen.
void OwnerStep::pickReferral(const QString& source) {
  referral_ = source;
  referralPicker_->setValue(source);
  referralPicker_->setError(false);
  const bool other = source == QStringLiteral("other");
  StepParts::reveal(referralOther_, other, true);
  if (other) referralOther_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// Every field gets its own error so all problems show at once, not just the first. The name needs
// at least 2 characters after trimming, so " A " fails and "Al" passes. The password needs 6 or
// more characters.
bool OwnerStep::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  const QString password = password_->text();
  const QString confirm = confirm_->text();
  name_->setError(name_->text().trimmed().size() >= 2 ? QString()
                                                      : l.text("Enter your full name", "Ingiza jina lako kamili"));
  // Passwords are compared and kept exactly as typed, spaces included.
  if (password.isEmpty())
    password_->setError(l.text("Password is required", "Nenosiri linahitajika"));
  else if (password.size() < 6)
    password_->setError(l.text("Password must be at least 6 characters", "Nenosiri lazima liwe na herufi 6 au zaidi"));
  else
    password_->setError({});
  // Compared with the untrimmed password, so "abc123 " and "abc123" do not match.
  if (confirm.isEmpty())
    confirm_->setError(l.text("Please confirm your password", "Tafadhali thibitisha nenosiri lako"));
  else if (confirm != password)
    confirm_->setError(l.text("Passwords do not match", "Manenosiri hayalingani"));
  else
    confirm_->setError({});
  // The result is read back from the fields' error states set just above.
  return !name_->hasError() && !password_->hasError() && !confirm_->hasError();
}

// Checks run in order: loading guard, fields, referral, description, terms. The first failure
// stops submission, and all but the field check show a toast. Only a missing referral also marks
// the dropdown.
void OwnerStep::submit() {
  if (flow_.state().isLoading) return;
  autoValidate_ = true;
  if (!validate()) return;
  const AppLocalizations& l = AppLocalizations::of(this);
  // An unset source and an empty one are both treated as no answer.
  if (!referral_ || referral_->isEmpty()) {
    referralPicker_->setError(true);
    showAppToast(this, l.text("Please tell us how you heard about us", "Tafadhali tuambie ulivyotusikia"), true);
    return;
  }
  const bool other = *referral_ == QStringLiteral("other");
  // The description is sent only for other. Text typed under another source becomes nullopt.
  const QString description = referralOther_->text().trimmed();
  if (other && description.isEmpty()) {
    showAppToast(this, l.text("Please describe how you heard about us", "Tafadhali eleza ulivyotusikia"), true);
    return;
  }
  if (!terms_->isChecked()) {
    showAppToast(this, l.text("Please accept the terms to continue", "Tafadhali kubali masharti ili kuendelea"), true);
    return;
  }
  // The name is saved trimmed, and both passwords are saved exactly as typed.
  flow_.setOwner(name_->text().trimmed(), password_->text(), confirm_->text(), *referral_,
                 other ? std::optional<QString>(description) : std::nullopt);
  detach(createAccount(QPointer(this)), QStringLiteral("create account"));
}

// self is dereferenced before the await because submit calls this on a live step. It is checked
// again after the await.
QCoro::Task<> OwnerStep::createAccount(QPointer<OwnerStep> self) {
  auto submitting = self->flow_.submit();
  const bool created = co_await std::move(submitting);
  if (!self) co_return;
  if (!created) {
    // The answer opens above the button pressed, which it pushes down: on a low window it would
    // open below the fold. It comes into view, and the keyboard onto its sign-in button.
    if (self->errorBox_->isVisible())
      revealOnceLaidOut(self->errorBox_, self->signIn_->isVisible() ? self->signIn_ : nullptr, self->create_);
    co_return;
  }
  // Signed in by now: home replaces the wizard.
  self->container_.read(routerProvider).goDetached(Routes::home());
}

// Addresses that fail isOpenableStoreUrl are dropped silently.
void OwnerStep::openLegalUrl(const QString& address) {
  // No browser view inside the application here: the system's browser, for web addresses only.
  if (!isOpenableStoreUrl(address)) return;
  // The launcher read from the container may be empty, so it is tested before it is called.
  const UrlLauncher& launch = container_.read(urlLauncherProvider);
  if (launch) launch(QUrl(address));
}
