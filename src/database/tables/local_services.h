#pragma once

#include "database/tables/table_support.h"

// Table "local_services" (since schema version 4). The column list is the single source of its
// row record `LocalService`, write record `LocalServicesCompanion` and table class `LocalServicesTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_SERVICES_COLUMNS(COL)                \
  COL(id, "id", Text, Required, "", 4)                    \
  COL(tenantId, "tenant_id", Text, Required, "", 4)       \
  COL(name, "name", Text, Required, "", 4)                \
  COL(price, "price", Real, Default, "0.0", 4)            \
  COL(isActive, "is_active", Bool, Default, "1", 4)       \
  COL(createdAt, "created_at", DateTime, Optional, "", 4) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 4) \
  COL(syncStatus, "sync_status", Integer, Default, "0", 4)

ZORVEK_DECLARE_TABLE(LocalServices, LocalService, LocalServicesCompanion, "local_services", 0, 4, 10,
                     ZORVEK_LOCAL_SERVICES_COLUMNS, ZV_WITH_ROWID)
