#pragma once

#include "platform/server_call.h"

#include <QByteArray>
#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until the task ends and gives its result, or rethrows its exception.
// (QCoro::waitFor of this QCoro version never returns when the task throws.) A task that does
// not end within the timeout fails the call with std::runtime_error.
//
// The exception stays catchable, so a test can expect it (QVERIFY_THROWS_EXCEPTION, try/catch).
// One that nobody catches escapes the test function: QtTest then marks the function failed and
// gives up on the class, so the test's main (test_main.cpp) catches it, reports its text and
// runs the class's remaining functions. To know where to go on, the helper notes the test
// function each exception it passes on was thrown in.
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

// The exception awaitTask passed on last, and the test function it was thrown in.
struct RethrownFailure {
  std::exception_ptr error;
  QByteArray testFunction;
};
inline RethrownFailure& lastRethrown() {
  static RethrownFailure failure;
  return failure;
}

[[noreturn]] inline void rethrowInTest(std::exception_ptr error) {
  const char* function = QTest::currentTestFunction();
  lastRethrown() = {error, function ? QByteArray(function) : QByteArray()};
  std::rethrow_exception(error);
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
  if (!outcome.done)
    test_detail::rethrowInTest(std::make_exception_ptr(std::runtime_error("the task did not finish in time")));
  if (outcome.error) test_detail::rethrowInTest(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// A test owns nothing an answer could outlive: it waits on a server call bare.
template <class T>
T awaitTask(ServerCall<T> call, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  return awaitTask(std::move(call).unguarded(), timeout);
}
