#pragma once

// The session as the screens see it: who is signed in, for which business and branch, and what
// the user may do. AuthNotifier replaces the whole AuthState on every change.
//
//   AuthNotifier& auth = container.read(authProvider);
//   runAction<AuthNotifier::SignInResult>(page, busy, [&auth, id, pw] { return auth.signIn(id, pw); }, ...);
//   watchNotifier(&auth, this, [this, &auth] { render(auth.state()); });
//   if (auth.state().hasPermission("sales:view")) ...
//
// The local tables belong to one business at a time (LocalDataOwner): another user of the same
// business keeps them and their queue; signing in to another business wipes them before the
// session is used (asking first when they hold unsent writes); sign-out wipes them and always
// ends the session.
//
// What a person starts (sign-in, sign-out, a branch switch) fails towards its caller with the
// failure's user text (ApiError::message); the state's errorMessage is for what runs on its own:
// the session restore at start and the claim after a registration.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/auth_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "router/routes.h"
#include "sync/sync_engine.h"
#include "repositories/local_data_owner.h"
#include "services/auth_service.h"
#include "platform/secure_storage_service.h"

struct AuthState {
  bool isAuthenticated = false;
  bool isLoading = false;
  bool mustChangePassword = false;
  std::optional<QString> errorMessage;
  std::optional<User> user;
  std::optional<Tenant> tenant;
  std::optional<Branch> activeBranch;
  QList<Branch> branches;

  bool hasPermission(const QString& key) const { return user && user->hasPermission(key); }
  bool isOwner() const { return user && user->isOwner(); }
  bool isAgent() const { return user && user->isAgent(); }
  QString homeRoute() const { return isAgent() ? Routes::agent() : Routes::home(); }

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<bool> isAuthenticated{};
    std::optional<bool> isLoading{};
    std::optional<bool> mustChangePassword{};
    std::optional<QString> errorMessage{};
    std::optional<User> user{};
    std::optional<Tenant> tenant{};
    std::optional<Branch> activeBranch{};
    std::optional<QList<Branch>> branches{};
  };
  AuthState copyWith(Changes changes) const;
};

class AuthNotifier : public StateNotifier<AuthState> {
  Q_OBJECT
 public:
  // The texts of the session (English only).
  static QString refusedBranchSwitchText() { return QStringLiteral("Only the business owner can switch branches."); }
  static QString unresolvedChangesText() {
    return QStringLiteral("Resolve or sync all local changes before switching branches.");
  }
  static QString endedSessionText() {
    return QStringLiteral("The session changed before the branch switch was answered.");
  }

  AuthNotifier(AuthService& service, ProviderContainer& container, SecureStorageService storage,
               QObject* parent = nullptr);

  // What a sign-in that did not fail came to.
  struct SignInResult {
    enum class Outcome { signedIn, needsConfirmation };
    Outcome outcome = Outcome::signedIn;
    // needsConfirmation: the queued writes of another business, never sent, that signing in
    // would delete.
    int unsentChanges = 0;
  };
  // Signs in; a refused or failed sign-in throws (the service's failure), signed out. Another
  // user of the business that wrote the local data keeps it and its queue. Another business's
  // data is wiped first; when it holds unsent writes, the answer is needsConfirmation with their
  // count, the new session is dropped from the store and nothing local changes. Calling again
  // with `deleteUnsentChanges` wipes them and signs in.
  QCoro::Task<SignInResult> signIn(QString identifier, QString password, bool deleteUnsentChanges = false);
  // signIn without deleting anything, for callers that only need the outcome: true when signed
  // in, false when refused, failed or asked.
  QCoro::Task<bool> login(QString identifier, QString password);
  // Restores the session from the secure store, without the network.
  QCoro::Task<> checkAuthStatus();
  // Starts the session of a registration's answer: stores it, then signs in. A failure to store
  // throws and signs nobody in.
  QCoro::Task<> commitLogin(LoginResponse response);
  // Wipes local data, preferences (the theme mode stays) and the secure store. Always ends the
  // session, even when a step fails; then it throws "Logout failed: " and the first failure's text.
  QCoro::Task<> logout();
  // Owners only: refused (throws the refusal's text) for anyone else and while queued writes
  // still need the server. Ends after the forced sync pass that fills the wiped tables with the
  // new branch's data; the branch already active ends at once. A failure throws its own text.
  // Writes confirmed while the answer was out are sent under the old branch first; when they
  // cannot be, the switch is refused and nothing changes. An answer that comes after the
  // session ended (a sign-out, another sign-in) stores nothing and wipes nothing.
  QCoro::Task<> switchBranch(QString branchId);
  // The session stored now: taken before a server call whose answer one of the calls below
  // stores, which then store nothing once that session has ended.
  SessionTicket session() const { return storage_.session(); }
  QCoro::Task<> applyTenant(SessionTicket asked, Tenant tenant);
  QCoro::Task<> refreshUserProfile();
  QCoro::Task<> updateBranches(SessionTicket asked, QList<Branch> branches);
  QCoro::Task<> setMustChangePasswordFalse(SessionTicket asked);
  void clearError();

 private:
  void apply(AuthState::Changes changes) { setState(state().copyWith(std::move(changes))); }
  void applyLoginResponse(const LoginResponse& response);
  LocalDataOwner dataOwner();
  // Makes the local tables this account's before the new session is used; on failure the
  // stored session is dropped so that nothing runs under it.
  QCoro::Task<> claimLocalData(DataOwnerIds ids);
  // The queued writes not yet completed when the local data belongs to a business other than
  // `tenantId` (or to nobody known); 0 when it is this business's or is to be wiped anyway.
  QCoro::Task<int> unsentChangesOfAnotherBusiness(QString tenantId);
  QCoro::Task<> claimAfterRegistration(LoginResponse response);
  // Replaces the local tables with the new branch's (empty, owned by `owner`) unless queued
  // writes remain after one forced pass; throws the refusal's text then.
  QCoro::Task<> replaceLocalDataForBranch(SessionTicket asked, DataOwnerIds owner, QString branchId);
  // After a branch switch's store write failed behind its wipe: the tables go back on the branch
  // the store holds (LocalDataOwner::settleOnStoredBranch), and so does the state.
  QCoro::Task<> settleAfterFailedStore(DataOwnerIds owner);

  AuthService& service_;
  ProviderContainer& container_;
  SecureStorageService storage_;
};

inline const Provider<AuthNotifier> authProvider{"authProvider", [](ProviderContainer& c) {
                                                   return std::make_shared<AuthNotifier>(c.read(authServiceProvider), c,
                                                                                         c.read(secureStorageProvider));
                                                 }};
