#include "database/daos/staff_dao.h"

#include "database/daos/dao_support.h"

QCoro::Task<void> StaffDao::upsertStaff(std::vector<LocalStaffMembersCompanion> members) {
  if (members.empty()) co_return;
  auto job = [members = std::move(members)](DbJobContext& c) { dao::upsertBatch(c, members); };
  co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<LocalStaffMember>> StaffDao::getAllStaff() {
  auto job = [](DbJobContext& c) { return query::select<LocalStaffMember>(c, "ORDER BY \"name\""); };
  co_return co_await db_.run(std::move(job));
}
