#pragma once

#include "database/tables/table_support.h"

// Table "local_expenses" (since schema version 1). The column list is the single source of its
// row record `LocalExpense`, write record `LocalExpensesCompanion` and table class `LocalExpensesTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_EXPENSES_COLUMNS(COL)                  \
  COL(id, "id", Text, Required, "", 1)                      \
  COL(tenantId, "tenant_id", Text, Required, "", 1)         \
  COL(categoryId, "category_id", Text, Optional, "", 1)     \
  COL(categoryName, "category_name", Text, Optional, "", 1) \
  COL(userId, "user_id", Text, Optional, "", 1)             \
  COL(description, "description", Text, Required, "", 1)    \
  COL(amount, "amount", Real, Required, "", 1)              \
  COL(receiptRef, "receipt_ref", Text, Optional, "", 1)     \
  COL(incurredAt, "incurred_at", DateTime, Optional, "", 1) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)   \
  COL(syncStatus, "sync_status", Integer, Default, "0", 1)

ZORVEK_DECLARE_TABLE(LocalExpenses, LocalExpense, LocalExpensesCompanion, "local_expenses", 0, 1, 8,
                     ZORVEK_LOCAL_EXPENSES_COLUMNS, ZV_WITH_ROWID)
