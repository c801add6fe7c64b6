#include "repositories/store_created.h"

#include <QtGlobal>

#include <exception>
#include <utility>

#include "platform/session_generation.h"
#include "utils/api_error.h"

QCoro::Task<> storeCreated(QCoro::Task<> storing, QString what) {
  std::exception_ptr failure;
  try {
    co_await std::move(storing);
  } catch (const SessionEnded&) {
    // Asked for by a session that has ended: the account signed in now must not get it.
    qInfo("%s not stored locally: the session that asked has ended", qPrintable(what));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) qWarning("%s not stored locally: %s", qPrintable(what), qPrintable(ApiError::message(failure)));
}
