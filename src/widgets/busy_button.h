#pragma once

#include <QPushButton>
#include <QString>

#include "widgets/focus_return.h"

class BusySpinner;

// A full-width button that shows a small spinner in place of its label while busy (and is
// disabled then). A button that had the keyboard focus has it again once it is no longer busy.
class BusyButton : public QPushButton {
  Q_OBJECT
 public:
  explicit BusyButton(QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QString label_;
  bool busy_ = false;
  BusySpinner* spinner_;
  FocusReturn focusReturn_;
};
