/*
 * Holds the one process-wide SessionSignals, built on first use.
 */
#include "services/session_signals.h"

SessionSignals& SessionSignals::instance() {
  // Being a function-local static, it is built on the first call and shared by every later call.
  static SessionSignals shared;
  return shared;
}
