#pragma once

#include "database/tables/table_support.h"

// Table "sync_meta" (since schema version 1). The column list is the single source of its
// row record `SyncMetaData`, write record `SyncMetaCompanion` and table class `SyncMetaTable`.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_SYNC_META_COLUMNS(COL)          \
  COL(entity, "entity", Text, Required, "", 1) \
  COL(lastPulledAt, "last_pulled_at", DateTime, Optional, "", 1)

ZORVEK_DECLARE_TABLE(SyncMeta, SyncMetaData, SyncMetaCompanion, "sync_meta", 0, 1, 12, ZORVEK_SYNC_META_COLUMNS,
                     ZV_WITH_ROWID)
