#pragma once

// A failure of the local database because another connection or program holds the file
// (SQLITE_BUSY, SQLITE_LOCKED), still held when the connection's busy time-out ran out. Nothing
// of the job was written; the same job may succeed once the file is free, so such a failure is
// worded for the person and retried like a lost connection, never counted against a write.
//
//   } catch (...) {
//     if (isBusyFile(std::current_exception())) scheduleRetry();
//   }

#include <exception>

bool isBusyFile(const std::exception& failure);
bool isBusyFile(std::exception_ptr failure);
