#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/provider_container.h"
#include "router/app_routes.h"

// The session restored from the store at start.
struct RestoredSession {
  bool isAuthenticated = false;
  bool isAgent = false;
};

// A failure of a password-recovery call; `what()` is the text for the user.
class RecoveryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The session, release-policy and sync operations that start-up and the signed-out screens
// call. The application wires them to the secure store, the session, the release policy and
// the sync engine; tests supply their own.
struct ShellServices {
  // The stored session as the redirect sees it (the secure store only).
  StoredSessionReader readStoredSession;
  // Runs the release-policy check (shared with a check in flight) and answers whether the
  // policy now requires an update. Never fails.
  std::function<QCoro::Task<bool>()> checkReleasePolicy;
  // Restores the session state from the store without a server call.
  std::function<QCoro::Task<RestoredSession>()> restoreSession;
  // Creates the sync engine (at start) and starts a forced pass (not awaited).
  std::function<void()> prepareSync;
  std::function<void()> forceSync;
  // Password recovery; failures throw RecoveryError with the user text.
  std::function<QCoro::Task<void>(QString identifier)> forgotPassword;
  std::function<QCoro::Task<void>(QString identifier, QString otp, QString newPassword, QString confirmPassword)>
      resetPassword;
};

// The application's wiring.
std::shared_ptr<ShellServices> makeApplicationShellServices(ProviderContainer& container);

inline const Provider<ShellServices> shellServicesProvider{
    "shellServicesProvider", [](ProviderContainer& c) { return makeApplicationShellServices(c); }};
