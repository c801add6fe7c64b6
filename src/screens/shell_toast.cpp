/*
 * Uses the app toast when its header exists at build time; otherwise it logs the message with a
 * severity prefix.
 */
#include "screens/shell_toast.h"

#include <QDebug>

#if __has_include("widgets/app_toast.h")
#include "widgets/app_toast.h"
void showShellToast(QWidget* context, const QString& message, bool isError) { showAppToast(context, message, isError); }
#else
void showShellToast(QWidget*, const QString& message, bool isError) { qInfo() << (isError ? "error:" : "notice:") << message; }
#endif
