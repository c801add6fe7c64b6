#pragma once

#include "database/tables/table_support.h"

// Table "local_invoices" (since schema version 1). The column list is the single source of its
// row record `LocalInvoice`, write record `LocalInvoicesCompanion` and table class `LocalInvoicesTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_INVOICES_COLUMNS(COL)                           \
  COL(id, "id", Text, Required, "", 1)                               \
  COL(tenantId, "tenant_id", Text, Required, "", 1)                  \
  COL(orderId, "order_id", Text, Optional, "", 1)                    \
  COL(customerId, "customer_id", Text, Optional, "", 1)              \
  COL(customerName, "customer_name", Text, Optional, "", 1)          \
  COL(invoiceNumber, "invoice_number", Text, Optional, "", 1)        \
  COL(traReceiptNumber, "tra_receipt_number", Text, Optional, "", 1) \
  COL(status, "status", Text, Required, "", 1)                       \
  COL(amountDue, "amount_due", Real, Required, "", 1)                \
  COL(amountPaid, "amount_paid", Real, Default, "0.0", 1)            \
  COL(issuedAt, "issued_at", DateTime, Optional, "", 1)              \
  COL(dueAt, "due_at", DateTime, Optional, "", 1)                    \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)

ZORVEK_DECLARE_TABLE(LocalInvoices, LocalInvoice, LocalInvoicesCompanion, "local_invoices", 0, 1, 6,
                     ZORVEK_LOCAL_INVOICES_COLUMNS, ZV_WITH_ROWID)

// The invoice list's order leads with this rank of the status (issued, draft, paid, cancelled,
// then any other), then the newest issued_at first, undated last. The list's index is built on
// the same text, so its reads walk the index (an index on an expression serves only a query that
// spells the expression alike).
#define ZORVEK_INVOICE_RANK_SQL                                                                            \
  "CASE \"status\" WHEN 'issued' THEN 0 WHEN 'draft' THEN 1 WHEN 'paid' THEN 2 WHEN 'cancelled' THEN 3 " \
  "ELSE 4 END"
