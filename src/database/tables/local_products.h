#pragma once

#include "database/tables/table_support.h"

// Table "local_products" (since schema version 1). The column list is the single source of its
// row record `LocalProduct`, write record `LocalProductsCompanion` and table class `LocalProductsTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_PRODUCTS_COLUMNS(COL)                      \
  COL(id, "id", Text, Required, "", 1)                          \
  COL(tenantId, "tenant_id", Text, Required, "", 1)             \
  COL(categoryId, "category_id", Text, Optional, "", 1)         \
  COL(supplierId, "supplier_id", Text, Optional, "", 1)         \
  COL(sku, "sku", Text, Required, "", 1)                        \
  COL(name, "name", Text, Required, "", 1)                      \
  COL(unit, "unit", Text, Required, "", 1)                      \
  COL(costPrice, "cost_price", Real, Default, "0.0", 1)         \
  COL(sellingPrice, "selling_price", Real, Required, "", 1)     \
  COL(reorderLevel, "reorder_level", Integer, Default, "0", 1)  \
  COL(isActive, "is_active", Bool, Default, "1", 1)             \
  COL(stockQuantity, "stock_quantity", Real, Default, "0.0", 1) \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)       \
  COL(isDirty, "is_dirty", Bool, Default, "0", 1)               \
  COL(expiryDate, "expiry_date", DateTime, Optional, "", 6)

ZORVEK_DECLARE_TABLE(LocalProducts, LocalProduct, LocalProductsCompanion, "local_products", 0, 1, 3,
                     ZORVEK_LOCAL_PRODUCTS_COLUMNS, ZV_WITH_ROWID)
