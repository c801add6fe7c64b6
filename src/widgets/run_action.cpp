/*
 * Runs a page's action as a detached coroutine and shows it busy meanwhile. ActionBusy factories
 * wrap one widget setter each in a guarded lambda, and and_ chains two. runAction refuses while
 * the owner's running marker is set; otherwise it sets the marker and detaches run. run sets busy
 * through FocusReturn, awaits the action and catches any exception. When the owner still exists,
 * it clears the marker and the busy state, restores focus, and then either shows the failure or
 * calls `done`.
 */
#include "widgets/run_action.h"

#include <QAbstractButton>

#include "l10n/app_localizations.h"
#include "utils/superseded.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/form_submit_button.h"
#include "widgets/page.h"

namespace {
// A dynamic property on the owner that marks an action as running; it is one flag per owner
// widget.
constexpr char kRunning[] = "actionRunning";
}

ActionBusy ActionBusy::of(FormSubmitButton* button) {
  // The guard turns the setter into a no-op once the button is deleted, since the task may outlive
  // it.
  QPointer<FormSubmitButton> guarded(button);
  return ActionBusy([guarded](bool busy) {
    if (guarded) guarded->setLoading(busy);
  });
}

ActionBusy ActionBusy::of(BusyButton* button) {
  QPointer<BusyButton> guarded(button);
  return ActionBusy([guarded](bool busy) {
    if (guarded) guarded->setBusy(busy);
  });
}

ActionBusy ActionBusy::of(Page* page) {
  QPointer<Page> guarded(page);
  return ActionBusy([guarded](bool busy) {
    if (guarded) guarded->setBusy(busy);
  });
}

ActionBusy ActionBusy::disabling(QAbstractButton* button) {
  QPointer<QAbstractButton> guarded(button);
  return ActionBusy([guarded](bool busy) {
    if (guarded) guarded->setEnabled(!busy);
  });
}

// The caller's function is used as given, with no guard.
ActionBusy ActionBusy::calling(std::function<void(bool)> set) { return ActionBusy(std::move(set)); }

ActionBusy ActionBusy::hiding(QWidget* widget) {
  QPointer<QWidget> guarded(widget);
  return ActionBusy([guarded](bool busy) {
    if (guarded) guarded->setVisible(!busy);
  });
}

ActionBusy ActionBusy::and_(ActionBusy other) const {
  // Both are copied into the lambda and set in order, first this one, then `other`.
  return ActionBusy([first = *this, second = std::move(other)](bool busy) {
    first.set(busy);
    second.set(busy);
  });
}

namespace action_detail {

bool begin(QWidget* owner) {
  // A null owner, or one whose marker is already set, refuses, so the caller never creates the
  // task.
  if (!owner || owner->property(kRunning).toBool()) return false;
  owner->setProperty(kRunning, true);
  return true;
}

// Expects a live owner; run calls it only after checking the QPointer.
void end(QWidget* owner) { owner->setProperty(kRunning, false); }

void showFailure(QWidget* owner, std::exception_ptr failure) {
  if (isSuperseded(failure)) return;  // the person's later request speaks for both
  showAppToast(owner, AppLocalizations::of(owner).failureText(failure), true);
}

QCoro::Task<> run(QPointer<QWidget> owner, ActionBusy busy, std::function<QCoro::Task<>()> action,
                  std::function<void()> done) {
  // The busy state is set inside FocusReturn::around, with the owner's current focus holder in
  // scope, so focus can be returned after the busy state has disabled or hidden a control.
  FocusReturn focus = FocusReturn::around(owner, [&busy] { busy.set(true); });
  std::exception_ptr failure;
  try {
    // The task is held in a local before co_await. An exception thrown by action() itself is
    // caught below like a failure of the task.
    auto running = action();
    co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  // Owner gone: neither marker, busy state, focus nor toast is touched.
  if (!owner) co_return;
  // The marker is cleared before `done` runs, so `done` may start another action.
  end(owner);
  busy.set(false);
  // Focus is restored after the busy state is off, when the control can take focus again.
  focus.restore();
  if (failure) {
    showFailure(owner, failure);
    co_return;
  }
  if (done) done();
}

}  // namespace action_detail

bool runAction(QWidget* owner, ActionBusy busy, std::function<QCoro::Task<>()> action, std::function<void()> done) {
  if (!action_detail::begin(owner)) return false;
  detach(action_detail::run(owner, std::move(busy), std::move(action), std::move(done)),
         QStringLiteral("action of ") + owner->objectName());
  return true;
}
