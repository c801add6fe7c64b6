#pragma once

#include "database/tables/table_support.h"

// Table "local_product_categories" (since schema version 1). The column list is the single source of its
// row record `LocalProductCategory`, write record `LocalProductCategoriesCompanion` and table class
// `LocalProductCategoriesTable`. COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_PRODUCT_CATEGORIES_COLUMNS(COL) \
  COL(id, "id", Text, Required, "", 1)               \
  COL(tenantId, "tenant_id", Text, Required, "", 1)  \
  COL(name, "name", Text, Required, "", 1)           \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)

ZORVEK_DECLARE_TABLE(LocalProductCategories, LocalProductCategory, LocalProductCategoriesCompanion,
                     "local_product_categories", 0, 1, 4, ZORVEK_LOCAL_PRODUCT_CATEGORIES_COLUMNS, ZV_WITH_ROWID)
