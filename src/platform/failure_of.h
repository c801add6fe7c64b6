#pragma once

// Awaits a task for its outcome only: the failure it ended with, or none. For callers that show
// a failure as state rather than pass it on.
//
//   auto seeding = failureOf(repository_.seedFromService());
//   const std::exception_ptr failure = co_await std::move(seeding);

#include <QCoroTask>

#include <exception>

// A task's failure as a value (a task cannot carry an exception_ptr as its result itself).
struct TaskFailure {
  std::exception_ptr error;
  operator std::exception_ptr() const { return error; }  // NOLINT: read as the failure itself
};

template <class T>
QCoro::Task<TaskFailure> failureOf(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    co_return TaskFailure{std::current_exception()};
  }
  co_return TaskFailure{};
}
