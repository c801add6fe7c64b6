#pragma once

#include "database/tables/table_support.h"

// Table "local_customers" (since schema version 1). The column list is the single source of its
// row record `LocalCustomer`, write record `LocalCustomersCompanion` and table class `LocalCustomersTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_CUSTOMERS_COLUMNS(COL)               \
  COL(id, "id", Text, Required, "", 1)                    \
  COL(tenantId, "tenant_id", Text, Required, "", 1)       \
  COL(name, "name", Text, Required, "", 1)                \
  COL(phone, "phone", Text, Optional, "", 1)              \
  COL(email, "email", Text, Optional, "", 1)              \
  COL(address, "address", Text, Optional, "", 1)          \
  COL(taxId, "tax_id", Text, Optional, "", 1)             \
  COL(isActive, "is_active", Bool, Default, "1", 1)       \
  COL(createdAt, "created_at", DateTime, Optional, "", 1) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1) \
  COL(isDirty, "is_dirty", Bool, Default, "0", 1)

ZORVEK_DECLARE_TABLE(LocalCustomers, LocalCustomer, LocalCustomersCompanion, "local_customers", 0, 1, 0,
                     ZORVEK_LOCAL_CUSTOMERS_COLUMNS, ZV_WITH_ROWID)
