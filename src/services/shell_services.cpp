/*
 * Wires the start-up and password-recovery operations that the shell calls to the application's
 * providers. Each ShellServices member is a lambda that holds a raw pointer to the container and
 * reads its provider at each call, so the container must outlive the returned object. The
 * coroutines below fit each operation to the shape the shell expects: store reads, the release
 * check, session restore and recovery calls. Any recovery failure becomes a RecoveryError carrying
 * the user text.
 */
#include "services/shell_services.h"

#include "services/sync_engine.h"

#include <exception>

#include "providers/app_update_provider.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/secure_storage_service.h"
#include "utils/api_error.h"
#include "utils/sync_log.h"
#include "platform/detach.h"

namespace {

// `store` is taken by value, so the coroutine keeps its own copy across the awaits.
QCoro::Task<StoredSession> readStore(SecureStorageService store) {
  StoredSession session;
  session.isAuthenticated = co_await store.isAuthenticated();
  // Without a stored session the role and the password-change flag are not read and keep their
  // default values.
  if (!session.isAuthenticated) co_return session;
  session.role = co_await store.getUserRole();
  session.mustChangePassword = co_await store.getMustChangePassword();
  co_return session;
}

// The release-policy notifier is not part of the application yet: no policy blocks.
// Joins a check in flight; a failed check answers from the cached policy, so this never fails.
QCoro::Task<bool> checkWith(AppUpdateNotifier* updates) {
  try {
    auto checking = updates->check();
    co_await std::move(checking);
  } catch (const std::exception& e) {
    syncLog(QStringLiteral("Release check failed"), QString::fromUtf8(e.what()));
  }
  // Read after the check, whether it finished or failed, so the answer is the policy as it stands
  // then.
  co_return updates->isRequired();
}

// The session state takes the stored session, so every screen sees who is signed in.
QCoro::Task<RestoredSession> restoreThroughSession(AuthNotifier* auth) {
  auto restoring = auth->checkAuthStatus();
  co_await std::move(restoring);
  // checkAuthStatus updates the notifier's state; it is read only after the await so the answer is
  // the restored session.
  const AuthState& state = auth->state();
  co_return RestoredSession{state.isAuthenticated, state.isAgent()};
}

QCoro::Task<void> forgotWithService(AuthService* service, QString identifier) {
  std::optional<QString> failure;
  try {
    co_await service->forgotPassword(std::move(identifier));
  } catch (...) {
    // A failure of any type, including one not derived from std::exception, takes
    // ApiError::message's text, with "Failed to send reset code" as its fallback.
    failure = ApiError::message(std::current_exception(), QStringLiteral("Failed to send reset code"));
  }
  // The RecoveryError is thrown only after the handler has ended, so callers see only
  // RecoveryError.
  if (failure) throw RecoveryError(failure->toStdString());
}

QCoro::Task<void> resetWithService(AuthService* service, QString identifier, QString otp, QString newPassword,
                                   QString confirmPassword) {
  std::optional<QString> failure;
  try {
    co_await service->resetPassword(std::move(identifier), std::move(otp), std::move(newPassword),
                                    std::move(confirmPassword));
  } catch (...) {
    failure = ApiError::message(std::current_exception(), QStringLiteral("Failed to reset password"));
  }
  if (failure) throw RecoveryError(failure->toStdString());
}

}  // namespace

std::shared_ptr<ShellServices> makeApplicationShellServices(ProviderContainer& container) {
  auto services = std::make_shared<ShellServices>();
  ProviderContainer* c = &container;
  // The storage service is copied into the lambda once, when the services are wired; the other
  // members read their providers at each call.
  services->readStoredSession = [store = container.read(secureStorageProvider)] { return readStore(store); };
  services->checkReleasePolicy = [c] { return checkWith(&c->read(appUpdateProvider)); };
  services->restoreSession = [c] { return restoreThroughSession(&c->read(authProvider)); };
  // Creating the engine makes it listen to enqueues; forced passes run detached and report
  // anything that escapes them.
  services->prepareSync = [c] { c->read(syncEngineProvider); };
  services->forceSync = [c] { detach(c->read(syncEngineProvider).flush(true), QStringLiteral("forced sync")); };
  // The auth service is read at each call, so recovery uses whatever service the container holds
  // at that moment.
  services->forgotPassword = [c](QString identifier) {
    return forgotWithService(&c->read(authServiceProvider), std::move(identifier));
  };
  services->resetPassword = [c](QString identifier, QString otp, QString newPassword, QString confirmPassword) {
    return resetWithService(&c->read(authServiceProvider), std::move(identifier), std::move(otp),
                            std::move(newPassword), std::move(confirmPassword));
  };
  return services;
}
