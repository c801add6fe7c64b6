#pragma once

#include "database/tables/table_support.h"

// Table "local_staff_members" (since schema version 2). The column list is the single source of its
// row record `LocalStaffMember`, write record `LocalStaffMembersCompanion` and table class `LocalStaffMembersTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_STAFF_MEMBERS_COLUMNS(COL)                          \
  COL(id, "id", Text, Required, "", 2)                                   \
  COL(name, "name", Text, Required, "", 2)                               \
  COL(email, "email", Text, Optional, "", 2)                             \
  COL(phoneNumber, "phone_number", Text, Optional, "", 2)                \
  COL(staffId, "staff_id", Text, Optional, "", 5)                        \
  COL(branchId, "branch_id", Text, Optional, "", 7)                      \
  COL(role, "role", Text, Required, "", 2)                               \
  COL(isActive, "is_active", Bool, Default, "1", 2)                      \
  COL(mustChangePassword, "must_change_password", Bool, Default, "0", 2) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 2)

ZORVEK_DECLARE_TABLE(LocalStaffMembers, LocalStaffMember, LocalStaffMembersCompanion, "local_staff_members", 0, 2, 13,
                     ZORVEK_LOCAL_STAFF_MEMBERS_COLUMNS, ZV_WITH_ROWID)
