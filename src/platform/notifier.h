#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// Base of every notifier: one signal that says "a new state was published".
class NotifierBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void changed();
};

// Holds one immutable state value and replaces it as a whole. The published value is never
// mutated in place: readers may keep a copy of `state()` and compare it with the next one.
template <class State>
class StateNotifier : public NotifierBase {
 public:
  using StateType = State;

  explicit StateNotifier(State initial = State{}, QObject* parent = nullptr)
      : NotifierBase(parent), state_(std::move(initial)) {}

  const State& state() const { return state_; }

 protected:
  void setState(State next) {
    state_ = std::move(next);
    emit changed();
  }

 private:
  State state_;
};

// A plain value that others can watch; used for simple providers that hold one setting
// (a selected tab, a theme mode) and for derived values.
template <class T>
class ValueNotifier : public NotifierBase {
 public:
  explicit ValueNotifier(T initial = T{}, QObject* parent = nullptr)
      : NotifierBase(parent), value_(std::move(initial)) {}

  const T& value() const { return value_; }

  // Publishes only a real change, so watchers are not woken for nothing.
  void setValue(T next) {
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      if (next == value_) return;
    }
    value_ = std::move(next);
    emit changed();
  }

 private:
  T value_;
};

// The state of a value that is loaded asynchronously: loading, loaded, or failed.
template <class T>
struct AsyncValue {
  bool isLoading = true;
  std::optional<T> value;
  std::optional<QString> error;

  static AsyncValue loading() { return {}; }
  static AsyncValue data(T v) { return {false, std::move(v), std::nullopt}; }
  static AsyncValue failure(QString e) { return {false, std::nullopt, std::move(e)}; }
  bool hasValue() const { return value.has_value(); }
  bool hasError() const { return error.has_value(); }
};
