#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Disabling or hiding the focused widget makes Qt send the keyboard focus on along the Tab chain,
// often round to the page's back button, where Enter pressed again (the natural retry after a
// failed save) would leave the form. FocusReturn runs such a change, keeps the focus on no widget
// while the change lasts, and gives it back afterwards, unless the person has put it somewhere
// meanwhile.
//
//   focusReturn_ = FocusReturn::around(this, [this] { setEnabled(false); });
//   ...
//   setEnabled(true);
//   focusReturn_.restore();
class FocusReturn {
 public:
  FocusReturn() = default;
  // Runs `change` on widgets of `context`'s window and notes whether it took the focus away from
  // the widget that held it.
  static FocusReturn around(QWidget* context, const std::function<void()>& change);
  // Gives the focus back to that widget if it can take it again and no widget has it meanwhile.
  // Only once: a second call does nothing.
  void restore();

 private:
  QPointer<QWidget> from_;
};
