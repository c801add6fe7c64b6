#include "platform/database_worker.h"

#include <QMetaObject>

#include <sqlite3.h>

#include <stdexcept>

#include "utils/busy_file.h"

SQLite::Statement& DbJobContext::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    it = cache_.emplace(sql, std::make_unique<SQLite::Statement>(db, sql)).first;
  } else {
    // tryReset: reset() would rethrow the error of the statement's last failed run, which made
    // a statement unusable for good after one failure (a busy database, a refused write).
    it->second->tryReset();
    it->second->clearBindings();
  }
  return *it->second;
}

DbJobContext::Scope DbJobContext::begin() {
  if (!sqlite3_get_autocommit(db.getHandle())) {
    db.exec("SAVEPOINT zorvek_tx");
    return Scope::nested;
  }
  // IMMEDIATE takes the write lock first. A deferred transaction would read first, and SQLite
  // does not wait (busy time-out or not) when a connection holding a read asks for the write
  // lock another program holds: the write would fail at once.
  db.exec("BEGIN IMMEDIATE");
  return Scope::outermost;
}

void DbJobContext::end(Scope scope) { db.exec(scope == Scope::outermost ? "COMMIT" : "RELEASE zorvek_tx"); }

void DbJobContext::rollBack(Scope scope) noexcept {
  try {
    if (scope == Scope::outermost) {
      // Also after a COMMIT refused for a busy file, which leaves the transaction open.
      if (!sqlite3_get_autocommit(db.getHandle())) db.exec("ROLLBACK");
    } else {
      db.exec("ROLLBACK TO zorvek_tx");
      db.exec("RELEASE zorvek_tx");
    }
  } catch (...) {
  }
}

DatabaseWorker::DatabaseWorker(Opener opener, QObject* parent) : QObject(parent), opener_(std::move(opener)) {
  thread_ = std::thread([this] { loop(); });
}

DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DatabaseWorker::submit(Exec exec, QObject* context, Done done, Lane lane) {
  {
    std::lock_guard lock(mutex_);
    (lane == Lane::Background ? background_ : queue_)
        .push_back(Job{std::move(exec), QPointer<QObject>(context), context != nullptr, std::move(done)});
  }
  wake_.notify_one();
}

void DatabaseWorker::holdJobs() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void DatabaseWorker::releaseJobs() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake_.notify_all();
}

int DatabaseWorker::queuedJobs() {
  std::lock_guard lock(mutex_);
  return int(queue_.size() + background_.size());
}

namespace {

// A kept statement that stopped before its last row (a read of the first row only, a job that
// threw mid-loop) keeps its read transaction open, and with it a shared lock on the file: any
// other process writing to the database waits for it, for as long as the app runs. Kept
// statements are reset again (and their flags with them) when they are next prepared.
void releaseReads(sqlite3* handle) {
  for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
    if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
}

// A transaction left open by a job (one whose COMMIT a busy file refused and that did not roll
// back) would keep its locks, shutting other programs out of the file, and the next job's writes
// would join it. It is rolled back, and a job that did not fail fails for it.
void endOpenTransaction(SQLite::Database& db, std::exception_ptr& error) {
  if (sqlite3_get_autocommit(db.getHandle())) return;
  try {
    db.exec("ROLLBACK");
  } catch (...) {
  }
  if (!error) error = std::make_exception_ptr(std::logic_error("A database job left its transaction open"));
}

}  // namespace

void DatabaseWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || (!held_ && (!queue_.empty() || !background_.empty())); });
      std::deque<Job>& from = !queue_.empty() ? queue_ : background_;
      if (from.empty()) break;  // stopping, and everything queued is done
      job = std::move(from.front());
      from.pop_front();
    }

    std::exception_ptr error;
    QSet<QString> changed;
    if (!db_ && !openError_) {
      try {
        db_ = opener_();
        QMetaObject::invokeMethod(
            this, [this] { emit opened(); }, Qt::QueuedConnection);
      } catch (...) {
        openError_ = std::current_exception();
      }
    }
    if (openError_) {
      error = openError_;
      // A file another program held past the busy time-out may be free for the next job.
      if (isBusyFile(openError_)) openError_ = nullptr;
    } else {
      DbJobContext context(*db_, cache_);
      try {
        job.exec(context);
      } catch (...) {
        error = std::current_exception();
      }
      changed = context.changedTables();
      releaseReads(db_->getHandle());  // every read ends with its job
      endOpenTransaction(*db_, error);
    }

    // Tell the watchers first (queued on the UI thread, in order), then answer the caller.
    if (!changed.isEmpty())
      QMetaObject::invokeMethod(
          this, [this, changed] { emit tablesChanged(changed); }, Qt::QueuedConnection);
    // The context is checked on its own thread, where it can die.
    QMetaObject::invokeMethod(
        this,
        [context = job.context, hadContext = job.hasContext, done = std::move(job.done), error] {
          if (hadContext && context.isNull()) return;
          done(error);
        },
        Qt::QueuedConnection);
  }
  cache_.clear();
  db_.reset();
}
