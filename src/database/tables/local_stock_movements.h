#pragma once

#include "database/tables/table_support.h"

// Table "local_stock_movements" (since schema version 1). The column list is the single source of its
// row record `LocalStockMovement`, write record `LocalStockMovementsCompanion` and table class
// `LocalStockMovementsTable`. COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_STOCK_MOVEMENTS_COLUMNS(COL)             \
  COL(id, "id", Text, Required, "", 1)                        \
  COL(tenantId, "tenant_id", Text, Required, "", 1)           \
  COL(productId, "product_id", Text, Required, "", 1)         \
  COL(movementType, "movement_type", Text, Required, "", 1)   \
  COL(quantity, "quantity", Real, Required, "", 1)            \
  COL(unitCost, "unit_cost", Real, Optional, "", 1)           \
  COL(referenceId, "reference_id", Text, Optional, "", 1)     \
  COL(referenceType, "reference_type", Text, Optional, "", 1) \
  COL(notes, "notes", Text, Optional, "", 1)                  \
  COL(movedAt, "moved_at", DateTime, Required, "", 1)         \
  COL(syncStatus, "sync_status", Integer, Default, "0", 1)

ZORVEK_DECLARE_TABLE(LocalStockMovements, LocalStockMovement, LocalStockMovementsCompanion, "local_stock_movements", 0,
                     1, 5, ZORVEK_LOCAL_STOCK_MOVEMENTS_COLUMNS, ZV_WITH_ROWID)
