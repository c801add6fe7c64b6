#pragma once

// The one background thread that owns the SQLite connection. Every statement is a job on it;
// the UI thread awaits the answer:
//
//   auto job = [](DbJobContext& c) { return c.db.execAndGet("SELECT 1").getInt(); };
//   int n = co_await worker.run(std::move(job));
//
// A job that writes calls `c.markChanged("table")` after each successful write; once the job is
// over, `tablesChanged` is emitted on the UI thread (before the awaiting coroutine resumes), so
// watched queries run again. A transaction is one job (`DbJobContext::transaction`): never split
// one across two awaits. The connection is opened by the first job; when opening fails, that job
// and every later one fails with the same error (unless the file was only busy: the next job
// tries again); when it opens, `opened` is emitted.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <condition_variable>
#include <cstring>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// What a job sees: the connection, a cache of prepared statements, and the set of tables it
// changed. Lives on the worker thread only.
class DbJobContext {
 public:
  DbJobContext(SQLite::Database& database, std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>>& cache)
      : db(database), cache_(cache) {}

  SQLite::Database& db;

  // A prepared statement for `sql`, reset and with its bindings cleared, kept for the next use.
  SQLite::Statement& prepare(const std::string& sql);
  // The same, looked up by a short `key` (not SQL text); `buildSql` runs only the first time.
  template <class Build>
  SQLite::Statement& prepareKeyed(const std::string& key, Build&& buildSql) {
    auto it = cache_.find(key);
    if (it == cache_.end())
      return *cache_.emplace(key, std::make_unique<SQLite::Statement>(db, buildSql())).first->second;
    it->second->tryReset();  // as in prepare(): reset() would rethrow the last failed run's error
    it->second->clearBindings();
    return *it->second;
  }

  // `table` must outlive the job (a literal or a table declaration's name).
  void markChanged(const char* table) {
    for (const char* t : changed_)
      if (t == table || std::strcmp(t, table) == 0) return;
    changed_.push_back(table);
  }
  QSet<QString> changedTables() const {
    QSet<QString> out;
    for (const char* t : changed_) out.insert(QString::fromLatin1(t));
    return out;
  }

  // Runs `body` in one transaction (nested in the caller's when one is open); on an exception it
  // rolls back, forgets the tables the body marked, and rethrows.
  template <class F>
  auto transaction(F&& body) -> decltype(body()) {
    const auto before = changed_;
    const Scope scope = begin();
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        end(scope);
      } else {
        auto result = body();
        end(scope);
        return result;
      }
    } catch (...) {
      rollBack(scope);
      changed_ = before;
      throw;
    }
  }

 private:
  enum class Scope { outermost, nested };
  Scope begin();
  void end(Scope scope);
  void rollBack(Scope scope) noexcept;

  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>>& cache_;
  std::vector<const char*> changed_;
};

class DatabaseWorker : public QObject {
  Q_OBJECT
 public:
  // Opens the connection (on the worker thread); throws when it cannot.
  using Opener = std::function<std::unique_ptr<SQLite::Database>()>;
  using Exec = std::function<void(DbJobContext&)>;
  using Done = std::function<void(std::exception_ptr)>;

  explicit DatabaseWorker(Opener opener, QObject* parent = nullptr);
  // Finishes the jobs already queued, then stops the thread and closes the connection.
  ~DatabaseWorker() override;

  // Background jobs (refreshes of what is shown) run only when no other job is waiting, so a
  // burst of them never delays the next write.
  enum class Lane { Normal, Background };

  // Queues `exec`; `done` runs afterwards on the UI thread, unless `context` died meanwhile.
  void submit(Exec exec, QObject* context, Done done, Lane lane = Lane::Normal);

  // For tests, a slow disk on demand: while held, queued jobs wait (a job already running ends);
  // releaseJobs() lets them run in their order. The destructor runs what is queued, held or not.
  void holdJobs();
  void releaseJobs();
  // The jobs queued and not yet taken (for a test that waits until a read is held).
  int queuedJobs();

  template <class R>
  class Awaiter;

  // Awaitable job: `co_await worker.run(fn)` gives fn's result or rethrows its exception.
  template <class F>
  auto run(F job) {
    using R = std::invoke_result_t<F&, DbJobContext&>;
    return Awaiter<R>(this, std::function<R(DbJobContext&)>(std::move(job)));
  }
  // The same in the background lane.
  template <class F>
  auto runInBackground(F job) {
    using R = std::invoke_result_t<F&, DbJobContext&>;
    return Awaiter<R>(this, std::function<R(DbJobContext&)>(std::move(job)), Lane::Background);
  }

 signals:
  void tablesChanged(const QSet<QString>& tables);
  // The connection has opened (on the UI thread, before the first job's answer).
  void opened();

 private:
  void loop();

  struct Job {
    Exec exec;
    QPointer<QObject> context;
    bool hasContext = false;
    Done done;
  };

  Opener opener_;
  std::unique_ptr<SQLite::Database> db_;
  std::exception_ptr openError_;
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> cache_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::deque<Job> background_;
  bool stopping_ = false;
  bool held_ = false;
  std::thread thread_;
};

template <class R>
class DatabaseWorker::Awaiter {
 public:
  Awaiter(DatabaseWorker* worker, std::function<R(DbJobContext&)> job, Lane lane = Lane::Normal)
      : worker_(worker), job_(std::move(job)), state_(std::make_shared<State>()), lane_(lane) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    auto state = state_;
    worker_->submit(
        [state, job = std::move(job_)](DbJobContext& c) {
          if constexpr (std::is_void_v<R>) {
            job(c);
          } else {
            state->value.emplace(job(c));
          }
        },
        worker_,
        [state, handle](std::exception_ptr error) {
          state->error = error;
          handle.resume();
        },
        lane_);
  }

  R await_resume() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<R>) return std::move(*state_->value);
  }

 private:
  struct State {
    std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> value;
    std::exception_ptr error;
  };
  DatabaseWorker* worker_;
  std::function<R(DbJobContext&)> job_;
  std::shared_ptr<State> state_;
  Lane lane_;
};
