#pragma once

// The staff list of the business owner's staff screens, and the server calls they make.
//
//   std::shared_ptr<StaffNotifier> staff = container.read(staffProvider);  // held by the screens
//   detach(staff->load(), "staff");                     // cache first, then the server; never throws
//   staff->state().canEditPermissions(member.id);       // keys from the latest server list
//   StaffUser made = co_await staff->createStaff(...);  // throws with the user text on failure
//
// The staff screens hold the notifier: screens open at once share it, and its list goes with the
// last of them, so a page opened later starts empty. Loads and calls go through the container's
// UserService. The keys of invitations
// whose answer was lost are the container's (staffInvitationKeysProvider): the same invitation
// sent again, from the same page or a new one, is made once.

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_retry_keys.h"
#include "repositories/staff_repository.h"
#include "services/user_service.h"

struct StaffListState {
  QList<StaffUser> members;  // in the cache's order
  bool isLoading = false;
  std::optional<QString> errorMessage;  // only while no member is shown
  // The members whose permission keys came with the latest successful server list. A member read
  // from the cache alone carries no keys: editing those would start from nothing.
  QSet<QString> withServerKeys;

  bool canEditPermissions(const QString& id) const { return withServerKeys.contains(id); }
};

class StaffNotifier : public StateNotifier<StaffListState> {
  Q_OBJECT
 public:
  using ServiceFactory = std::function<std::shared_ptr<UserService>()>;
  StaffNotifier(StaffRepository& repository, ServiceFactory makeService, std::shared_ptr<RetryKeys> invitationKeys,
                QObject* parent = nullptr);

  // Shows the cached members (a failed read counts as an empty cache), then the server's list
  // stored and read back, each member with the server's keys. A failure of the server's part
  // shows its text only while no member is shown. Never throws. Loads are not serialised: the
  // last to finish is shown.
  QCoro::Task<> load();

  // Server calls; each throws with its user text on failure and leaves the state alone. An
  // invitation with the values of one whose answer was lost carries that one's key.
  QCoro::Task<StaffUser> createStaff(QString name, QStringList permissions, std::optional<QString> email,
                                     std::optional<QString> phoneNumber, std::optional<QString> branchId);
  QCoro::Task<> updatePermissions(QString id, QStringList permissions);
  QCoro::Task<> deactivateStaff(QString id);
  QCoro::Task<> reactivateStaff(QString id);

 private:
  StaffRepository& repository_;
  ServiceFactory makeService_;
  std::shared_ptr<RetryKeys> invitationKeys_;
};

// The keys of staff invitations whose answer was lost, for the signed-in account.
inline const Provider<RetryKeys> staffInvitationKeysProvider{"staffInvitationKeysProvider", makeAccountRetryKeys};

// A notifier over the container's staff repository, user service and invitation keys.
std::shared_ptr<StaffNotifier> makeStaffNotifier(ProviderContainer& c);

inline const ScopedProvider<StaffNotifier> staffProvider{"staffProvider", makeStaffNotifier};
