#pragma once

#include <QApplication>

#include "router/navigation_observer.h"

// Records every navigation as a breadcrumb; the router takes it as one of its observers.
class CrashNavigationObserver : public NavigationObserver {
 public:
  void didPush(const RouteState& route, const RouteState* previous) override;
  void didPop(const RouteState& route, const RouteState* previous) override;
  void didReplace(const RouteState& route, const RouteState* previous) override;
};

// The application object for a run with crash reporting: an exception that escapes an event
// handler or slot is reported instead of ending the run.
class CrashReportingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};
