#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

// The warning before sign-out: everything on this device is wiped. Closes with true for
// "Sign Out", false for "Cancel". English only.
class SignOutSheet : public QWidget {
  Q_OBJECT
 public:
  explicit SignOutSheet(QWidget* parent = nullptr);

  // Opens the sheet over the window of `context` (a dialog on a desktop-wide window); true only
  // when "Sign Out" was pressed.
  static QCoro::Task<bool> ask(QWidget* context);

  static QString warningText();

 private:
  QPushButton* cancel_;
  QPushButton* confirm_;
};
