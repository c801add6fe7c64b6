#pragma once

// The one way a page runs what a person asked for (save, delete, cancel, pay). An action is a
// task that throws on failure; runAction starts it unless the page's previous action still
// runs, shows the page busy meanwhile (a button's spinner, the app bar's), shows a failure as an
// error toast with its user text, and calls `done` with the result once it succeeded, if the
// page is still there.
//
//   runAction<Customer>(this, ActionBusy::of(submit_),
//       [book, body] { return book->createCustomer(body); },
//       [this](const Customer&) { leave(); });
//
// `action` is called only when the action may start: a task starts running when it is made.
// Whatever the busy state disables or hides, the keyboard focus is back on the control that had
// it (the button pressed) once the action ends, so Enter pressed again retries a failed action.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "platform/detach.h"
#include "widgets/focus_return.h"

class BusyButton;
class FormSubmitButton;
class Page;
class QAbstractButton;

// What shows that an action runs.
class ActionBusy {
 public:
  ActionBusy() = default;
  static ActionBusy of(FormSubmitButton* button);
  static ActionBusy of(BusyButton* button);
  // The app bar's spinner.
  static ActionBusy of(Page* page);
  // A plain button is disabled while the action runs.
  static ActionBusy disabling(QAbstractButton* button);
  // What the page itself does to show it (a page that renders its busy state); called on the
  // page's thread, and not after the page has gone.
  static ActionBusy calling(std::function<void(bool)> set);
  // A widget hidden while the action runs (an action that must not start meanwhile).
  static ActionBusy hiding(QWidget* widget);
  // Several at once.
  ActionBusy and_(ActionBusy other) const;

  void set(bool busy) const {
    if (set_) set_(busy);
  }

 private:
  explicit ActionBusy(std::function<void(bool)> set) : set_(std::move(set)) {}
  std::function<void(bool)> set_;
};

namespace action_detail {

// Whether an action of `owner` runs; marks it so.
bool begin(QWidget* owner);
void end(QWidget* owner);
// The error toast of a failed action (over `owner`'s window).
void showFailure(QWidget* owner, std::exception_ptr failure);

template <class T>
QCoro::Task<> run(QPointer<QWidget> owner, ActionBusy busy, std::function<QCoro::Task<T>()> action,
                  std::function<void(T)> done) {
  FocusReturn focus = FocusReturn::around(owner, [&busy] { busy.set(true); });
  std::optional<T> result;
  std::exception_ptr failure;
  try {
    auto running = action();
    result.emplace(co_await std::move(running));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!owner) co_return;
  end(owner);
  busy.set(false);
  focus.restore();
  if (failure) {
    showFailure(owner, failure);
    co_return;
  }
  if (done) done(std::move(*result));
}

QCoro::Task<> run(QPointer<QWidget> owner, ActionBusy busy, std::function<QCoro::Task<>()> action,
                  std::function<void()> done);

}  // namespace action_detail

template <class T>
bool runAction(QWidget* owner, ActionBusy busy, std::function<QCoro::Task<T>()> action,
               std::function<void(T)> done = {}) {
  if (!action_detail::begin(owner)) return false;
  detach(action_detail::run<T>(owner, std::move(busy), std::move(action), std::move(done)),
         QStringLiteral("action of ") + owner->objectName());
  return true;
}

// An action without a result. Answers false when the page's previous action still runs.
bool runAction(QWidget* owner, ActionBusy busy, std::function<QCoro::Task<>()> action, std::function<void()> done = {});
