#include "utils/busy_file.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

bool isBusyFile(const std::exception& failure) {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
  if (!sqlite) return false;
  // The primary code: extended codes (SQLITE_BUSY_SNAPSHOT ...) carry it in their low byte.
  const int code = sqlite->getErrorCode() & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool isBusyFile(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return isBusyFile(e);
  } catch (...) {
    return false;
  }
}
