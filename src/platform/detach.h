#pragma once

// The one way to start a task nobody awaits:
//
//   detach(container_.read(setupChecklistProvider).dismiss(), QStringLiteral("setup checklist dismiss"));
//
// A task that is started and dropped loses its failure (or ends the run, depending on where it
// throws). `detach` keeps the task running to its end; a failure that escapes it is logged on
// the "ZorvekTask" channel and reported to the crash reporter under `where`. Nothing is
// awaited: the caller goes on at once. The task must not outlive what it touches: a widget or
// notifier coroutine holds `QPointer self(this)` and checks it after every `co_await`.
//
// A discarded `QCoro::Task` anywhere else is a bug.

#include <QCoroTask>
#include <QString>

void detach(QCoro::Task<> task, QString where);
