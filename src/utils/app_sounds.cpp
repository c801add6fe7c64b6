#include "utils/app_sounds.h"

#include <QCoro/QCoroFuture>

#include <exception>
#include <optional>

namespace {
std::optional<QFuture<void>> loading;
bool saleSuccessReady = false;
}  // namespace

QFuture<void> AppSounds::ensureLoaded() {
  if (!loading) loading = load();
  return *loading;
}

QFuture<void> AppSounds::load() {
  saleSuccessReady = false;  // nothing to load: no sound file is shipped
  return QtFuture::makeReadyFuture();
}

bool AppSounds::isSaleSuccessReady() { return saleSuccessReady; }

QCoro::Task<> AppSounds::playSaleSuccess() {
  try {
    co_await ensureLoaded();
    if (!saleSuccessReady) co_return;
    // Playing would go here once a sound is shipped.
  } catch (...) {
    // A sound is never worth a failure shown to the cashier.
  }
}
