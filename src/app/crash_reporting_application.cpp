/*
 * Turns each navigation into a "navigation" breadcrumb of the form "push|pop|go <previous> ->
 * <route>", with an empty previous path when there is none. It also routes every event delivery of
 * the application through the crash reporter's guard.
 */
#include "app/crash_reporting_application.h"

#include "platform/crash_reporter.h"

void CrashNavigationObserver::didPush(const RouteState& route, const RouteState* previous) {
  CrashReporter::instance().addBreadcrumb(
      QStringLiteral("navigation"),
      QStringLiteral("push %1 -> %2").arg(previous ? previous->path : QString(), route.path));
}

void CrashNavigationObserver::didPop(const RouteState& route, const RouteState* previous) {
  CrashReporter::instance().addBreadcrumb(
      QStringLiteral("navigation"),
      QStringLiteral("pop %1 -> %2").arg(previous ? previous->path : QString(), route.path));
}

// A replacement is recorded with the word "go".
void CrashNavigationObserver::didReplace(const RouteState& route, const RouteState* previous) {
  CrashReporter::instance().addBreadcrumb(
      QStringLiteral("navigation"),
      QStringLiteral("go %1 -> %2").arg(previous ? previous->path : QString(), route.path));
}

// The base delivery runs inside notifyGuarded, and whatever that answers is returned as the
// event's result.
bool CrashReportingApplication::notify(QObject* receiver, QEvent* event) {
  return CrashReporter::instance().notifyGuarded([&] { return QApplication::notify(receiver, event); });
}
