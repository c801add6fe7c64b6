#include "platform/detach.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

#include "platform/crash_reporter.h"

namespace {

Q_LOGGING_CATEGORY(taskLog, "ZorvekTask")

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Owns the task until it ends; the caller never sees this coroutine.
QCoro::Task<> runDetached(QCoro::Task<> task, QString where) {
  try {
    co_await std::move(task);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    qCWarning(taskLog).noquote()
        << QStringLiteral("Background task \"%1\" failed: %2").arg(where, CrashReporter::redact(describe(error)));
    // The crash reporter is process-wide: a detached task has no container to read it from.
    CrashReporter::instance().captureException(error, where);
  }
}

}  // namespace

void detach(QCoro::Task<> task, QString where) {
  // The runner's own task is dropped on purpose: it catches everything itself.
  [[maybe_unused]] auto runner = runDetached(std::move(task), std::move(where));
}
