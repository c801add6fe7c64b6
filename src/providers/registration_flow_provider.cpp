/*
 * Holds the sign-up wizard's state: the order of its steps, copies of the collected data and of
 * the flow state with some fields changed, and the notifier's setters and three coroutines. The
 * setters go through applyData or apply, which build a new state with copyWith and hand it to
 * setState, clearing the error as they go. requestOtp and verifyOtp choose the phone or e-mail
 * service call by primaryChannel and keep the cooldown or the token. submit builds a
 * RegistrationRequest, sends it through sendWithRetryKey keyed by a digest of its body, then
 * commits the login through authProvider. Each coroutine holds a QPointer to the notifier and
 * changes no state once the notifier is gone; failures become error fields through setError.
 */
#include "providers/registration_flow_provider.h"

#include "platform/owned.h"

#include <QCryptographicHash>
#include <QPointer>

#include <exception>
#include <functional>

#include "providers/auth_provider.h"
#include "services/registration_refusal.h"
#include "services/service_error.h"
#include "utils/api_error.h"
#include "utils/otp_exception.h"
#include "utils/tanzania_phone.h"

// The order is contact, otp, business, owner; owner is the last step, so it has no next one. The
// return after the switch covers a value outside the enum.
std::optional<FlowStep> FlowStepX::next(FlowStep step) {
  switch (step) {
    case FlowStep::contact: return FlowStep::otp;
    case FlowStep::otp: return FlowStep::business;
    case FlowStep::business: return FlowStep::owner;
    case FlowStep::owner: return std::nullopt;
  }
  return std::nullopt;
}

// The mirror of next: contact is the first step and has no previous one.
std::optional<FlowStep> FlowStepX::previous(FlowStep step) {
  switch (step) {
    case FlowStep::contact: return std::nullopt;
    case FlowStep::otp: return FlowStep::contact;
    case FlowStep::business: return FlowStep::otp;
    case FlowStep::owner: return FlowStep::business;
  }
  return std::nullopt;
}

RegistrationData RegistrationData::copyWith(const Changes& c) const {
  RegistrationData next;
  next.phoneE164 = c.clearPhone ? std::nullopt : c.phoneE164.applyTo(phoneE164);
  next.email = c.clearEmail ? std::nullopt : c.email.applyTo(email);
  next.verificationToken = c.verificationToken.applyTo(verificationToken);
  next.businessName = c.businessName.applyTo(businessName);
  next.businessType = c.businessType.applyTo(businessType);
  next.businessTypeOther = c.businessTypeOther.applyTo(businessTypeOther);
  next.region = c.region.applyTo(region);
  next.ownerName = c.ownerName.applyTo(ownerName);
  next.password = c.password.applyTo(password);
  next.confirmPassword = c.confirmPassword.applyTo(confirmPassword);
  next.referralSource = c.referralSource.applyTo(referralSource);
  next.referralSourceOther = c.referralSourceOther.applyTo(referralSourceOther);
  return next;
}

// Starts from a copy, so every field whose change is absent is kept. clearError is applied last
// and wins over error fields given in the same change: {.errorMessage = "x", .clearError = true}
// leaves no message. An error field cannot be cleared on its own here, because an absent optional
// means keep.
RegistrationFlowState RegistrationFlowState::copyWith(const Changes& c) const {
  RegistrationFlowState next = *this;
  if (c.step) next.step = *c.step;
  if (c.data) next.data = *c.data;
  if (c.primaryChannel) next.primaryChannel = *c.primaryChannel;
  if (c.isLoading) next.isLoading = *c.isLoading;
  if (c.errorMessage) next.errorMessage = c.errorMessage;
  if (c.errorCode) next.errorCode = c.errorCode;
  if (c.errorRetryAfter) next.errorRetryAfter = c.errorRetryAfter;
  if (c.resendCooldownSeconds) next.resendCooldownSeconds = *c.resendCooldownSeconds;
  if (c.clearError) {
    next.errorMessage.reset();
    next.errorCode.reset();
    next.errorRetryAfter.reset();
  }
  return next;
}

RegistrationFlowNotifier::RegistrationFlowNotifier(AuthService& service, ProviderContainer& container,
                                                   QObject* parent)
    : StateNotifier(RegistrationFlowState{}, parent), service_(service), container_(container) {}

// Each edit of the data also clears the error, so a message does not outlive the input it was
// about.
void RegistrationFlowNotifier::applyData(const RegistrationData::Changes& changes) {
  apply({.data = state().data.copyWith(changes), .clearError = true});
}

void RegistrationFlowNotifier::setPrimaryChannel(PrimaryChannel channel) {
  // Choosing the channel already in use returns early and keeps any error shown.
  if (channel == state().primaryChannel) return;
  apply({.primaryChannel = channel, .clearError = true});
}

// A number that does not normalize goes in through replaceWith(nullopt), so the stored number is
// cleared rather than the old one kept. Empty text skips normalization.
void RegistrationFlowNotifier::setPhone(const QString& text) {
  const QString trimmed = text.trimmed();
  const std::optional<QString> normalized =
      trimmed.isEmpty() ? std::nullopt : TanzaniaPhone::tryNormalize(trimmed);
  applyData({.phoneE164 = FieldChange<QString>::replaceWith(normalized)});
}

// Only emptiness is checked here, so any non-empty text is stored as the address.
void RegistrationFlowNotifier::setEmail(const QString& text) {
  const QString address = text.trimmed().toLower();
  applyData({.email = address.isEmpty() ? FieldChange<QString>::clear() : FieldChange<QString>(address)});
}

// The plain QString arguments become set changes through FieldChange's implicit constructor; the
// optional description goes through replaceWith, so a missing one clears an earlier one.
void RegistrationFlowNotifier::setBusiness(const QString& businessName, const QString& businessType,
                                           const std::optional<QString>& businessTypeOther, const QString& region) {
  applyData({.businessName = businessName,
             .businessType = businessType,
             .businessTypeOther = FieldChange<QString>::replaceWith(businessTypeOther),
             .region = region});
}

void RegistrationFlowNotifier::setOwner(const QString& ownerName, const QString& password,
                                        const QString& confirmPassword, const QString& referralSource,
                                        const std::optional<QString>& referralSourceOther) {
  applyData({.ownerName = ownerName,
             .password = password,
             .confirmPassword = confirmPassword,
             .referralSource = referralSource,
             .referralSourceOther = FieldChange<QString>::replaceWith(referralSourceOther)});
}

// Moving to a step checks none of the data; the caller decides when a step is complete.
void RegistrationFlowNotifier::goTo(FlowStep step) { apply({.step = step, .clearError = true}); }

void RegistrationFlowNotifier::clearError() {
  // The change is applied only when a message exists, so the state is left untouched when there is
  // nothing to clear.
  if (state().errorMessage) apply({.clearError = true});
}

std::optional<QString> RegistrationFlowNotifier::contact() const {
  // Reads only the field of the chosen channel; the other contact is ignored even when entered.
  return state().primaryChannel == PrimaryChannel::phone ? state().data.phoneE164 : state().data.email;
}

// The three error fields are reset first and then set to exactly the arguments, so a message given
// without a code leaves no earlier code behind. With endsCall false, isLoading stays as it is;
// requestOtp uses this when it fails before any call starts.
void RegistrationFlowNotifier::setError(QString message, std::optional<QString> code, std::optional<qint64> retryAfter,
                                        bool endsCall) {
  RegistrationFlowState next = state().copyWith({.clearError = true});
  if (endsCall) next.isLoading = false;
  next.errorMessage = std::move(message);
  next.errorCode = std::move(code);
  next.errorRetryAfter = retryAfter;
  setState(std::move(next));
}

QCoro::Task<bool> RegistrationFlowNotifier::requestOtp() {
  // The channel and the contact are read before any await, so the code goes to the contact as it
  // was when the button was pressed, even if the user edits it meanwhile.
  const PrimaryChannel channel = state().primaryChannel;
  const std::optional<QString> to = contact();
  // No contact means setPhone or setEmail stored none; the error carries a local code and no
  // server call is made.
  if (!to) {
    const bool phone = channel == PrimaryChannel::phone;
    setError(phone ? invalidPhoneText() : invalidEmailText(),
             QString::fromLatin1(phone ? "invalid_phone" : "invalid_email"), std::nullopt, false);
    co_return false;
  }
  // The QPointer becomes null if the notifier is destroyed during an await; every later change of
  // state checks it first.
  QPointer self(this);
  apply({.isLoading = true, .clearError = true});
  try {
    auto sending = channel == PrimaryChannel::phone ? service_.requestRegistrationOtp(*to)
                                                    : service_.requestRegistrationEmailOtp(*to);
    const OtpRequestResult sent = co_await std::move(sending).unguarded();  // unowned: hand-guarded, its caller gets false
    if (!self) co_return false;
    // The cooldown is the server's resendIn; the error was already cleared when loading began.
    apply({.isLoading = false, .resendCooldownSeconds = sent.resendIn});
    co_return true;
  } catch (const OtpException& e) {
    // An OtpException carries the server's code and retry-after, which go into errorCode and
    // errorRetryAfter; any other failure leaves only a message. setError's default endsCall clears
    // isLoading.
    if (self) setError(e.message(), e.code(), e.retryAfter());
  } catch (...) {
    if (self) setError(ApiError::message(std::current_exception()));
  }
  co_return false;
}

QCoro::Task<bool> RegistrationFlowNotifier::verifyOtp(QString code) {
  const PrimaryChannel channel = state().primaryChannel;
  const std::optional<QString> to = contact();
  // Without a contact it returns false silently and leaves the state as it was; unlike requestOtp
  // it sets no error.
  if (!to) co_return false;
  QPointer self(this);
  apply({.isLoading = true, .clearError = true});
  try {
    auto verifying = channel == PrimaryChannel::phone ? service_.verifyRegistrationOtp(*to, code)
                                                      : service_.verifyRegistrationEmailOtp(*to, code);
    const QString token = co_await std::move(verifying).unguarded();  // unowned: hand-guarded, its caller gets false
    if (!self) co_return false;
    // The token is kept in the data, where submit requires it before sending.
    apply({.data = state().data.copyWith({.verificationToken = token}), .isLoading = false});
    co_return true;
  } catch (const OtpException& e) {
    if (self) setError(e.message(), e.code(), e.retryAfter());
  } catch (...) {
    if (self) setError(ApiError::message(std::current_exception()));
  }
  co_return false;
}

QCoro::Task<bool> RegistrationFlowNotifier::submit() {
  // A copy, so edits made while the call runs do not change what is sent.
  const RegistrationData d = state().data;
  // businessTypeOther and referralSourceOther may be absent and go as empty strings; every other
  // field must be present. Only the message is set here: no call starts and isLoading is
  // untouched.
  if (!d.verificationToken || !d.businessName || !d.businessType || !d.region || !d.ownerName || !d.password ||
      !d.confirmPassword || !d.referralSource) {
    apply({.errorMessage = incompleteText()});
    co_return false;
  }
  // Either contact is enough; an absent one goes as an empty string.
  if (!d.phoneE164 && !d.email) {
    apply({.errorMessage = noContactText()});
    co_return false;
  }
  QPointer self(this);
  apply({.isLoading = true, .clearError = true});
  RegistrationRequest request;
  request.businessName = *d.businessName;
  request.businessType = *d.businessType;
  request.businessTypeOther = d.businessTypeOther.value_or(QString());
  request.confirmPassword = *d.confirmPassword;
  request.email = d.email.value_or(QString());
  request.ownerName = *d.ownerName;
  request.password = *d.password;
  request.phoneNumber = d.phoneE164.value_or(QString());
  request.referralSource = *d.referralSource;
  request.referralSourceOther = d.referralSourceOther.value_or(QString());
  request.region = *d.region;
  request.verificationToken = *d.verificationToken;
  // The same registration (same values, same verification) is one create on the server: the
  // fingerprint is a digest of its body, so the password is not kept twice.
  const QByteArray fingerprint =
      QCryptographicHash::hash(AuthService::registrationBody(request).toJson(), QCryptographicHash::Sha256);
  // The lambda holds a pointer to the service and its own copy of the request, so sendWithRetryKey
  // can send the same request with whatever key it passes in.
  AuthService* service = &service_;
  std::function<ServerCall<LoginResponse>(QString)> send = [service, request](QString key) {
    return service->registerBusiness(request, std::move(key));
  };
  std::exception_ptr failure;
  try {
    // The key is looked up by the fingerprint, so a registration with any field changed has a
    // different digest and gets a different key.
    auto registering = sendWithRetryKey<LoginResponse>(retryKeys_, fingerprint, std::move(send));
    const LoginResponse response = co_await std::move(registering).unguarded();  // unowned: hand-guarded, its caller gets false
    // A wizard closed meanwhile wants no session: nothing of the answer is kept.
    if (!self) co_return false;
    // The login is committed only while the wizard is alive; a failure of commitLogin falls into
    // the same catch and is reported like a failed registration.
    auto starting = container_.read(authProvider).commitLogin(response);
    co_await std::move(starting);
    if (!self) co_return false;
    // The passwords have done their work: the flow keeps them no longer than the step.
    apply({.data = state().data.copyWith({.password = FieldChange<QString>::clear(),
                                          .confirmPassword = FieldChange<QString>::clear()}),
           .isLoading = false});
    co_return true;
  } catch (...) {
    // The exception is kept and handled after the try, so the self check and the choice of message
    // happen in one place for every failure.
    failure = std::current_exception();
  }
  if (!self) co_return false;
  // answerLost_ is never reset here: once one registration of this wizard lost its answer, later
  // refusals are judged with that in mind until the provider is invalidated.
  if (failedWithoutAnswer(failure)) answerLost_ = true;
  // An earlier sign-up of this business may have created it: its owner signs in rather than
  // signing up again.
  if (mayAlreadyBeRegistered(failure, answerLost_))
    setError(maybeRegisteredText(), maybeRegisteredCode());
  else
    setError(ApiError::message(failure));
  co_return false;
}

std::optional<QString> RegistrationFlowNotifier::signInIdentifier() const {
  const RegistrationData& d = state().data;
  const bool phoneFirst = state().primaryChannel == PrimaryChannel::phone;
  const std::optional<QString>& first = phoneFirst ? d.phoneE164 : d.email;
  return first ? first : (phoneFirst ? d.email : d.phoneE164);
}
