#pragma once

// A page that steps back inside itself (a wizard's earlier step) or refuses to be left for a while
// (an action that must finish first) implements this. The navigator asks the page on top before
// Esc or Alt+Left pops it, and a Page asks itself before its app bar's arrow leaves it.
class BackHandler {
 public:
  virtual ~BackHandler() = default;
  // True when the page took the back request (handled it or refused it): nothing is popped.
  virtual bool handleBack() = 0;
};
