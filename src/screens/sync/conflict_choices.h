#pragma once

// What the two answers to a sync conflict do to its queued write. The conflict sheet on the
// home page and the one opened from the sync errors list share them.

#include <QCoro/QCoroTask>
#include <QString>

class ProviderContainer;

namespace ConflictChoices {

// "Keep my version": the write goes back to pending with its attempts and error text cleared,
// then a pass starts (not awaited) and sends it again with the same operation id.
QCoro::Task<void> keepMyVersion(ProviderContainer* container, qint64 queueId);

// "Use server version": the queued write is deleted, the record's "changed on this device"
// marker is cleared once no other write of it is unfinished (so pulls update it again), and
// the server's changes are pulled.
QCoro::Task<void> useServerVersion(ProviderContainer* container, qint64 queueId);

}  // namespace ConflictChoices
