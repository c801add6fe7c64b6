/*
 * Swaps a push button's text for a centred white spinner while busy. setLabel stores the label, so
 * a label set while busy appears only when setBusy(false) restores the text. The focus state is
 * captured on entering busy and restored on leaving it.
 */
#include "widgets/busy_button.h"

#include "widgets/busy_spinner.h"

BusyButton::BusyButton(QWidget* parent) : QPushButton(parent), spinner_(new BusySpinner(18, 2.0, this)) {
  spinner_->setColor(Qt::white);
  spinner_->hide();
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(48);
}

void BusyButton::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label);
  if (!busy_) setText(label);
}

void BusyButton::setBusy(bool busy) {
  // Captured only on the change into busy, so calling setBusy(true) twice keeps the first capture.
  if (busy && !busy_) focusReturn_ = FocusReturn::around(this, [this] { setEnabled(false); });
  busy_ = busy;
  setEnabled(!busy);
  setText(busy ? QString() : label_);
  spinner_->setVisible(busy);
  if (!busy) focusReturn_.restore();
}

void BusyButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // Recentres the spinner on every resize, since it is a plain child outside any layout.
  spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}
