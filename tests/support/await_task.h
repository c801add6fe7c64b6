#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until the task ends and gives its result, or rethrows its exception.
// (QCoro::waitFor of this QCoro version never returns when the task throws.) A task that does
// not end within the timeout fails the call with std::runtime_error.
namespace test_detail {

template <class T>
struct TaskOutcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
  QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<> runCapturing(QCoro::Task<T> task, TaskOutcome<T>* outcome) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->done = true;
  if (outcome->loop) outcome->loop->quit();
}

}  // namespace test_detail

template <class T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  test_detail::TaskOutcome<T> outcome;
  auto runner = test_detail::runCapturing(std::move(task), &outcome);
  if (!outcome.done) {
    QEventLoop loop;
    outcome.loop = &loop;
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    outcome.loop = nullptr;
  }
  if (!outcome.done) throw std::runtime_error("the task did not finish in time");
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}
