#pragma once

#include "database/tables/table_support.h"

// Table "local_tax_rates" (since schema version 1). The column list is the single source of its
// row record `LocalTaxRate`, write record `LocalTaxRatesCompanion` and table class `LocalTaxRatesTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_LOCAL_TAX_RATES_COLUMNS(COL)           \
  COL(id, "id", Text, Required, "", 1)                \
  COL(tenantId, "tenant_id", Text, Required, "", 1)   \
  COL(name, "name", Text, Required, "", 1)            \
  COL(rate, "rate", Real, Required, "", 1)            \
  COL(isDefault, "is_default", Bool, Default, "0", 1) \
  COL(isActive, "is_active", Bool, Default, "1", 1)   \
  COL(updatedAt, "updated_at", DateTime, Optional, "", 1)

ZORVEK_DECLARE_TABLE(LocalTaxRates, LocalTaxRate, LocalTaxRatesCompanion, "local_tax_rates", 0, 1, 9,
                     ZORVEK_LOCAL_TAX_RATES_COLUMNS, ZV_WITH_ROWID)
