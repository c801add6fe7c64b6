/*
 * Tracks the owner's setup checklist: the step counts fetched from the server, and whether the
 * finished card was put away. The dismissal is read from secure storage when the notifier starts
 * or the account changes, and then the status is loaded. A sync pass that confirms local rows
 * starts a re-fetch while the list is unfinished. Every coroutine captures the epoch and a
 * QPointer before it waits. When the account changes or the notifier is destroyed during a wait,
 * the answer is dropped. A fetch that turns a finished list back into an unfinished one also
 * clears the stored dismissal.
 */
#include "providers/setup_checklist_provider.h"

#include "platform/owned.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

#include "platform/clock.h"
#include "providers/account_scope.h"
#include "providers/auth_provider.h"
#include "repositories/database_providers.h"
#include "utils/api_error.h"
#include "platform/detach.h"

namespace {
Q_LOGGING_CATEGORY(checklistLog, "zorvek.checklist")
}  // namespace

bool isSetupComplete(const OnboardingStatus& status) {
  // With 0 required steps the list is never complete; with 3 of 3 done it is, and also with 4 done
  // of 3.
  return status.requiredTotal >= 1 && status.requiredDone >= status.requiredTotal;
}

SetupChecklistState SetupChecklistState::copyWith(Changes changes) const {
  SetupChecklistState next = *this;
  if (changes.status) next.status = std::move(changes.status);
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  if (changes.error) next.error = std::move(changes.error);
  if (changes.dismissed) next.dismissed = *changes.dismissed;
  if (changes.lastFetched) next.lastFetched = std::move(changes.lastFetched);
  // Applied last, so clearError wins even when an error is given in the same change.
  if (changes.clearError) next.error.reset();
  return next;
}

bool SetupChecklistState::shouldShow() const {
  // Hidden before the first status arrives and when the server lists no steps.
  if (!status || status->items.isEmpty()) return false;
  // An unfinished list is shown even after a dismissal; dismissal hides only a finished card.
  if (!isSetupComplete(*status)) return true;
  return !dismissed;
}

SetupChecklistNotifier::SetupChecklistNotifier(ProviderContainer& container, std::shared_ptr<OnboardingService> service,
                                               SecureStorageService storage, QObject* parent)
    : StateNotifier<SetupChecklistState>(SetupChecklistState{}, parent),
      container_(container),
      service_(std::move(service)),
      storage_(std::move(storage)) {
  // The steps are counted on the server: an unfinished list is read again once a sync pass has
  // taken the device's writes there, so no screen refreshes it by hand after a sale or a product.
  connect(&container_.read(syncDaoProvider), &SyncDao::onLocalRowsSynced, this, [this] {
    const SetupChecklistState& s = state();
    // Skipped before any status is loaded, once the list is finished, and while a fetch is already
    // running.
    if (s.status && !isSetupComplete(*s.status) && !s.isLoading)
      detach(refresh(), QStringLiteral("setup checklist after sync"));
  });
  // Not awaited: the first state is published at once.
  detach(start(), QStringLiteral("setup checklist"));
}

bool SetupChecklistNotifier::isBusinessOwner() const {
  const AuthState& auth = container_.read(authProvider).state();
  // Read from the auth state at each call, so a role change shows up at the next load without
  // resetting the notifier.
  return auth.user && auth.user->role == QLatin1String("owner");
}

void SetupChecklistNotifier::setAccount(const QString& accountKey) {
  if (!account_.changesTo(accountKey)) return;
  // Coroutines still waiting for the old account compare their epoch with this one and drop their
  // result.
  ++epoch_;
  setState(SetupChecklistState{});
  // For a signed-out session or a non-owner, start returns at once and the state stays empty.
  detach(start(), QStringLiteral("setup checklist"));
}

QCoro::Task<> SetupChecklistNotifier::start() {
  if (!isBusinessOwner()) co_return;
  QPointer<SetupChecklistNotifier> self(this);
  const quint64 epoch = epoch_;
  const SecureStorageService storage = storage_;
  bool dismissed = false;
  try {
    // An unreadable flag counts as not dismissed, so the card may show again rather than stay
    // hidden.
    dismissed = co_await storage.getSetupChecklistDismissed();
  } catch (const std::exception& e) {
    qCWarning(checklistLog) << "Reading the checklist dismissal failed:" << e.what();
  }
  // The dismissal is applied before the status is loaded, so a finished status never shows for a
  // moment before being hidden.
  if (!self || epoch != epoch_) co_return;
  setState(state().copyWith({.dismissed = dismissed}));
  co_await loadStatus();
}

QCoro::Task<> SetupChecklistNotifier::loadStatus() {
  if (!isBusinessOwner()) co_return;
  const SetupChecklistState& s = state();
  if (s.lastFetched && s.status &&
      s.lastFetched->msecsTo(Clock::instance().now()) < std::chrono::milliseconds(cacheLifetime).count())
    co_return;
  co_await fetch();
}

QCoro::Task<> SetupChecklistNotifier::refresh() {
  if (!isBusinessOwner()) co_return;
  co_await fetch();
}

QCoro::Task<> SetupChecklistNotifier::fetch() {
  QPointer<SetupChecklistNotifier> self(this);
  const quint64 epoch = epoch_;
  // Held here so that the client outlives this request even if the notifier goes first.
  const std::shared_ptr<OnboardingService> service = service_;
  const SecureStorageService storage = storage_;
  // Set before the request, so the sync handler in the constructor does not start a second fetch
  // meanwhile.
  setState(state().copyWith({.isLoading = true, .clearError = true}));

  std::optional<OnboardingStatus> status;
  QString failure;
  try {
    auto reading = service->getStatus();
    status = co_await owned(this, std::move(reading));
  } catch (...) {
    // Any exception, not only std::exception, becomes the error text, so the task finishes
    // normally.
    failure = ApiError::message(std::current_exception());
  }
  if (!self || epoch != epoch_) co_return;
  if (!status) {
    // The earlier status and lastFetched are kept, so a failed refresh leaves the last list on
    // screen with the error.
    setState(state().copyWith({.isLoading = false, .error = failure}));
    co_return;
  }

  const bool wasComplete = state().status && isSetupComplete(*state().status);
  const bool isComplete = isSetupComplete(*status);
  bool dismissed = state().dismissed;
  // Only the step from finished to unfinished clears the dismissal; an unfinished list that stays
  // unfinished keeps it.
  if (wasComplete && !isComplete) {
    // A required step was added or undone: the card shows again, here and after a restart.
    try {
      co_await storage.saveSetupChecklistDismissed(false);
    } catch (const std::exception& e) {
      qCWarning(checklistLog) << "Clearing the checklist dismissal failed:" << e.what();
    }
    if (!self || epoch != epoch_) co_return;
    // Cleared in memory even when the storage write failed, so the card shows again now; after a
    // restart the stored flag decides.
    dismissed = false;
  }
  // lastFetched is set only here, on success, so loadStatus's five-minute reuse counts from the
  // last good answer.
  setState(state().copyWith({.status = std::move(status),
                             .isLoading = false,
                             .dismissed = dismissed,
                             .lastFetched = Clock::instance().now()}));
}

QCoro::Task<> SetupChecklistNotifier::dismiss() {
  QPointer<SetupChecklistNotifier> self(this);
  const quint64 epoch = epoch_;
  const SecureStorageService storage = storage_;
  // A failed storage write throws from here, before the state changes, so the card stays visible.
  co_await storage.saveSetupChecklistDismissed(true);
  if (!self || epoch != epoch_) co_return;
  setState(state().copyWith({.dismissed = true}));
}

std::shared_ptr<SetupChecklistNotifier> makeSetupChecklistNotifier(ProviderContainer& c) {
  auto notifier = std::make_shared<SetupChecklistNotifier>(c, c.readShared(onboardingServiceProvider),
                                                           c.read(secureStorageProvider));
  // The user within the business: a branch switch keeps the checklist.
  followSignedInAccount(c, notifier.get(), AccountScope::business);
  return notifier;
}
