/*
 * Keeps the staff list for the staff screens and sends their staff changes to the server through a
 * UserService. load shows the repository's cached members first. It then seeds the repository from
 * the server, reads it back and marks which members carry the server's permission keys.
 * createStaff sends an invitation under a retry key kept in invitationKeys_ and then stores the
 * answer in the repository; the other three calls only send, and leave the state as it is. The
 * QPointer checks after each await stop a load from touching a notifier destroyed while it waited.
 */
#include "providers/staff_provider.h"

#include "platform/owned.h"

#include <QHash>
#include <QPointer>

#include <QJsonArray>

#include "repositories/store_created.h"
#include "utils/api_error.h"

StaffNotifier::StaffNotifier(StaffRepository& repository, ServiceFactory makeService,
                             std::shared_ptr<RetryKeys> invitationKeys, QObject* parent)
    : StateNotifier<StaffListState>(StaffListState{}, parent),
      repository_(repository),
      makeService_(std::move(makeService)),
      invitationKeys_(std::move(invitationKeys)) {}

QCoro::Task<> StaffNotifier::load() {
  // Each await below may outlive the notifier; self turns null then, and the load stops.
  QPointer<StaffNotifier> self(this);
  QList<StaffUser> cached;
  try {
    auto reading = repository_.getStaff();
    cached = co_await std::move(reading);
  } catch (...) {
    // An unreadable cache is an empty one: the server's list may still come.
  }
  if (!self) co_return;
  {
    // A fresh state, so the keys and error text of any earlier load are cleared until the server
    // answers.
    StaffListState next;
    next.members = cached;
    // The loading flag is set only when there is nothing cached to show.
    next.isLoading = cached.isEmpty();
    setState(std::move(next));
  }

  try {
    auto seeding = repository_.seedFromService();
    const QList<StaffUser> fromServer = co_await std::move(seeding);
    if (!self) co_return;
    // Read back from the cache, so the list keeps the cache's order and holds what seeding stored.
    auto rereading = repository_.getStaff();
    QList<StaffUser> members = co_await std::move(rereading);
    if (!self) co_return;
    QHash<QString, QStringList> keys;
    // Server permissions by id; a repeated id keeps its last entry. E.g. server {a:[x]} with cache
    // [a, b] gives a the keys [x] and leaves b as cached and not editable.
    for (const StaffUser& member : fromServer) keys.insert(member.id, member.permissions);
    StaffListState next;
    for (StaffUser& member : members) {
      const auto found = keys.constFind(member.id);
      if (found == keys.constEnd()) continue;
      member.permissions = *found;
      next.withServerKeys.insert(member.id);
    }
    next.members = std::move(members);
    next.isLoading = false;
    setState(std::move(next));
  } catch (...) {
    if (!self) co_return;
    StaffListState next = state();
    next.isLoading = false;
    // A list already on screen stays without an error text; an empty one shows the failure's text.
    next.errorMessage = next.members.isEmpty()
                            ? std::optional<QString>(ApiError::message(std::current_exception()))
                            : std::nullopt;
    setState(std::move(next));
  }
}

QCoro::Task<StaffUser> StaffNotifier::createStaff(QString name, QStringList permissions,
                                                  std::optional<QString> email, std::optional<QString> phoneNumber,
                                                  std::optional<QString> branchId) {
  std::shared_ptr<UserService> service = makeService_();
  // Taken before the call and stored along with the answer.
  const SessionTicket asked = repository_.session();
  // The body's JSON is the fingerprint: resending identical values finds the same retry key.
  const QByteArray fingerprint = UserService::invitationBody(name, permissions, email, phoneNumber, branchId).toJson();
  std::function<ServerCall<StaffUser>(QString)> send = [service, name, permissions, email, phoneNumber,
                                                         branchId](QString key) {
    return service->createStaff(name, permissions, email, phoneNumber, branchId, std::move(key));
  };
  auto creating = sendWithRetryKey<StaffUser>(invitationKeys_, fingerprint, std::move(send));
  // The answer is stored through the repository: it must outlive the wait as well.
  const StaffUser created = co_await owned(this, &repository_, std::move(creating));
  // Listed from the device's copy at once, before the list's next read of the server.
  auto storing = repository_.upsertFromApi(asked, {created});
  auto stored = storeCreated(std::move(storing), QStringLiteral("staff member ") + created.id);
  co_await std::move(stored);
  co_return created;
}

QCoro::Task<> StaffNotifier::updatePermissions(QString id, QStringList permissions) {
  std::shared_ptr<UserService> service = makeService_();
  QJsonObject changes;
  changes.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(permissions));
  auto updating = service->updateStaff(std::move(id), changes);
  co_await owned(this, std::move(updating));
}

QCoro::Task<> StaffNotifier::deactivateStaff(QString id) {
  std::shared_ptr<UserService> service = makeService_();
  auto revoking = service->deactivateStaff(std::move(id));
  co_await owned(this, std::move(revoking));
}

QCoro::Task<> StaffNotifier::reactivateStaff(QString id) {
  std::shared_ptr<UserService> service = makeService_();
  auto reactivating = service->reactivateStaff(std::move(id));
  co_await owned(this, std::move(reactivating));
}

std::shared_ptr<StaffNotifier> makeStaffNotifier(ProviderContainer& c) {
  return std::make_shared<StaffNotifier>(c.read(staffRepositoryProvider),
                                         [service = c.readShared(userServiceProvider)] { return service; },
                                         c.readShared(staffInvitationKeysProvider));
}
