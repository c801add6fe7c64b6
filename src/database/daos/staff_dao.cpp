#include "database/daos/staff_dao.h"

#include "database/daos/dao_support.h"

QCoro::Task<void> StaffDao::upsertStaff(std::vector<LocalStaffMembersCompanion> members) {
  if (members.empty()) co_return;
  co_await db_.run([members = std::move(members)](DbJobContext& c) { dao::upsertBatch(c, members); });
}

QCoro::Task<std::vector<LocalStaffMember>> StaffDao::getAllStaff() {
  co_return co_await db_.run([](DbJobContext& c) { return query::select<LocalStaffMember>(c, "ORDER BY \"name\""); });
}
