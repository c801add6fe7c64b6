#pragma once

#include "database/tables/table_support.h"

// Table "local_expense_categories" (since schema version 1). The column list is the single source of its
// row record `LocalExpenseCategory`, write record `LocalExpenseCategoriesCompanion` and table class
// `LocalExpenseCategoriesTable`. COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_EXPENSE_CATEGORIES_COLUMNS(COL)      \
  COL(id, "id", Text, Required, "", 1)                    \
  COL(tenantId, "tenant_id", Text, Required, "", 1)       \
  COL(name, "name", Text, Required, "", 1)                \
  COL(accountCode, "account_code", Text, Optional, "", 1) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)

ZORVEK_DECLARE_TABLE(LocalExpenseCategories, LocalExpenseCategory, LocalExpenseCategoriesCompanion,
                     "local_expense_categories", 0, 1, 7, ZORVEK_LOCAL_EXPENSE_CATEGORIES_COLUMNS, ZV_WITH_ROWID)
