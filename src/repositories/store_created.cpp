#include "repositories/store_created.h"

#include <QtGlobal>

#include <exception>
#include <utility>

#include "utils/api_error.h"

QCoro::Task<> storeCreated(QCoro::Task<> storing, QString what) {
  std::exception_ptr failure;
  try {
    co_await std::move(storing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) qWarning("%s not stored locally: %s", qPrintable(what), qPrintable(ApiError::message(failure)));
}
