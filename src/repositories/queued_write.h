#pragma once

// The queued server write that an offline-first repository stores beside the record it carries
// (in the same transaction, through SyncDao::enqueueIn).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "database/daos/rekey.h"
#include "database/daos/sync_dao.h"
#include "database/tables/sync_queue.h"
#include "utils/ordered_json.h"
#include "utils/path_segment.h"

#include <type_traits>
#include <utility>

struct QueuedWrite {
  std::optional<QString> branchId;
  QString entityType;
  QString entityLocalId;
  QString httpMethod;
  QString endpoint;
  QByteArray payload;

  // A pending row with a new operation id, created and due at `now`.
  SyncQueueCompanion row(const QDateTime& now) const;
};

// The database job of an offline write: in one transaction, `change(c, ids)` writes the local
// rows, naming every other record through `ids` (CurrentIds), and `entry` is stored with the ids
// the change resolved written into it. Answers what `change` answers. After the commit the
// caller tells the queue (`SyncDao::announceEnqueued`).
//
//   auto write = dao.write(withQueuedWrite([row](DbJobContext& c, CurrentIds& ids) { ... }, entry));
template <class Change>
auto withQueuedWrite(Change change, SyncQueueCompanion entry) {
  return [change = std::move(change), entry = std::move(entry)](DbJobContext& c) mutable {
    return c.transaction([&] {
      CurrentIds ids(c);
      if constexpr (std::is_void_v<std::invoke_result_t<Change&, DbJobContext&, CurrentIds&>>) {
        change(c, ids);
        ids.rewrite(entry);
        SyncDao::enqueueIn(c, entry);
      } else {
        auto result = change(c, ids);
        ids.rewrite(entry);
        SyncDao::enqueueIn(c, entry);
        return result;
      }
    });
  };
}

// The job of an offline change to the one record `id` names: `change(c, current)` gets the id
// the record has inside the transaction (a sync pass may have moved it to the server's id since
// a screen read it). Answers that id.
template <class Change>
auto withQueuedChangeOf(QString id, Change change, SyncQueueCompanion entry) {
  auto changeCurrent = [id = std::move(id), change = std::move(change)](DbJobContext& c, CurrentIds& ids) {
    const QString current = ids.of(id);
    change(c, current);
    return current;
  };
  return withQueuedWrite(std::move(changeCurrent), std::move(entry));
}

// The caller's map unchanged, with the device id appended as "_local_id", as compact JSON text.
QByteArray bodyWithLocalId(OrderedJsonObject map, const QString& localId);

// A time as a queued body carries it: the whole second a local row stores, as UTC ISO-8601
// ("2026-12-14T20:30:00Z").
QString queuedTime(const QDateTime& time);
