#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "providers/registration_flow_provider.h"

class AppLocalizations;
class BusySpinner;
class OtpInput;
class OtpResendTimer;
class QLabel;
class QPushButton;

// The wizard's second step: the six-digit code, checked as soon as the last digit is in, and a
// new code after a countdown.
class OtpStep : public QWidget {
  Q_OBJECT
 public:
  OtpStep(RegistrationFlowNotifier& flow, std::function<void()> advance, std::function<void()> back,
          QWidget* parent = nullptr);

  // The text under the cells for the flow's error.
  static QString localizedError(const RegistrationFlowState& state, const AppLocalizations& l);
  // The countdown for the server's resend wait: 60 when it gave none.
  static int resendSeconds(qint64 cooldown) { return cooldown > 0 ? int(cooldown) : 60; }

  OtpInput* input() const { return input_; }
  void focusFirstField();

 private:
  static QCoro::Task<> check(QPointer<OtpStep> self, QString code);
  static QCoro::Task<> resend(QPointer<OtpStep> self);
  void render();
  void relabel(const AppLocalizations& l);

  RegistrationFlowNotifier& flow_;
  std::function<void()> advance_;
  std::function<void()> back_;
  bool localError_ = false;

  QLabel* title_;
  QLabel* sentTo_;
  QLabel* contact_;
  QPushButton* change_;
  OtpInput* input_;
  QWidget* errorRow_;
  QLabel* errorText_;
  OtpResendTimer* timer_;
  BusySpinner* busy_;
};
