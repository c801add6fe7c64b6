#pragma once

// Password recovery for a signed-out user: ask the server for a reset code for an identifier,
// then set a new password with that code. The recovery screen drives it and shows its state.
//
//   co_await recovery.requestCode(identifier);  // throws the failure
//   showCodeStep(*recovery.state().sentTo);

#include <QCoroTask>
#include <QString>

#include <optional>

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "services/auth_service.h"

struct PasswordRecoveryState {
  bool isBusy = false;
  // The identifier the last code went to; none until a code was sent.
  std::optional<QString> sentTo{};
};

class PasswordRecoveryNotifier : public StateNotifier<PasswordRecoveryState> {
  Q_OBJECT
 public:
  explicit PasswordRecoveryNotifier(AuthService& service, QObject* parent = nullptr);

  // Sends a reset code to `identifier` (telephone number, e-mail address or Staff ID) and keeps
  // it as `sentTo`; throws the failure. A call while another runs does nothing.
  QCoro::Task<> requestCode(QString identifier);
  // Sets the new password for the identifier the code went to; throws the failure, and
  // "Failed to reset password" when no code was sent. A call while another runs does nothing.
  QCoro::Task<> resetPassword(QString otp, QString newPassword, QString confirmPassword);

 private:
  AuthService& service_;
};

inline const Provider<PasswordRecoveryNotifier> passwordRecoveryProvider{
    "passwordRecoveryProvider",
    [](ProviderContainer& c) { return std::make_shared<PasswordRecoveryNotifier>(c.read(authServiceProvider)); }};
