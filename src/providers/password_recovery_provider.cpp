#include "providers/password_recovery_provider.h"

#include <QPointer>

#include <exception>

#include "utils/api_error.h"

PasswordRecoveryNotifier::PasswordRecoveryNotifier(AuthService& service, QObject* parent)
    : StateNotifier(PasswordRecoveryState{}, parent), service_(service) {}

QCoro::Task<bool> PasswordRecoveryNotifier::requestCode(QString identifier) {
  if (state().isBusy) co_return false;
  QPointer self(this);
  setState({.isBusy = true, .sentTo = state().sentTo});
  std::optional<QString> failure;
  try {
    auto sending = service_.forgotPassword(identifier);
    co_await std::move(sending);
  } catch (...) {
    failure = ApiError::message(std::current_exception(), QStringLiteral("Failed to send reset code"));
  }
  if (!self) co_return false;
  if (failure) {
    setState({.sentTo = state().sentTo, .errorMessage = failure});
    co_return false;
  }
  setState({.sentTo = std::move(identifier)});
  co_return true;
}

QCoro::Task<bool> PasswordRecoveryNotifier::resetPassword(QString otp, QString newPassword, QString confirmPassword) {
  if (state().isBusy || !state().sentTo) co_return false;
  QPointer self(this);
  const QString identifier = *state().sentTo;
  setState({.isBusy = true, .sentTo = identifier});
  std::optional<QString> failure;
  try {
    auto resetting =
        service_.resetPassword(identifier, std::move(otp), std::move(newPassword), std::move(confirmPassword));
    co_await std::move(resetting);
  } catch (...) {
    failure = ApiError::message(std::current_exception(), QStringLiteral("Failed to reset password"));
  }
  if (!self) co_return false;
  setState({.sentTo = identifier, .errorMessage = failure});
  co_return !failure;
}
