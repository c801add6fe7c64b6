#include "services/shell_services.h"

namespace {

QCoro::Task<StoredSession> signedOut() { co_return StoredSession{}; }
QCoro::Task<bool> notRequired() { co_return false; }
QCoro::Task<RestoredSession> nothingRestored() { co_return RestoredSession{}; }
QCoro::Task<SignInOutcome> unavailableSignIn(QString, QString) {
  co_return SignInOutcome{.succeeded = false, .errorMessage = QStringLiteral("Login failed. Please try again.")};
}
QCoro::Task<void> unavailableForgot(QString) {
  throw RecoveryError("Failed to send reset code");
  co_return;
}
QCoro::Task<void> unavailableReset(QString, QString, QString, QString) {
  throw RecoveryError("Failed to reset password");
  co_return;
}

}  // namespace

std::shared_ptr<ShellServices> makeApplicationShellServices(ProviderContainer&) {
  auto services = std::make_shared<ShellServices>();
  services->readStoredSession = signedOut;
  services->checkReleasePolicy = notRequired;
  services->restoreSession = nothingRestored;
  services->prepareSync = [] {};
  services->forceSync = [] {};
  services->signIn = unavailableSignIn;
  services->forgotPassword = unavailableForgot;
  services->resetPassword = unavailableReset;
  return services;
}
