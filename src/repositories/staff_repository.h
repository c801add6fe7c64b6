#pragma once

// The device's copy of the business's staff list, so the staff list shows its members at once and
// without a network. It only caches: invitations, permission changes and revocations go to the
// server through UserService, and the list refreshes this copy afterwards (seedFromService).
//
//   auto& staff = container.read(staffRepositoryProvider);
//   co_await staff.upsertFromApi(fromServer);   // one batch; a member is inserted or replaced
//   QList<StaffUser> cached = co_await staff.getStaff();   // by name, capitals first
//
// The copy keeps neither permissions nor temporary passwords: a member read back has an empty
// permission list and no temporary password. Database failures reach the caller.

#include <QCoroTask>
#include <QList>

#include <memory>
#include <vector>

#include "database/daos/staff_dao.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "platform/secure_storage_service.h"
#include "services/user_service.h"

class StaffRepository : public LifeTracked {
 public:
  StaffRepository(StaffDao& dao, SecureStorageService storage, std::shared_ptr<UserService> service)
      : dao_(dao), storage_(std::move(storage)), service_(std::move(service)) {}

  // Every cached member, ordered by name in byte order.
  QCoro::Task<QList<StaffUser>> getStaff();
  // Stores the server's members in one batch: absent e-mail, phone, staff ID or branch clear the
  // stored ones; a list naming one id twice keeps the later entry. Rows are never deleted here.
  // Stored only while `asked` (the session current when the server call started: `session()`
  // then) is still the current one; SessionEnded otherwise.
  QCoro::Task<> upsertFromApi(SessionTicket asked, QList<StaffUser> members);
  SessionTicket session() const { return storage_.session(); }
  // Reads the server's staff list and stores it (upsertFromApi); answers the list as the server
  // sent it, permissions included, which the copy does not keep. A failed read writes nothing.
  QCoro::Task<QList<StaffUser>> seedFromService();

  static StaffUser mapStaff(const LocalStaffMember& row);
  static LocalStaffMembersCompanion toCompanion(const StaffUser& member, const QDateTime& now);

 private:
  StaffDao& dao_;
  SecureStorageService storage_;
  std::shared_ptr<UserService> service_;
};

inline const Provider<StaffRepository> staffRepositoryProvider{
    "staffRepositoryProvider", [](ProviderContainer& c) {
      return std::make_shared<StaffRepository>(c.read(staffDaoProvider), c.read(secureStorageProvider),
                                               c.readShared(userServiceProvider));
    }};
