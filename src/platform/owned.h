#pragma once

// The one guard for a server call awaited by a notifier, an editor or a repository:
//
//   auto request = service_->getOrders(100);
//   const QList<SaleOrder> orders = co_await owned(this, std::move(request));
//
// The HTTP client resumes every request it still holds when it is destroyed, so a server call
// may finish (with its value or its abort) after the object that awaited it is gone. When the
// owner is gone at that moment, the awaiting coroutine is never resumed: no member code after
// the await runs, and no `catch` around it sees the abort. While the owner lives, the value or
// the exception passes through unchanged.
//
// Why the awaiting coroutine is abandoned rather than ended:
// - resuming it with an exception would run every `catch (...)` around the await, and those
//   touch members;
// - destroying its frame is not ours to do: a QCoro task's frame is shared with the `Task`
//   object its caller holds, whose destructor reads the frame's promise afterwards.
// So its frame stays suspended for good, and so does whatever awaits it (owner code, or the
// detached runner); this happens only for requests in flight when their owner dies.
//
// An owner is a QObject (watched through a QPointer) or a `LifeTracked` object (watched through
// a weak reference to a token that dies with it).

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "platform/server_call.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// A base for an owner that is no QObject: its token dies with it. A copy is another owner with
// its own token.
class LifeTracked {
 public:
  LifeTracked() = default;
  LifeTracked(const LifeTracked&) : LifeTracked() {}
  LifeTracked& operator=(const LifeTracked&) { return *this; }
  std::weak_ptr<const void> lifeWatch() const { return alive_; }

 protected:
  ~LifeTracked() = default;

 private:
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

namespace owned_detail {

// Tells whether the owner still lives.
class OwnerWatch {
 public:
  explicit OwnerWatch(const QObject* owner) : object_(const_cast<QObject*>(owner)), byObject_(true) {}
  explicit OwnerWatch(const LifeTracked* owner) : token_(owner->lifeWatch()) {}
  // The code after the await uses `needed` too (say a repository the owner holds by reference,
  // which its container may destroy while the owner is still held elsewhere).
  OwnerWatch& alsoNeeds(const LifeTracked* needed) {
    needed_ = needed->lifeWatch();
    hasNeeded_ = true;
    return *this;
  }
  bool alive() const {
    if (hasNeeded_ && needed_.expired()) return false;
    return byObject_ ? !object_.isNull() : !token_.expired();
  }

 private:
  QPointer<QObject> object_;
  std::weak_ptr<const void> token_;
  std::weak_ptr<const void> needed_;
  bool byObject_ = false;
  bool hasNeeded_ = false;
};

template <typename T>
class OwnedAwaiter {
 public:
  OwnedAwaiter(OwnerWatch owner, QCoro::Task<T>&& task) : owner_(std::move(owner)), task_(std::move(task)) {}

  bool await_ready() const noexcept { return false; }

  // The relay awaits the task and resumes `awaiting` only while the owner lives. Nothing here
  // touches `this` after the relay starts: it may already have resumed the awaiting coroutine.
  void await_suspend(std::coroutine_handle<> awaiting) {
    [[maybe_unused]] auto relay = relayTo(std::move(task_), owner_, this, awaiting);
  }

  T await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return std::move(*value_);
  }

 private:
  // `self` lives in the awaiting coroutine's frame, which stays suspended until resumed here.
  static QCoro::Task<> relayTo(QCoro::Task<T> task, OwnerWatch owner, OwnedAwaiter* self,
                               std::coroutine_handle<> awaiting) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
      } else {
        self->value_.emplace(co_await std::move(task));
      }
    } catch (...) {
      self->error_ = std::current_exception();
    }
    if (owner.alive()) awaiting.resume();
  }

  OwnerWatch owner_;
  QCoro::Task<T> task_;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value_{};
  std::exception_ptr error_;
};

}  // namespace owned_detail

template <typename T>
owned_detail::OwnedAwaiter<T> owned(const QObject* owner, QCoro::Task<T>&& task) {
  return {owned_detail::OwnerWatch(owner), std::move(task)};
}

template <typename T>
owned_detail::OwnedAwaiter<T> owned(const LifeTracked* owner, QCoro::Task<T>&& task) {
  return {owned_detail::OwnerWatch(owner), std::move(task)};
}

// The same for an owner whose code after the await also uses `needed`: it resumes only while
// both live.
//
//   const StaffUser created = co_await owned(this, &repository_, std::move(creating));
template <typename Owner, typename T>
owned_detail::OwnedAwaiter<T> owned(const Owner* owner, const LifeTracked* needed, QCoro::Task<T>&& task) {
  return {owned_detail::OwnerWatch(owner).alsoNeeds(needed), std::move(task)};
}

// The same for a server call (platform/server_call.h): the only way to await one.
template <typename T>
owned_detail::OwnedAwaiter<T> owned(const QObject* owner, ServerCall<T>&& call) {
  return owned(owner, std::move(call).unguarded());
}

template <typename T>
owned_detail::OwnedAwaiter<T> owned(const LifeTracked* owner, ServerCall<T>&& call) {
  return owned(owner, std::move(call).unguarded());
}

template <typename Owner, typename T>
owned_detail::OwnedAwaiter<T> owned(const Owner* owner, const LifeTracked* needed, ServerCall<T>&& call) {
  return owned(owner, needed, std::move(call).unguarded());
}
