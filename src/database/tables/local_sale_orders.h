#pragma once

#include "database/tables/table_support.h"

// Table "local_sale_orders" (since schema version 1). The column list is the single source of its
// row record `LocalSaleOrder`, write record `LocalSaleOrdersCompanion` and table class `LocalSaleOrdersTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_SALE_ORDERS_COLUMNS(COL)                 \
  COL(id, "id", Text, Required, "", 1)                        \
  COL(tenantId, "tenant_id", Text, Required, "", 1)           \
  COL(customerId, "customer_id", Text, Optional, "", 1)       \
  COL(customerName, "customer_name", Text, Optional, "", 1)   \
  COL(userId, "user_id", Text, Optional, "", 1)               \
  COL(orderNumber, "order_number", Text, Optional, "", 1)     \
  COL(saleType, "sale_type", Text, Default, "'cash'", 1)      \
  COL(status, "status", Text, Required, "", 1)                \
  COL(subtotal, "subtotal", Real, Default, "0.0", 1)          \
  COL(taxAmount, "tax_amount", Real, Default, "0.0", 1)       \
  COL(totalAmount, "total_amount", Real, Required, "", 1)     \
  COL(paymentMethod, "payment_method", Text, Optional, "", 1) \
  COL(paymentRef, "payment_ref", Text, Optional, "", 1)       \
  COL(notes, "notes", Text, Optional, "", 1)                  \
  COL(invoiceId, "invoice_id", Text, Optional, "", 1)         \
  COL(orderedAt, "ordered_at", DateTime, Optional, "", 1)     \
  COL(createdAt, "created_at", DateTime, Optional, "", 1)     \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)     \
  COL(syncStatus, "sync_status", Integer, Default, "0", 1)

ZORVEK_DECLARE_TABLE(LocalSaleOrders, LocalSaleOrder, LocalSaleOrdersCompanion, "local_sale_orders", 0, 1, 1,
                     ZORVEK_LOCAL_SALE_ORDERS_COLUMNS, ZV_WITH_ROWID)
