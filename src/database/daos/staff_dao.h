#pragma once

// The cached staff list of the signed-in business.
//
//   co_await staffDao.upsertStaff(members);               // one batch, by id
//   auto all = co_await staffDao.getAllStaff();           // active or not, by name (byte order)

#include "database/app_database.h"

#include <QCoro/QCoroTask>

#include <vector>

class StaffDao {
 public:
  explicit StaffDao(AppDatabase& db) : db_(db) {}

  const LocalStaffMembersTable& localStaffMembers() const { return db_.localStaffMembers(); }

  // Stored only while `asked` is the current session (SessionEnded otherwise).
  QCoro::Task<void> upsertStaff(SessionTicket asked, std::vector<LocalStaffMembersCompanion> members);
  QCoro::Task<std::vector<LocalStaffMember>> getAllStaff();

 private:
  AppDatabase& db_;
};
