#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>

// The sound hook of a completed sale. The application ships no sound, so the one-time load
// marks the sound as not ready and playing does nothing; callers still go through here so a
// sound can be added in one place.
class AppSounds {
 public:
  // Completes without a value and never fails. Not awaited by its caller.
  static QCoro::Task<> playSaleSuccess();
  // The one load of the run: started by the first call, the same future on every later call.
  static QFuture<void> ensureLoaded();
  static bool isSaleSuccessReady();

 private:
  static QFuture<void> load();
};
