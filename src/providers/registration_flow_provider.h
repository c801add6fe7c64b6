#pragma once

// What the sign-up wizard has collected, and its three server calls: send a one-time code to a
// telephone number or an e-mail address, check the code, and register the business, which signs
// the new owner in. The wizard's steps read the state and call the notifier; errors live only in
// the state (the notifier shows nothing itself) and its own texts are English.
//
//   RegistrationFlowNotifier& flow = container.read(registrationFlowProvider);
//   flow.setPhone(phoneField->text());
//   if (co_await flow.requestOtp()) flow.goTo(FlowStep::otp);
//   ...
//   container.invalidate(registrationFlowProvider);  // the wizard closed: start afresh next time

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "services/auth_service.h"
#include "services/retry_keys.h"

enum class FlowStep { contact, otp, business, owner };

struct FlowStepX {
  static int index0(FlowStep step) { return static_cast<int>(step); }
  static std::optional<FlowStep> next(FlowStep step);
  static std::optional<FlowStep> previous(FlowStep step);
};

enum class PrimaryChannel { phone, email };

// What a copy does with one optional field: keeps it (the default), sets it, or clears it.
template <class T>
class FieldChange {
 public:
  FieldChange() = default;
  FieldChange(T value) : kind_(Kind::set), value_(std::move(value)) {}  // NOLINT: reads as an assignment
  static FieldChange clear() {
    FieldChange c;
    c.kind_ = Kind::clear;
    return c;
  }
  // Sets the field to `value`, or clears it when there is none: the field becomes exactly `value`.
  static FieldChange replaceWith(std::optional<T> value) { return value ? FieldChange(std::move(*value)) : clear(); }

  std::optional<T> applyTo(const std::optional<T>& current) const {
    switch (kind_) {
      case Kind::keep: return current;
      case Kind::set: return value_;
      case Kind::clear: return std::nullopt;
    }
    return current;
  }

 private:
  enum class Kind { keep, set, clear };
  Kind kind_ = Kind::keep;
  std::optional<T> value_;
};

// What the user entered so far; every field is absent until entered.
struct RegistrationData {
  std::optional<QString> phoneE164;  // "+255" and nine digits
  std::optional<QString> email;      // trimmed, lower case
  std::optional<QString> verificationToken;
  std::optional<QString> businessName;
  std::optional<QString> businessType;
  std::optional<QString> businessTypeOther;
  std::optional<QString> region;
  std::optional<QString> ownerName;
  std::optional<QString> password;  // as typed
  std::optional<QString> confirmPassword;
  std::optional<QString> referralSource;
  std::optional<QString> referralSourceOther;

  bool operator==(const RegistrationData&) const = default;

  // Fields not named are kept; clearPhone and clearEmail remove the number or the address.
  struct Changes {
    FieldChange<QString> phoneE164{};
    FieldChange<QString> email{};
    FieldChange<QString> verificationToken{};
    FieldChange<QString> businessName{};
    FieldChange<QString> businessType{};
    FieldChange<QString> businessTypeOther{};
    FieldChange<QString> region{};
    FieldChange<QString> ownerName{};
    FieldChange<QString> password{};
    FieldChange<QString> confirmPassword{};
    FieldChange<QString> referralSource{};
    FieldChange<QString> referralSourceOther{};
    bool clearPhone = false;
    bool clearEmail = false;
  };
  RegistrationData copyWith(const Changes& changes) const;
};

struct RegistrationFlowState {
  FlowStep step = FlowStep::contact;
  RegistrationData data{};
  PrimaryChannel primaryChannel = PrimaryChannel::phone;
  bool isLoading = false;
  std::optional<QString> errorMessage{};  // present when there is an error
  std::optional<QString> errorCode{};     // the server's code of a one-time-code failure, or a local one
  std::optional<qint64> errorRetryAfter{};
  qint64 resendCooldownSeconds = 0;

  bool operator==(const RegistrationFlowState&) const = default;

  // Fields not given are kept; clearError removes the three error fields, whatever else is given.
  struct Changes {
    std::optional<FlowStep> step{};
    std::optional<RegistrationData> data{};
    std::optional<PrimaryChannel> primaryChannel{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> errorCode{};
    std::optional<qint64> errorRetryAfter{};
    std::optional<qint64> resendCooldownSeconds{};
    bool clearError = false;
  };
  RegistrationFlowState copyWith(const Changes& changes) const;
};

class RegistrationFlowNotifier : public StateNotifier<RegistrationFlowState> {
  Q_OBJECT
 public:
  static QString invalidPhoneText() { return QStringLiteral("Enter a valid Tanzanian mobile number"); }
  static QString invalidEmailText() { return QStringLiteral("Enter a valid email address"); }
  static QString incompleteText() { return QStringLiteral("Please complete all steps before submitting"); }
  static QString noContactText() { return QStringLiteral("Provide a phone number or email address"); }
  // A sign-up refused because its contact already has an account, or pressed again after its
  // answer was lost and refused for its spent verification: an earlier one may have created the
  // business.
  static QString maybeRegisteredCode() { return QStringLiteral("maybe_registered"); }
  static QString maybeRegisteredText() {
    return QStringLiteral("Your business may already be registered. Sign in with this number or e-mail.");
  }

  RegistrationFlowNotifier(AuthService& service, ProviderContainer& container, QObject* parent = nullptr);

  // Sets the channel the code goes to and clears the error; the current channel changes nothing.
  void setPrimaryChannel(PrimaryChannel channel);
  // Stores the number in its "+255" form; empty text or a number that is not a Tanzanian mobile
  // number leaves none. Clears the error.
  void setPhone(const QString& text);
  // Stores the address trimmed and in lower case; empty text leaves none. Clears the error.
  void setEmail(const QString& text);
  // Sends a code to the contact of the primary channel; true when sent.
  QCoro::Task<bool> requestOtp();
  // Checks the code for the contact of the primary channel; true when correct (the token is kept).
  QCoro::Task<bool> verifyOtp(QString code);
  // The four fields become exactly these (no description leaves none). Clears the error.
  void setBusiness(const QString& businessName, const QString& businessType,
                   const std::optional<QString>& businessTypeOther, const QString& region);
  // The five fields become exactly these (no description leaves none). Clears the error.
  void setOwner(const QString& ownerName, const QString& password, const QString& confirmPassword,
                const QString& referralSource, const std::optional<QString>& referralSourceOther);
  // Registers the business and signs the new owner in; true on success. The same registration
  // pressed again after a lost answer goes with the first one's idempotency key. Refused for a
  // contact that has an account, or for its verification after a lost answer, the error is
  // maybeRegisteredCode().
  QCoro::Task<bool> submit();
  // What the owner signs in with: the verified contact (the other one when it is absent).
  std::optional<QString> signInIdentifier() const;
  void goTo(FlowStep step);
  void clearError();

 private:
  void apply(const RegistrationFlowState::Changes& changes) { setState(state().copyWith(changes)); }
  void applyData(const RegistrationData::Changes& changes);
  // The contact of the primary channel, when entered.
  std::optional<QString> contact() const;
  // The three error fields become exactly these; `endsCall` also clears isLoading (a failed call).
  void setError(QString message, std::optional<QString> code = std::nullopt,
                std::optional<qint64> retryAfter = std::nullopt, bool endsCall = true);

  AuthService& service_;
  ProviderContainer& container_;
  // The key of a registration whose answer was lost, kept for the same registration pressed again.
  std::shared_ptr<RetryKeys> retryKeys_ = std::make_shared<RetryKeys>();
  // A registration of this wizard went out and got no answer: the server may hold the business.
  bool answerLost_ = false;
};

// Made when the wizard first reads it; the wizard drops it with invalidate when it closes, so the
// next wizard starts from the initial state.
inline const Provider<RegistrationFlowNotifier> registrationFlowProvider{
    "registrationFlowProvider", [](ProviderContainer& c) {
      return std::make_shared<RegistrationFlowNotifier>(c.read(authServiceProvider), c);
    }};
