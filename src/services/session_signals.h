#pragma once

#include <optional>

#include "models/app_update.h"
#include "platform/notifier.h"

// The two signals an HTTP answer sends to the shell, whichever client received it.
//
// They are process-wide on purpose: each provider container has its own ApiClient (tests build
// many containers, and a few clients stand alone), yet a forced sign-out or a required update
// must reach the one window that shows the sign-in or the update gate. ApiClient publishes here; the shell (and tests,
// which reset them between cases) read and clear them here, and nowhere else.
struct SessionSignals {
  static SessionSignals& instance();

  // True after a forced sign-out; the shell resets it and opens the sign-in.
  ValueNotifier<bool> sessionExpired{false};
  // The last release policy carried by a 426 answer; told at every new policy.
  ValueNotifier<std::optional<AppUpdatePolicy>> upgradeRequired;

  SessionSignals(const SessionSignals&) = delete;
  SessionSignals& operator=(const SessionSignals&) = delete;

 private:
  SessionSignals() = default;
};
