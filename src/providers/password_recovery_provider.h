#pragma once

// Password recovery for a signed-out user: ask the server for a reset code for an identifier,
// then set a new password with that code. The recovery screen drives it and shows its state.
//
//   auto& recovery = container.read(passwordRecoveryProvider);
//   if (co_await recovery.requestCode(identifier)) showCodeStep(recovery.state().sentTo);
//   else showAppToast(this, *recovery.state().errorMessage, true);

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
  // The user text of the last failure; cleared by the next call.
  std::optional<QString> errorMessage{};
};

class PasswordRecoveryNotifier : public StateNotifier<PasswordRecoveryState> {
  Q_OBJECT
 public:
  explicit PasswordRecoveryNotifier(AuthService& service, QObject* parent = nullptr);

  // Sends a reset code to `identifier` (telephone number, e-mail address or Staff ID). Answers
  // whether it went; a call while another runs answers false and changes nothing.
  QCoro::Task<bool> requestCode(QString identifier);
  // Sets the new password for the identifier the code went to.
  QCoro::Task<bool> resetPassword(QString otp, QString newPassword, QString confirmPassword);

 private:
  AuthService& service_;
};

inline const Provider<PasswordRecoveryNotifier> passwordRecoveryProvider{
    "passwordRecoveryProvider",
    [](ProviderContainer& c) { return std::make_shared<PasswordRecoveryNotifier>(c.read(authServiceProvider)); }};
