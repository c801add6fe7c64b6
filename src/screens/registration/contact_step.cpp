/*
 * Lets the user pick phone or email as the channel for the sign-up code, enter that contact and
 * optionally the other one, and request the code. The flow notifier holds the chosen channel, the
 * stored contacts, the loading flag and the error; render() follows it, and a channel change there
 * moves the two fields between the primary and secondary slots through placeFields(). Fields are
 * validated on the first send and from then on after every edit, channel switch, toggle or
 * language change. send() stores the contacts on screen in the flow and starts requestCode(),
 * which calls advance_ only when the code was sent and the step still exists.
 */
#include "screens/registration/contact_step.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "screens/registration/registration_inputs.h"
#include "screens/shell_style.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/tanzania_phone.h"
#include "widgets/app_icons.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/tanzanian_flag.h"
#include "widgets/text_label.h"

const QRegularExpression& ContactStep::emailRe() {
  static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
  return re;
}

// Turns the flow's error code into a message in the current language; a code not listed here, or
// no code, falls back to the flow's own message, or to an empty string. For "rate_limited" with
// errorRetryAfter 30 the English text is "Please wait 30s before trying again."; a missing wait
// shows 0.
QString ContactStep::localizedError(const RegistrationFlowState& state, const AppLocalizations& l) {
  const QString code = state.errorCode.value_or(QString());
  const qint64 wait = state.errorRetryAfter.value_or(0);
  if (code == QLatin1String("invalid_phone"))
    return l.text("Enter a valid Tanzanian mobile number.", "Ingiza namba ya simu sahihi ya Tanzania.");
  if (code == QLatin1String("invalid_email")) return l.text("Enter a valid email address", "Ingiza barua pepe sahihi");
  if (code == QLatin1String("rate_limited"))
    return l.text(QStringLiteral("Please wait %1s before trying again.").arg(wait),
                  QStringLiteral("Subiri sekunde %1 kabla ya kujaribu tena.").arg(wait));
  if (code == QLatin1String("provider_unavailable"))
    return l.text("We couldn't send the code. Try email instead, or try again in a moment.",
                  "Hatuwezi kutuma msimbo sasa. Jaribu barua pepe, au jaribu tena baada ya muda.");
  return state.errorMessage.value_or(QString());
}

// channel_ starts as the flow's channel, so the first render() sees no change and leaves in place
// the fields placeFields() has just set out.
ContactStep::ContactStep(RegistrationFlowNotifier& flow, std::function<void()> advance, QWidget* parent)
    : QWidget(parent), flow_(flow), advance_(std::move(advance)), channel_(flow.state().primaryChannel) {
  setObjectName(QStringLiteral("contactStep"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  title_ = makeLabel(this, "headlineSmall");
  title_->setObjectName(QStringLiteral("contactTitle"));
  title_->setWordWrap(true);
  column->addWidget(title_);
  subtitle_ = makeLabel(this, "bodyMedium", {}, "muted");
  subtitle_->setWordWrap(true);
  column->addWidget(subtitle_);
  column->addSpacing(4);

  // The channel toggle.
  auto* toggle = new QFrame(this);
  toggle->setObjectName(QStringLiteral("channelToggle"));
  setVariant(toggle, Variant::outlinedBox);
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(4, 4, 4, 4);
  phoneChannel_ = new QPushButton(toggle);
  phoneChannel_->setObjectName(QStringLiteral("channelPhone"));
  emailChannel_ = new QPushButton(toggle);
  emailChannel_->setObjectName(QStringLiteral("channelEmail"));
  // Both segments get stretch 1, so they split the toggle's width evenly.
  for (QPushButton* b : {phoneChannel_, emailChannel_}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    toggleRow->addWidget(b, 1);
  }
  column->addWidget(toggle);
  // The buttons only tell the flow; the fields are swapped in render() once the flow reports the
  // new channel.
  connect(phoneChannel_, &QPushButton::clicked, this, [this] { flow_.setPrimaryChannel(PrimaryChannel::phone); });
  connect(emailChannel_, &QPushButton::clicked, this, [this] { flow_.setPrimaryChannel(PrimaryChannel::email); });

  // The phone field: the flag and "+255" in a badge, then the national digits.
  auto* phoneBox = new QWidget(this);
  phoneBox->setObjectName(QStringLiteral("contactPhoneBox"));
  auto* phoneRow = new QHBoxLayout(phoneBox);
  phoneRow->setContentsMargins(0, 0, 0, 0);
  phoneRow->setSpacing(8);
  auto* badge = new QFrame(phoneBox);
  badge->setObjectName(QStringLiteral("contactPhoneBadge"));
  setVariant(badge, Variant::outlinedBox);
  badge->setMinimumHeight(48);
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(12, 0, 12, 0);
  badgeRow->setSpacing(8);
  auto* flag = new QLabel(badge);
  flag->setObjectName(QStringLiteral("contactPhoneFlag"));
  flag->setPixmap(tanzanianFlag(24, 16, devicePixelRatioF()));
  badgeRow->addWidget(flag);
  // The prefix is a fixed label, so the line edit holds only the national digits.
  phonePrefix_ = makeLabel(badge, "labelLarge", QStringLiteral("+255"));
  badgeRow->addWidget(phonePrefix_);
  phoneRow->addWidget(badge);
  phone_ = new QLineEdit(phoneBox);
  phone_->setObjectName(QStringLiteral("contactPhoneField"));
  phone_->setPlaceholderText(QStringLiteral("712 345 678"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  RegistrationInputs::filterPhoneTyping(phone_);
  phoneRow->addWidget(phone_, 1);
  // The whole row, badge included, is wrapped as one FormField, like the email field, so
  // placeFields() and validate() handle both the same way.
  phoneField_ = new FormField(phoneBox, this);

  emailField_ = FormField::line(QStringLiteral("contactEmailField"), this, QStringLiteral("email"));
  email_ = emailField_->lineEdit();
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  RegistrationInputs::filterTyping(email_, RegistrationInputs::isNotSpace);

  // An empty slot; placeFields() puts the current primary field here and the other field in the
  // slot below the toggle.
  auto* primaryHost = new QWidget(this);
  primarySlot_ = new QVBoxLayout(primaryHost);
  primarySlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(primaryHost);

  secondaryToggle_ = new QPushButton(this);
  secondaryToggle_->setObjectName(QStringLiteral("contactSecondaryToggle"));
  setVariant(secondaryToggle_, Variant::link);
  secondaryToggle_->setCursor(Qt::PointingHandCursor);
  column->addWidget(secondaryToggle_, 0, Qt::AlignLeft);
  // Opening or closing the optional field also refreshes the toggle's label and icon through
  // setSecondaryOpen().
  connect(secondaryToggle_, &QPushButton::clicked, this, [this] { setSecondaryOpen(!secondaryOpen_); });

  auto* secondaryHost = new QWidget(this);
  secondarySlot_ = new QVBoxLayout(secondaryHost);
  secondarySlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(secondaryHost);

  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("contactErrorBanner"));
  setVariant(banner_, Variant::outlinedBox);
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(12, 10, 12, 10);
  auto* bannerIcon = new QLabel(banner_);
  followTheme(bannerIcon, [bannerIcon] {
    bannerIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), 20, colors(bannerIcon).error,
                                           bannerIcon->devicePixelRatioF()));
  });
  bannerRow->addWidget(bannerIcon, 0, Qt::AlignTop);
  bannerText_ = makeLabel(banner_, "bodyMedium", {}, "error");
  bannerText_->setObjectName(QStringLiteral("contactErrorText"));
  bannerText_->setWordWrap(true);
  bannerRow->addWidget(bannerText_, 1);
  column->addWidget(banner_);

  send_ = new BusyButton(this);
  send_->setObjectName(QStringLiteral("contactSendButton"));
  setVariant(send_, Variant::prominent);
  send_->setMinimumHeight(52);
  column->addWidget(send_);
  connect(send_, &QPushButton::clicked, this, &ContactStep::send);

  auto* noteRow = new QHBoxLayout;
  noteIcon_ = new QLabel(this);
  followTheme(noteIcon_, [this] {
    noteIcon_->setPixmap(AppIcons::pixmap(QStringLiteral("info_outline"), 16, colors(noteIcon_).onSurfaceVariant,
                                          noteIcon_->devicePixelRatioF()));
  });
  noteRow->addWidget(noteIcon_, 0, Qt::AlignTop);
  note_ = makeLabel(this, "bodySmall", {}, "muted");
  note_->setObjectName(QStringLiteral("contactNote"));
  note_->setWordWrap(true);
  noteRow->addWidget(note_, 1);
  column->addLayout(noteRow);

  // What the flow holds comes back when the step is built again.
  const RegistrationData& data = flow_.state().data;
  // Only a stored number with the +255 prefix is restored, without the prefix: "+255712345678"
  // fills the field with "712345678"; any other stored value leaves it empty.
  if (data.phoneE164 && data.phoneE164->startsWith(QStringLiteral("+255")))
    phone_->setText(data.phoneE164->mid(4));
  if (data.email) email_->setText(*data.email);
  // The optional section starts open when the non-primary contact already holds a value, for
  // example an email kept from an earlier visit while phone is the channel.
  const auto& other = channel_ == PrimaryChannel::phone ? data.email : data.phoneE164;
  secondaryOpen_ = other && !other->isEmpty();

  // Tab and Enter go through the fields; Enter in the last one sends.
  connect(phone_, &QLineEdit::returnPressed, this, [this] {
    // The phone is the last field when it is the secondary one or when the optional field is
    // closed, so in those cases Enter sends.
    if (channel_ == PrimaryChannel::phone && secondaryOpen_)
      email_->setFocus(Qt::TabFocusReason);
    else
      send();
  });
  connect(email_, &QLineEdit::returnPressed, this, [this] {
    if (channel_ == PrimaryChannel::email && secondaryOpen_)
      phone_->setFocus(Qt::TabFocusReason);
    else
      send();
  });
  // Edits recheck the fields only once the first send has switched autoValidate_ on.
  auto revalidate = [this] {
    if (autoValidate_) validate();
  };
  connect(phone_, &QLineEdit::textChanged, this, revalidate);
  connect(email_, &QLineEdit::textChanged, this, revalidate);

  // The fields are placed before the first render() so it has both in their slots; the notifier
  // watch keeps the step in step with later flow changes.
  placeFields();
  watchNotifier(flow_, this, [this] { render(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) { relabel(l); });
  render();
}

QLineEdit* ContactStep::primaryEdit() const { return channel_ == PrimaryChannel::phone ? phone_ : email_; }

void ContactStep::focusFirstField() { primaryEdit()->setFocus(Qt::OtherFocusReason); }

// Adding a field to a slot's layout moves it out of the one it stood in, so a channel switch swaps
// the two. Both errors are cleared because the new arrangement has not been checked; callers rerun
// validate() when autoValidate_ is on. The tab order runs primary field, toggle, secondary field.
void ContactStep::placeFields() {
  FormField* primary = channel_ == PrimaryChannel::phone ? phoneField_ : emailField_;
  FormField* secondary = channel_ == PrimaryChannel::phone ? emailField_ : phoneField_;
  primarySlot_->addWidget(primary);
  secondarySlot_->addWidget(secondary);
  primary->show();
  secondary->setVisible(secondaryOpen_);
  phoneField_->setError({});
  emailField_->setError({});
  setTabOrder(primaryEdit(), secondaryToggle_);
  setTabOrder(secondaryToggle_, channel_ == PrimaryChannel::phone ? email_ : phone_);
}

// The toggle's text and arrow icon depend on secondaryOpen_, so relabel() runs after every change.
void ContactStep::setSecondaryOpen(bool open) {
  secondaryOpen_ = open;
  (channel_ == PrimaryChannel::phone ? emailField_ : phoneField_)->setVisible(open);
  if (autoValidate_) validate();
  relabel(AppLocalizations::of(this));
}

// Runs on every flow change. Only a real channel change rearranges the fields, relabels and moves
// focus; the segment look, the banner and the busy state are refreshed each time.
void ContactStep::render() {
  const RegistrationFlowState& s = flow_.state();
  if (s.primaryChannel != channel_) {
    channel_ = s.primaryChannel;
    placeFields();
    if (autoValidate_) validate();
    relabel(AppLocalizations::of(this));
    focusFirstField();
  }
  const bool phone = channel_ == PrimaryChannel::phone;
  phoneChannel_->setChecked(phone);
  emailChannel_->setChecked(!phone);
  setVariant(phoneChannel_, phone ? Variant::segmentSelected : Variant::segment);
  setVariant(emailChannel_, phone ? Variant::segment : Variant::segmentSelected);
  const auto& c = colors(this);
  phoneChannel_->setIcon(AppIcons::icon(QStringLiteral("phone_android"), phone ? c.onPrimary : c.onSurfaceVariant, 18));
  emailChannel_->setIcon(AppIcons::icon(QStringLiteral("email"), phone ? c.onSurfaceVariant : c.onPrimary, 18));
  // The banner shows only when the flow has an error message, though its text may come from the
  // error code through localizedError().
  banner_->setVisible(s.errorMessage.has_value());
  bannerText_->setText(localizedError(s, AppLocalizations::of(this)));
  send_->setBusy(s.isLoading);
}

void ContactStep::relabel(const AppLocalizations& l) {
  const bool phone = channel_ == PrimaryChannel::phone;
  title_->setText(l.text("How should we reach you?", "Tunaweza kukufikiaje?"));
  subtitle_->setText(l.text("Pick how you'd like to receive your 6-digit verification code.",
                            "Chagua jinsi unavyotaka kupokea msimbo wa tarakimu 6."));
  phoneChannel_->setText(l.text("Phone", "Simu"));
  emailChannel_->setText(l.text("Email", "Barua pepe"));
  phoneChannel_->setAccessibleName(phoneChannel_->text());
  emailChannel_->setAccessibleName(emailChannel_->text());
  phone_->setAccessibleName(phone_->placeholderText());
  emailField_->setHint(l.text("asha@example.co.tz", "juma@mfano.co.tz"));
  secondaryToggle_->setText(phone ? l.text("Add email (optional)", "Ongeza barua pepe (si lazima)")
                                  : l.text("Add phone (optional)", "Ongeza namba ya simu (si lazima)"));
  secondaryToggle_->setAccessibleName(secondaryToggle_->text());
  // The arrow points up while the optional field is open and down while it is closed.
  secondaryToggle_->setIcon(AppIcons::icon(secondaryOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                           colors(this).primary, 18));
  send_->setLabel(l.text("Send verification code", "Tuma msimbo wa uthibitisho"));
  send_->setAccessibleName(l.text("Send verification code", "Tuma msimbo wa uthibitisho"));
  note_->setText(phone ? l.text("Standard SMS rates may apply. We never share your number.",
                                "Gharama za kawaida za SMS zinaweza kutumika. Hatutoi kamwe namba yako.")
                       : l.text("We'll send a verification code to your inbox. We never share your address.",
                                "Tutatuma msimbo wa uthibitisho kwenye barua pepe yako. Hatushiriki kamwe anwani yako."));
  // The banner text is rebuilt so a shown error follows the new language.
  bannerText_->setText(localizedError(flow_.state(), l));
  if (autoValidate_) validate();
}

// Returns true only when every field on screen passes, and sets or clears each field's error line.
// With phone as the channel and the email open but blank, both pass; with email as the channel, a
// blank email fails.
bool ContactStep::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  const bool phonePrimary = channel_ == PrimaryChannel::phone;
  // Only the fields on screen take part; the optional one passes when blank.
  QString phoneError;
  if (phonePrimary || secondaryOpen_) {
    const QString text = phone_->text();
    // The phone is checked when it is primary, or when it is the open optional field and not
    // blank; TanzaniaPhone::validate yields an error text or nothing.
    if (phonePrimary || !text.trimmed().isEmpty()) phoneError = TanzaniaPhone::validate(text).value_or(QString());
  }
  QString emailError;
  if (!phonePrimary || secondaryOpen_) {
    const QString text = email_->text().trimmed();
    const bool blankAllowed = phonePrimary;
    // The email fails when blank only as the primary field, and fails in either role when filled
    // but not matching emailRe().
    if ((text.isEmpty() && !blankAllowed) || (!text.isEmpty() && !emailRe().match(text).hasMatch()))
      emailError = l.text("Enter a valid email address", "Ingiza barua pepe sahihi");
  }
  phoneField_->setError(phoneError);
  emailField_->setError(emailError);
  return phoneError.isEmpty() && emailError.isEmpty();
}

void ContactStep::send() {
  // Presses during a running request are ignored, so at most one code request is in flight from
  // this step.
  if (flow_.state().isLoading) return;
  // From here on edits, toggles, channel switches and language changes revalidate.
  autoValidate_ = true;
  if (!validate()) return;
  // A field hidden (the optional one closed, or left behind by a channel switch) was not checked
  // and is not sent.
  const bool phonePrimary = channel_ == PrimaryChannel::phone;
  flow_.setPhone(phonePrimary || secondaryOpen_ ? phone_->text() : QString());
  flow_.setEmail(!phonePrimary || secondaryOpen_ ? email_->text() : QString());
  // requestCode runs detached; the QPointer lets it tell afterwards whether the step was destroyed
  // while it waited.
  detach(requestCode(QPointer(this)), QStringLiteral("request sign-up code"));
}

// Awaits the flow's code request and calls advance_ only if the step still exists and the request
// reports success; on failure the user stays on this step.
QCoro::Task<> ContactStep::requestCode(QPointer<ContactStep> self) {
  auto requesting = self->flow_.requestOtp();
  const bool sent = co_await std::move(requesting);
  if (!self || !sent) co_return;
  if (self->advance_) self->advance_();
}
