#pragma once

// The owner's setup checklist: which first steps of setting up the business the server counts
// as done, and whether the owner has put away the finished card.
//
//   auto& checklist = container.read(setupChecklistProvider);
//   co_await checklist.loadStatus();   // reuses a status fetched less than 5 minutes ago
//   co_await checklist.refresh();      // after a write that may have completed a step
//   if (checklist.shouldShow()) ...
//
// Only the business owner (role "owner") causes a request. The state belongs to one account:
// when the signed-in user or business changes, or at sign-out, it starts afresh and answers of
// the previous account that arrive later are dropped.

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "services/onboarding_service.h"
#include "platform/secure_storage_service.h"

// At least one required step, and all of them done.
bool isSetupComplete(const OnboardingStatus& status);

struct SetupChecklistState {
  std::optional<OnboardingStatus> status;
  bool isLoading = false;
  std::optional<QString> error;
  bool dismissed = false;
  std::optional<QDateTime> lastFetched;  // end of the last successful fetch

  // Values not given keep the current ones; `clearError` drops the error whatever else is given.
  struct Changes {
    std::optional<OnboardingStatus> status{};
    std::optional<bool> isLoading{};
    std::optional<QString> error{};
    std::optional<bool> dismissed{};
    std::optional<QDateTime> lastFetched{};
    bool clearError = false;
  };
  SetupChecklistState copyWith(Changes changes) const;

  // A status with steps that is unfinished, or finished and not yet dismissed.
  bool shouldShow() const;
};

class SetupChecklistNotifier : public StateNotifier<SetupChecklistState> {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds cacheLifetime{300};

  SetupChecklistNotifier(ProviderContainer& container, std::shared_ptr<OnboardingService> service,
                         SecureStorageService storage, QObject* parent = nullptr);

  // Fetches unless a status fetched less than cacheLifetime ago is present. Owner only.
  QCoro::Task<> loadStatus();
  // Fetches whatever the age of the status. Owner only.
  QCoro::Task<> refresh();
  // Stores the dismissal, then hides the card. A failed write throws and changes nothing.
  QCoro::Task<> dismiss();

  bool shouldShow() const { return state().shouldShow(); }

  // Called with the account key (AccountScope::business) now and after each change of the
  // session: another account (or none) starts afresh.
  void setAccount(const QString& accountKey);

 private:
  bool isBusinessOwner() const;
  // Reads the stored dismissal and loads the status for an owner; never throws.
  QCoro::Task<> start();
  QCoro::Task<> fetch();

  ProviderContainer& container_;
  std::shared_ptr<OnboardingService> service_;
  SecureStorageService storage_;
  AccountMark account_;  // user and business the state belongs to
  quint64 epoch_ = 0;  // bumped at every change of account; older answers are dropped
};

std::shared_ptr<SetupChecklistNotifier> makeSetupChecklistNotifier(ProviderContainer& c);

inline const Provider<SetupChecklistNotifier> setupChecklistProvider{"setupChecklistProvider",
                                                                     makeSetupChecklistNotifier};
