/*
 * Maps between cached staff rows and StaffUser and fills that cache. seedFromService takes the
 * session ticket, reads the list from UserService and passes it to upsertFromApi, which turns each
 * member into a companion stamped with a single time and hands the batch to the DAO with the
 * ticket. getStaff reads every row and maps each one back through mapStaff.
 */
#include "repositories/staff_repository.h"

#include "database/daos/dao_support.h"

#include <utility>

// Only the cached columns are copied. Permissions and a temporary password are never set here, so
// they keep StaffUser's defaults.
StaffUser StaffRepository::mapStaff(const LocalStaffMember& row) {
  StaffUser member;
  member.id = row.id;
  member.name = row.name;
  member.email = row.email;
  member.phoneNumber = row.phoneNumber;
  member.staffId = row.staffId;
  member.branchId = row.branchId;
  member.role = row.role;
  member.isActive = row.isActive;
  member.mustChangePassword = row.mustChangePassword;
  return member;
}

LocalStaffMembersCompanion StaffRepository::toCompanion(const StaffUser& member, const QDateTime& now) {
  // Every optional column is given, absent ones as NULL, so a value the server dropped is cleared.
  return LocalStaffMembersCompanion{.id = member.id,
                                    .name = member.name,
                                    .email = member.email,
                                    .phoneNumber = member.phoneNumber,
                                    .staffId = member.staffId,
                                    .branchId = member.branchId,
                                    .role = member.role,
                                    .isActive = member.isActive,
                                    .mustChangePassword = member.mustChangePassword,
                                    .updatedAt = std::optional<QDateTime>(now)};
}

QCoro::Task<QList<StaffUser>> StaffRepository::getStaff() {
  auto reading = dao_.getAllStaff();
  const std::vector<LocalStaffMember> rows = co_await std::move(reading);
  QList<StaffUser> members;
  members.reserve(qsizetype(rows.size()));
  for (const LocalStaffMember& row : rows) members << mapStaff(row);
  co_return members;
}

QCoro::Task<> StaffRepository::upsertFromApi(SessionTicket asked, QList<StaffUser> members) {
  // One time is taken for the whole batch, so every row in it gets the same updatedAt.
  const QDateTime now = dao::now();
  std::vector<LocalStaffMembersCompanion> rows;
  rows.reserve(size_t(members.size()));
  // Read through a const view: a plain loop over the list would copy every member when the
  // caller still shares it.
  for (const StaffUser& member : std::as_const(members)) rows.push_back(toCompanion(member, now));
  auto writing = dao_.upsertStaff(std::move(asked), std::move(rows));
  co_await std::move(writing);
}

QCoro::Task<QList<StaffUser>> StaffRepository::seedFromService() {
  // Taken before the request, so a session that ends during the read makes the store fail instead
  // of writing into the new account.
  const SessionTicket asked = storage_.session();
  // A local shared_ptr copy keeps the service alive across the await, even if service_ is replaced
  // meanwhile.
  const std::shared_ptr<UserService> service = service_;
  auto listing = service->listStaff();
  QList<StaffUser> members = co_await owned(this, std::move(listing));
  // The same list is both stored and returned. A failed store throws before anything is returned.
  auto storing = upsertFromApi(asked, members);
  co_await std::move(storing);
  co_return members;
}
