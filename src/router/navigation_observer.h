#pragma once

#include "router/route_state.h"

// Told about every change of the navigator's stack (crash-report breadcrumbs, analytics).
// `previous` is the page that was on top before the change, if any.
class NavigationObserver {
 public:
  virtual ~NavigationObserver() = default;
  virtual void didPush(const RouteState& route, const RouteState* previous) { (void)route, (void)previous; }
  virtual void didPop(const RouteState& route, const RouteState* previous) { (void)route, (void)previous; }
  // A go: the whole stack was replaced by `route`.
  virtual void didReplace(const RouteState& route, const RouteState* previous) { (void)route, (void)previous; }
};
