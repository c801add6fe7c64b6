#include "support/lock_watch.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

// SQLite keeps the file layer it opened a file with for the file's life, so the layer and the
// methods it hands out are never freed.
std::atomic<int> refused{0};
std::mutex callbackMutex;
std::function<void()> callback;
sqlite3_vfs* plain = nullptr;
sqlite3_vfs watching;
const sqlite3_io_methods* plainMethods = nullptr;
sqlite3_io_methods watchingMethods;

int watchedLock(sqlite3_file* file, int level) {
  const int rc = plainMethods->xLock(file, level);
  if ((rc & 0xff) != SQLITE_BUSY) return rc;
  refused.fetch_add(1);
  std::lock_guard lock(callbackMutex);
  if (callback) callback();
  return rc;
}

// Opens with the plain layer, then swaps in its methods with the lock watched: the file object
// stays the plain layer's own.
int watchedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  const int rc = plain->xOpen(plain, name, file, flags, outFlags);
  if (rc != SQLITE_OK || !file->pMethods || !(flags & SQLITE_OPEN_MAIN_DB)) return rc;
  if (!plainMethods) {
    plainMethods = file->pMethods;
    watchingMethods = *plainMethods;
    watchingMethods.xLock = watchedLock;
  }
  if (file->pMethods == plainMethods) file->pMethods = &watchingMethods;
  return rc;
}

}  // namespace

LockWatch::LockWatch() {
  if (!plain) {
    plain = sqlite3_vfs_find(nullptr);
    if (!plain) throw std::runtime_error("SQLite has no file layer");
    watching = *plain;
    watching.zName = "lock-watch";
    watching.pNext = nullptr;
    watching.xOpen = watchedOpen;
  }
  refused = 0;
  if (sqlite3_vfs_register(&watching, /*makeDflt=*/1) != SQLITE_OK) throw std::runtime_error("lock watch not set");
}

LockWatch::~LockWatch() {
  sqlite3_vfs_unregister(&watching);
  onRefusal({});
}

int LockWatch::refusals() const { return refused.load(); }

void LockWatch::onRefusal(std::function<void()> onEach) {
  std::lock_guard lock(callbackMutex);
  callback = std::move(onEach);
}
