#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(zorvekSyncCategory)

// One line of sync, connectivity and release-check diagnostics on the "ZorvekSync" channel,
// optionally with the error (and a stack trace) that caused it. Never pass secrets here.
void syncLog(const QString& message, const QString& error = {}, const QString& stackTrace = {});
