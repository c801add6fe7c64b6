#include "providers/auth_provider.h"

#include "platform/detach.h"
#include "platform/owned.h"

#include <QPointer>
#include <QSettings>
#include <QVariant>

#include <exception>
#include <stdexcept>
#include <utility>

#include "config/crash_reporting_config.h"
#include "repositories/database_providers.h"
#include "utils/api_error.h"
#include "utils/superseded.h"

namespace {

const QString kThemeModeKey = QStringLiteral("app_theme_mode");
// Set when a sign-out could not wipe the local tables; the next sign-in wipes them first.
const QString kWipePendingKey = QStringLiteral("local_data_wipe_pending");

bool wipePending() { return QSettings().value(kWipePendingKey).toBool(); }
void setWipePending(bool pending) {
  QSettings settings;
  if (pending)
    settings.setValue(kWipePendingKey, true);
  else
    settings.remove(kWipePendingKey);
  settings.sync();
}

// Every preference goes except the theme mode, which outlives the session.
void clearPreferencesKeepingThemeMode() {
  QSettings settings;
  const QVariant themeMode = settings.value(kThemeModeKey);
  settings.clear();
  if (themeMode.isValid()) settings.setValue(kThemeModeKey, themeMode);
  settings.sync();
}

}  // namespace

AuthState AuthState::copyWith(Changes changes) const {
  AuthState next = *this;
  if (changes.isAuthenticated) next.isAuthenticated = *changes.isAuthenticated;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  if (changes.mustChangePassword) next.mustChangePassword = *changes.mustChangePassword;
  next.errorMessage = std::move(changes.errorMessage);
  if (changes.user) next.user = std::move(changes.user);
  if (changes.tenant) next.tenant = std::move(changes.tenant);
  if (changes.activeBranch) next.activeBranch = std::move(changes.activeBranch);
  if (changes.branches) next.branches = std::move(*changes.branches);
  return next;
}

AuthNotifier::AuthNotifier(AuthService& service, ProviderContainer& container, SecureStorageService storage,
                           QObject* parent)
    : StateNotifier<AuthState>(AuthState{}, parent),
      service_(service),
      container_(container),
      storage_(std::move(storage)) {}

LocalDataOwner AuthNotifier::dataOwner() { return LocalDataOwner(container_.read(appDatabaseProvider)); }

void AuthNotifier::applyLoginResponse(const LoginResponse& response) {
  apply({.isAuthenticated = true,
         .isLoading = false,
         .mustChangePassword = response.mustChangePassword,
         .user = response.user,
         .tenant = response.tenant,
         .activeBranch = response.activeBranch,
         .branches = response.branches});
}

QCoro::Task<> AuthNotifier::claimLocalData(DataOwnerIds ids) {
  std::exception_ptr error;
  try {
    if (wipePending()) {
      auto wiping = container_.read(appDatabaseProvider).wipeAllLocalData();
      co_await owned(this, std::move(wiping));
      setWipePending(false);
    }
    LocalDataOwner owner = dataOwner();
    auto claim = owner.claim(std::move(ids), LocalDataOwner::WipeUnknown::yes);
    co_await std::move(claim);
    co_return;
  } catch (...) {
    error = std::current_exception();
  }
  // Another account's data may still be there: the new session must not be used with it.
  try {
    auto drop = service_.logout();
    co_await owned(this, std::move(drop));
  } catch (...) {
  }
  std::rethrow_exception(error);
}

QCoro::Task<int> AuthNotifier::unsentChangesOfAnotherBusiness(QString tenantId) {
  // A sign-out that could not wipe: its rows go whatever the next account is.
  if (wipePending()) co_return 0;
  LocalDataOwner owner = dataOwner();
  auto readOwner = owner.owner();
  const std::optional<DataOwnerIds> current = co_await owned(this, std::move(readOwner));
  if (current && current->tenantId == tenantId) co_return 0;
  auto count = container_.read(syncDaoProvider).unresolvedCountForBranchSwitch();
  co_return co_await std::move(count);
}

QCoro::Task<bool> AuthNotifier::login(QString identifier, QString password) {
  try {
    auto attempt = signIn(std::move(identifier), std::move(password));
    const SignInResult result = co_await std::move(attempt);
    co_return result.outcome == SignInResult::Outcome::signedIn;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<AuthNotifier::SignInResult> AuthNotifier::signIn(QString identifier, QString password,
                                                             bool deleteUnsentChanges) {
  apply({.isLoading = true});
  try {
    auto serverSignIn = service_.login(std::move(identifier), std::move(password));
    const LoginResponse response = co_await owned(this, std::move(serverSignIn));
    if (!deleteUnsentChanges) {
      auto count = unsentChangesOfAnotherBusiness(response.tenant.id);
      const int unsent = co_await owned(this, std::move(count));
      if (unsent > 0) {
        // Nothing may run under the new session until the person has decided.
        auto drop = service_.logout();
        co_await owned(this, std::move(drop));
        apply({.isAuthenticated = false, .isLoading = false});
        co_return SignInResult{SignInResult::Outcome::needsConfirmation, unsent};
      }
    }
    auto claim = claimLocalData(DataOwnerIds{response.tenant.id, response.user.id});
    co_await owned(this, std::move(claim));
    applyLoginResponse(response);
    CrashReportingConfig::setUser(response.user, response.tenant);
    // A new device has nothing local yet: fill it now, without holding up the navigation.
    container_.read(syncEngineProvider).startForcedPass();
    co_return SignInResult{SignInResult::Outcome::signedIn};
  } catch (const SessionEnded&) {
    // Answered after a sign-out or another sign-in: the state is theirs now.
    throw;
  } catch (...) {
    apply({.isAuthenticated = false, .isLoading = false});
    throw;
  }
}

QCoro::Task<> AuthNotifier::checkAuthStatus() {
  // The session whose branch the tables are settled on: a sign-in meanwhile settles its own.
  const SessionTicket asked = storage_.session();
  apply({.isLoading = true});
  try {
    auto checking = service_.isAuthenticated();
    if (co_await owned(this, std::move(checking))) {
      auto readUser = service_.getCurrentUser();
      const std::optional<User> user = co_await owned(this, std::move(readUser));
      auto readTenant = service_.getCurrentTenant();
      const std::optional<Tenant> tenant = co_await owned(this, std::move(readTenant));
      auto readActiveBranch = service_.getActiveBranch();
      const std::optional<Branch> activeBranch = co_await owned(this, std::move(readActiveBranch));
      auto readBranches = service_.getBranches();
      const QList<Branch> branches = co_await owned(this, std::move(readBranches));
      if (user) {
        const DataOwnerIds ids{tenant ? tenant->id : user->tenantId, user->id};
        LocalDataOwner owner = dataOwner();
        // A branch switch that stopped between its wipe and its store write (a crash, a power
        // cut) left tables marked for a branch the stored session is not on: they go back to the
        // stored one, which the start's pull then fills.
        const std::optional<QString> storedBranchId =
            activeBranch ? std::optional<QString>(activeBranch->id) : std::nullopt;
        auto settling = owner.settleOnStoredBranch(asked, ids, storedBranchId);
        co_await owned(this, std::move(settling));
        // The stored session wrote these tables unless a sign-in stopped half-way.
        auto claim = owner.claim(ids, LocalDataOwner::WipeUnknown::no);
        co_await owned(this, std::move(claim));
      }
      apply({.isAuthenticated = true,
             .isLoading = false,
             .mustChangePassword = user && user->mustChangePassword,
             .user = user,
             .tenant = tenant,
             .activeBranch = activeBranch,
             .branches = branches});
      CrashReportingConfig::setUser(user, tenant);
    } else {
      apply({.isAuthenticated = false, .isLoading = false});
      CrashReportingConfig::clearUser();
    }
  } catch (...) {
    apply({.isAuthenticated = false,
           .isLoading = false,
           .errorMessage =
               QStringLiteral("Failed to check auth status: ") + ApiError::message(std::current_exception())});
  }
}

QCoro::Task<> AuthNotifier::commitLogin(LoginResponse response) {
  const SessionTicket asked = storage_.session();
  auto storing = service_.storeSession(asked, response);
  if (!co_await owned(this, std::move(storing))) throw SessionEnded();
  applyLoginResponse(response);
  detach(claimAfterRegistration(response), QStringLiteral("claim after registration"));
}

QCoro::Task<> AuthNotifier::claimAfterRegistration(LoginResponse response) {
  QPointer<AuthNotifier> self(this);
  try {
    auto claim = claimLocalData(DataOwnerIds{response.tenant.id, response.user.id});
    co_await std::move(claim);
  } catch (...) {
    if (!self) co_return;
    // The session was dropped with the foreign data still present: back to signed out.
    setState(AuthState{}.copyWith({.errorMessage = ApiError::message(std::current_exception())}));
    co_return;
  }
  if (!self) co_return;
  CrashReportingConfig::setUser(response.user, response.tenant);
  container_.read(syncEngineProvider).startForcedPass();
}

QCoro::Task<> AuthNotifier::logout() {
  // Whatever is still out for this session stores nothing from here on.
  storage_.endSession();
  apply({.isLoading = true});
  // Every step runs even when an earlier one failed: sign-out always ends the session.
  std::exception_ptr firstError;
  try {
    auto wiping = container_.read(appDatabaseProvider).wipeAllLocalData();
    co_await owned(this, std::move(wiping));
  } catch (...) {
    firstError = std::current_exception();
  }
  clearPreferencesKeepingThemeMode();
  // The rows are still there: whoever signs in next, they are wiped first.
  if (firstError) setWipePending(true);
  try {
    auto drop = service_.logout();
    co_await owned(this, std::move(drop));
  } catch (...) {
    if (!firstError) firstError = std::current_exception();
  }
  CrashReportingConfig::clearUser();
  setState(AuthState{});
  if (firstError)
    throw std::runtime_error((QStringLiteral("Logout failed: ") + ApiError::message(firstError)).toStdString());
}

QCoro::Task<> AuthNotifier::switchBranch(QString branchId) {
  // The answer belongs to this session: after a sign-out, another sign-in or another switch it
  // stores nothing and wipes nothing.
  const SessionTicket asked = storage_.session();
  if (!state().isOwner()) throw std::runtime_error(refusedBranchSwitchText().toStdString());
  if (state().activeBranch && state().activeBranch->id == branchId) co_return;
  const std::optional<User> user = state().user;
  if (!user) throw std::runtime_error(refusedBranchSwitchText().toStdString());
  const DataOwnerIds owner{state().tenant ? state().tenant->id : user->tenantId, user->id};
  auto counting = container_.read(syncDaoProvider).unresolvedCountForBranchSwitch();
  if (co_await owned(this, std::move(counting)) > 0) throw std::runtime_error(unresolvedChangesText().toStdString());
  apply({.isLoading = true});
  SessionTicket mine = asked;  // the session this switch stands in: the one it began, once it has
  try {
    auto serverSwitch = service_.switchBranch(std::move(branchId));
    const BranchSwitchResult result = co_await owned(this, std::move(serverSwitch));
    if (!asked.isCurrent()) throw std::runtime_error(endedSessionText().toStdString());
    // From here on the old branch's answers still out (a pull, a seed) store nothing: they would
    // land among the new branch's records.
    storage_.endSession();
    const SessionTicket switching = storage_.session();  // begun here
    mine = switching;
    // Sales may have been confirmed while the switch was out: they are sent under the branch they
    // were made in before its tables go, or the switch is refused and they stay.
    auto replacing = replaceLocalDataForBranch(switching, owner, result.branch.id);
    co_await owned(this, std::move(replacing));
    auto storing = service_.storeBranchSession(switching, result);
    std::exception_ptr storeFailure;
    bool stored = false;
    try {
      stored = co_await owned(this, std::move(storing));
    } catch (...) {
      storeFailure = std::current_exception();
    }
    if (storeFailure) {
      // The tables are the new branch's but the store holds one whole session, most likely
      // still the old one: the till goes on with the branch stored, not refusing every sale.
      auto settling = settleAfterFailedStore(owner);
      co_await owned(this, std::move(settling));
      std::rethrow_exception(storeFailure);
    }
    if (!stored) throw std::runtime_error(endedSessionText().toStdString());
    apply({.isLoading = false, .activeBranch = result.branch});
    CrashReportingConfig::setUser(state().user, state().tenant);
    auto sync = container_.read(syncEngineProvider).flush(true);
    co_await owned(this, std::move(sync));
  } catch (...) {
    // Another person's session is not this switch's to touch.
    if (state().user && state().user->id == owner.userId) {
      apply({.isLoading = false});
      // The same person's later switch ended this one's session: that switch's outcome is the
      // one they see, and this one ends without a word.
      if (!mine.isCurrent()) throw Superseded(endedSessionText().toStdString());
    }
    throw;
  }
}

QCoro::Task<> AuthNotifier::settleAfterFailedStore(DataOwnerIds owner) {
  // The failed write began a new session; whatever it left stored is the current one.
  const SessionTicket current = storage_.session();
  try {
    auto reading = service_.getActiveBranch();
    const std::optional<Branch> stored = co_await owned(this, std::move(reading));
    LocalDataOwner data = dataOwner();
    const std::optional<QString> storedBranchId = stored ? std::optional<QString>(stored->id) : std::nullopt;
    auto settling = data.settleOnStoredBranch(current, owner, storedBranchId);
    const LocalDataOwner::BranchSettle settled = co_await owned(this, std::move(settling));
    if (!current.isCurrent()) co_return;
    apply({.isLoading = false, .activeBranch = stored});
    if (settled == LocalDataOwner::BranchSettle::replaced) container_.read(syncEngineProvider).startForcedPass();
  } catch (...) {
    // The store cannot be read either: the next start settles the tables on what it holds.
  }
}

QCoro::Task<> AuthNotifier::replaceLocalDataForBranch(SessionTicket asked, DataOwnerIds owner, QString branchId) {
  LocalDataOwner data = dataOwner();
  for (int attempt = 0;; ++attempt) {
    auto replacing = data.replaceForBranch(asked, owner, branchId);
    if (co_await owned(this, std::move(replacing))) co_return;
    if (!asked.isCurrent()) throw std::runtime_error(endedSessionText().toStdString());
    if (attempt == 1) throw std::runtime_error(unresolvedChangesText().toStdString());
    // Still under the old branch's tokens: what is queued goes out first.
    auto sending = container_.read(syncEngineProvider).flushToEnd(true);
    co_await owned(this, std::move(sending));
  }
}

QCoro::Task<> AuthNotifier::applyTenant(SessionTicket asked, Tenant tenant) {
  auto save = storage_.saveTenantName(std::move(asked), tenant.name);
  if (!co_await owned(this, std::move(save))) co_return;
  apply({.tenant = std::move(tenant)});
}

QCoro::Task<> AuthNotifier::refreshUserProfile() {
  auto readUser = service_.getCurrentUser();
  std::optional<User> user = co_await owned(this, std::move(readUser));
  apply({.user = std::move(user)});
}

QCoro::Task<> AuthNotifier::updateBranches(SessionTicket asked, QList<Branch> branches) {
  QList<OrderedJsonObject> stored;
  for (const Branch& branch : branches) stored.append(branch.toJson());
  auto save = storage_.saveBranches(std::move(asked), std::move(stored));
  if (!co_await owned(this, std::move(save))) co_return;
  apply({.branches = std::move(branches)});
}

QCoro::Task<> AuthNotifier::setMustChangePasswordFalse(SessionTicket asked) {
  auto save = storage_.saveMustChangePassword(std::move(asked));
  if (!co_await owned(this, std::move(save))) co_return;
  std::optional<User> user;
  if (state().user) user = state().user->copyWith();
  apply({.mustChangePassword = false, .user = std::move(user)});
}

void AuthNotifier::clearError() { apply(AuthState::Changes()); }
