/*
 * Writes diagnostics to the ZorvekSync category: at info level without an error, and as a warning
 * otherwise, with the stack trace on a new line when one is given.
 */
#include "utils/sync_log.h"

Q_LOGGING_CATEGORY(zorvekSyncCategory, "ZorvekSync")

void syncLog(const QString& message, const QString& error, const QString& stackTrace) {
  if (error.isEmpty()) {
    qCInfo(zorvekSyncCategory).noquote() << message;
  } else if (stackTrace.isEmpty()) {
    qCWarning(zorvekSyncCategory).noquote() << message << "error:" << error;
  } else {
    qCWarning(zorvekSyncCategory).noquote() << message << "error:" << error << "\n" << stackTrace;
  }
}
