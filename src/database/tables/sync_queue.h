#pragma once

#include "database/tables/table_support.h"

// Table "sync_queue" (since schema version 1). The column list is the single source of its
// row record `SyncQueueData`, write record `SyncQueueCompanion` and table class `SyncQueueTable`.
// sent_at: when the row was last taken in flight to be sent; none while no send was ever begun.
// Once set, the server may hold the write, so its body is never changed again.
// COL(field, column, type, kind on insert, default literal, since version)
#define ZORVEK_SYNC_QUEUE_COLUMNS(COL)                           \
  COL(id, "id", Integer, AutoIncrement, "", 1)                   \
  COL(operationId, "operation_id", Text, Required, "", 1)        \
  COL(branchId, "branch_id", Text, Optional, "", 7)              \
  COL(entityType, "entity_type", Text, Required, "", 1)          \
  COL(entityLocalId, "entity_local_id", Text, Required, "", 1)   \
  COL(entityServerId, "entity_server_id", Text, Optional, "", 1) \
  COL(httpMethod, "http_method", Text, Required, "", 1)          \
  COL(endpoint, "endpoint", Text, Required, "", 1)               \
  COL(payloadJson, "payload_json", Text, Required, "", 1)        \
  COL(attemptCount, "attempt_count", Integer, Default, "0", 1)   \
  COL(status, "status", Integer, Default, "0", 1)                \
  COL(errorMessage, "error_message", Text, Optional, "", 1)      \
  COL(createdAt, "created_at", DateTime, Required, "", 1)        \
  COL(nextRetryAt, "next_retry_at", DateTime, Required, "", 1)   \
  COL(sentAt, "sent_at", DateTime, Optional, "", 8)

ZORVEK_DECLARE_TABLE(SyncQueue, SyncQueueData, SyncQueueCompanion, "sync_queue", 0, 1, 11, ZORVEK_SYNC_QUEUE_COLUMNS,
                     ZV_WITHOUT_ROWID)
