#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class BusySpinner;
class QPushButton;

// A resend button behind a countdown. It counts `seconds` down once a second (on the process
// clock, so tests move it on by hand) showing "Didn't get it? Resend in m:ss", and turns into
// "Resend code" when the time is up: never "0:00". A press runs `onResend`; a second press while
// it runs does nothing. A resend that completes (whatever the server answered) starts the full
// countdown again; one that throws leaves the button ready.
class OtpResendTimer : public QWidget {
  Q_OBJECT
 public:
  using Resend = std::function<QCoro::Task<>()>;

  OtpResendTimer(int seconds, Resend onResend, QWidget* parent = nullptr);

  // A new length starts the countdown again from it; the same length changes nothing.
  void setSeconds(int seconds);
  int seconds() const { return seconds_; }
  int remaining() const { return remaining_; }
  bool isBusy() const { return busy_; }
  bool canPress() const { return remaining_ == 0 && !busy_; }
  QPushButton* button() const { return button_; }

  // "m:ss" for a number of seconds: 60 gives "1:00", 125 gives "2:05".
  static QString formatWait(int seconds);
  // The button's text for `remaining` seconds left.
  static QString label(int remaining);

 private:
  void restart();
  void scheduleTick(int generation);
  void tick(int generation);
  void press();
  QCoro::Task<> runResend();
  void refresh();

  int seconds_;
  int remaining_ = 0;
  int generation_ = 0;  // a tick of an earlier countdown changes nothing
  bool busy_ = false;
  Resend onResend_;
  QPushButton* button_;
  BusySpinner* spinner_;
};
