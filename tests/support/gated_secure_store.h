#pragma once

// An in-memory secure store whose changes (writes and removals) take effect one at a time, in the
// order they began, as the system keychain's do, and each of which can be held or failed:
//
//   auto store = std::make_shared<GatedSecureStore>();
//   store->plan({GatedSecureStore::Fate::pass, GatedSecureStore::Fate::hold});
//   ... the second change from now is held, and every change begun after it waits behind it
//   store->abandonHeld();   // the process was killed: none of them ever reaches the store
//
// A held change has not reached the store; a failed one throws SecureStoreError and stores
// nothing. Reads answer at once with what the store holds.

#include <QList>
#include <QString>

#include <coroutine>
#include <deque>
#include <optional>
#include <utility>

#include "platform/secure_store.h"

class GatedSecureStore : public InMemorySecureStore {
 public:
  enum class Fate { pass, hold, fail };

  // The fates of the next changes, in the order they begin; the ones after the list pass.
  void plan(QList<Fate> fates) {
    plan_ = std::move(fates);
    begun_ = 0;
  }
  // The changes begun since the last plan().
  int begun() const { return begun_; }
  // Whether a change is held (and those begun after it wait behind it).
  bool holding() const { return !waiting_.empty(); }
  // Lets the held change and those waiting behind it go on, in order.
  void release() {
    std::deque<std::coroutine_handle<>> waiting = std::exchange(waiting_, {});
    for (std::coroutine_handle<> change : waiting) change.resume();
  }
  // The process died while they were out: they never reach the store and never answer.
  void abandonHeld() { waiting_.clear(); }

  QCoro::Task<> write(QString key, QString value) override { return change(std::move(key), std::move(value)); }
  QCoro::Task<> remove(QString key) override { return change(std::move(key), std::nullopt); }

 private:
  struct Waiting {
    GatedSecureStore* store;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { store->waiting_.push_back(handle); }
    void await_resume() const noexcept {}
  };

  QCoro::Task<> change(QString key, std::optional<QString> value) {
    const Fate fate = begun_ < plan_.size() ? plan_[begun_] : Fate::pass;
    ++begun_;
    if (fate == Fate::hold || !waiting_.empty()) {
      Waiting turn{this};
      co_await turn;
    }
    if (fate == Fate::fail)
      throw SecureStoreError(QStringLiteral("Secure store change of \"%1\" failed").arg(key).toStdString());
    if (value) {
      auto storing = InMemorySecureStore::write(key, *value);
      co_await std::move(storing);
    } else {
      auto removing = InMemorySecureStore::remove(key);
      co_await std::move(removing);
    }
  }

  QList<Fate> plan_;
  int begun_ = 0;
  std::deque<std::coroutine_handle<>> waiting_;
};
