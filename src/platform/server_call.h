#pragma once

// The type of every call whose answer comes from the server: what a service returns, and what a
// function that waits on such a call gives back to its own caller.
//
// A server answer may come tens of seconds later, after the object that asked is gone, so a
// server call is never awaited bare: `ServerCall` has no awaiter of its own, and the compiler
// refuses `co_await call`. It is awaited through the owner guard (platform/owned.h):
//
//   auto creating = service_->createCategory(body);
//   const Category created = co_await owned(this, std::move(creating));
//
// Code that owns nothing after the await (a free function over its own locals, a test) says so
// with `std::move(call).unguarded()` and a `// unowned: <reason>` on the line; the coroutine
// shapes check refuses an unguarded() without one in src/.
//
// A coroutine may return ServerCall<T> like a task: its promise is the task's, and the task the
// promise makes becomes the call.

#include <QCoroTask>

#include <utility>

template <typename T = void>
class [[nodiscard]] ServerCall {
 public:
  using promise_type = typename QCoro::Task<T>::promise_type;

  // Implicit: a coroutine's return object is made from the promise's task.
  ServerCall(QCoro::Task<T>&& task) : task_(std::move(task)) {}  // NOLINT(google-explicit-constructor)
  ServerCall(ServerCall&&) noexcept = default;
  ServerCall& operator=(ServerCall&&) noexcept = default;
  ServerCall(const ServerCall&) = delete;
  ServerCall& operator=(const ServerCall&) = delete;

  // The bare task, for code that touches nothing an answer could outlive.
  QCoro::Task<T> unguarded() && { return std::move(task_); }

 private:
  QCoro::Task<T> task_;
};
