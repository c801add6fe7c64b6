#include "widgets/focus_return.h"

#include <utility>

FocusReturn FocusReturn::around(QWidget* context, const std::function<void()>& change) {
  QPointer<QWidget> window = context ? context->window() : nullptr;
  QPointer<QWidget> before = window ? window->focusWidget() : nullptr;
  change();
  FocusReturn kept;
  if (!window || !before) return kept;
  QWidget* after = window->focusWidget();
  if (after == before) return kept;
  // Where Qt sent it is no place the person chose: a key pressed meanwhile goes to no control.
  if (after) after->clearFocus();
  kept.from_ = before;
  return kept;
}

void FocusReturn::restore() {
  const QPointer<QWidget> from = std::exchange(from_, nullptr);
  if (!from || !from->isEnabled() || !from->isVisible()) return;
  if (from->window()->focusWidget()) return;  // the person put it somewhere meanwhile
  from->setFocus(Qt::OtherFocusReason);
}
