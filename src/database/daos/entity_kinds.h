#pragma once

// What the sync queue knows of each kind of record it carries, in one table: how a device-made
// record moves to the server's id, and which "changed on this device" marker it has. A new kind
// is one more entry in entity_kinds.cpp; nothing else dispatches on the kind's name.

#include "platform/database_worker.h"

#include <QString>

struct EntityKind {
  // Moves a device-made row to the server's id (worker side, inside the caller's transaction).
  using Rekey = void (*)(DbJobContext& c, const QString& localId, const QString& serverId);
  // The column that marks a record changed on this device: 1 while a change is unsent, 0 once
  // every queued write of the record is accepted, so later pulls update it again.
  struct Marker {
    const char* table;
    const char* column;
  };

  const char* type;                           // the sync queue's entity_type, such as "sale_order"
  Rekey rekey = nullptr;                      // none: the local row stays as it is
  const Marker* localChangeMarker = nullptr;  // none: the kind has no marker
};

// The kind named `type`, or nullptr for a kind the queue carries without local handling
// ("stock_movement" among them).
const EntityKind* findEntityKind(const QString& type);
