/*
 * Runs the two recovery steps against AuthService. Each step returns at once while isBusy is set.
 * Each publishes a busy state, awaits the service, then publishes a non-busy state whether or not
 * the call failed. Any failure is rethrown to the caller.
 */
#include "providers/password_recovery_provider.h"

#include "platform/owned.h"

#include <QPointer>

#include <exception>
#include <stdexcept>

PasswordRecoveryNotifier::PasswordRecoveryNotifier(AuthService& service, QObject* parent)
    : StateNotifier(PasswordRecoveryState{}, parent), service_(service) {}

QCoro::Task<> PasswordRecoveryNotifier::requestCode(QString identifier) {
  if (state().isBusy) co_return;
  QPointer self(this);
  // sentTo is carried through the busy state, so the code step keeps its identifier while a new
  // code is requested.
  setState({.isBusy = true, .sentTo = state().sentTo});
  std::exception_ptr failure;
  try {
    auto sending = service_.forgotPassword(identifier);
    co_await owned(this, std::move(sending));
  } catch (...) {
    failure = std::current_exception();
  }
  // On failure the previous sentTo stays; on success the new identifier replaces it. If the
  // notifier was destroyed meanwhile, nothing is published, but a failure is still rethrown.
  if (self) setState({.sentTo = failure ? state().sentTo : std::optional<QString>(std::move(identifier))});
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> PasswordRecoveryNotifier::resetPassword(QString otp, QString newPassword, QString confirmPassword) {
  if (state().isBusy) co_return;
  if (!state().sentTo) throw std::runtime_error("Failed to reset password");
  QPointer self(this);
  // Copied before the await, so the reset and the states it publishes use the identifier in force
  // when the call began.
  const QString identifier = *state().sentTo;
  setState({.isBusy = true, .sentTo = identifier});
  std::exception_ptr failure;
  try {
    auto resetting =
        service_.resetPassword(identifier, std::move(otp), std::move(newPassword), std::move(confirmPassword));
    co_await owned(this, std::move(resetting));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) setState({.sentTo = identifier});
  if (failure) std::rethrow_exception(failure);
}
