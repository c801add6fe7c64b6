#pragma once

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "providers/registration_flow_provider.h"

class AppLocalizations;
class BusyButton;
class FormField;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The wizard's first step: where the code goes (a telephone number or an e-mail address), with
// the other contact optional, and the button that sends the code.
class ContactStep : public QWidget {
  Q_OBJECT
 public:
  ContactStep(RegistrationFlowNotifier& flow, std::function<void()> advance, QWidget* parent = nullptr);

  // The banner's text for the flow's error.
  static QString localizedError(const RegistrationFlowState& state, const AppLocalizations& l);
  static const QRegularExpression& emailRe();

  QLineEdit* phoneEdit() const { return phone_; }
  QLineEdit* emailEdit() const { return email_; }
  void focusFirstField();

 private:
  void send();
  static QCoro::Task<> requestCode(QPointer<ContactStep> self);
  bool validate();
  void placeFields();
  void render();
  void relabel(const AppLocalizations& l);
  void setSecondaryOpen(bool open);
  QLineEdit* primaryEdit() const;

  RegistrationFlowNotifier& flow_;
  std::function<void()> advance_;
  bool autoValidate_ = false;
  bool secondaryOpen_ = false;
  PrimaryChannel channel_;

  QLabel* title_;
  QLabel* subtitle_;
  QPushButton* phoneChannel_;
  QPushButton* emailChannel_;
  QVBoxLayout* primarySlot_;
  QVBoxLayout* secondarySlot_;
  FormField* phoneField_;
  FormField* emailField_;
  QLabel* phonePrefix_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QPushButton* secondaryToggle_;
  QFrame* banner_;
  QLabel* bannerText_;
  BusyButton* send_;
  QLabel* noteIcon_;
  QLabel* note_;
};
