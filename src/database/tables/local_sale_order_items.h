#pragma once

#include "database/tables/table_support.h"

// Table "local_sale_order_items" (since schema version 1). The column list is the single source of its
// row record `LocalSaleOrderItem`, write record `LocalSaleOrderItemsCompanion` and table class
// `LocalSaleOrderItemsTable`. COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_SALE_ORDER_ITEMS_COLUMNS(COL)         \
  COL(id, "id", Text, Required, "", 1)                     \
  COL(saleOrderId, "sale_order_id", Text, Required, "", 1) \
  COL(productId, "product_id", Text, Optional, "", 1)      \
  COL(serviceId, "service_id", Text, Optional, "", 3)      \
  COL(productName, "product_name", Text, Optional, "", 1)  \
  COL(productUnit, "product_unit", Text, Optional, "", 3)  \
  COL(quantity, "quantity", Real, Required, "", 1)         \
  COL(unitPrice, "unit_price", Real, Required, "", 1)      \
  COL(discount, "discount", Real, Default, "0.0", 1)       \
  COL(lineTotal, "line_total", Real, Required, "", 1)

ZORVEK_DECLARE_TABLE(LocalSaleOrderItems, LocalSaleOrderItem, LocalSaleOrderItemsCompanion, "local_sale_order_items", 0,
                     1, 2, ZORVEK_LOCAL_SALE_ORDER_ITEMS_COLUMNS, ZV_WITH_ROWID)
