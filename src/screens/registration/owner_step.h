#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "providers/registration_flow_provider.h"

class AppLocalizations;
class BusyButton;
class FormField;
class ProviderContainer;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class ReferralSourceDropdown;

// The wizard's last step: the owner's name and password, how they heard of us, the terms, and the
// button that creates the account and goes home signed in.
class OwnerStep : public QWidget {
  Q_OBJECT
 public:
  OwnerStep(ProviderContainer& container, RegistrationFlowNotifier& flow, QWidget* parent = nullptr);

  void focusFirstField();
  void pickReferral(const QString& source);
  // Hands an address of the terms or the privacy page to the system's browser; only an absolute
  // http or https address goes.
  void openLegalUrl(const QString& address);

  static QString termsUrl();
  static QString privacyUrl();

  // The text of the flow's error: the flow's own message, except where the step words a known
  // code itself (a sign-up that may already have gone through).
  static QString localizedError(const RegistrationFlowState& state, const AppLocalizations& l);

 private:
  void submit();
  // Sign-in with the sign-up's contact filled in, in place of the wizard.
  void signInInstead();
  static QCoro::Task<> createAccount(QPointer<OwnerStep> self);
  bool validate();
  void render();
  void relabel(const AppLocalizations& l);

  ProviderContainer& container_;
  RegistrationFlowNotifier& flow_;
  std::optional<QString> referral_;
  bool autoValidate_ = false;

  QLabel* title_;
  QLabel* subtitle_;
  FormField* name_;
  FormField* password_;
  FormField* confirm_;
  QLabel* referralQuestion_;
  ReferralSourceDropdown* referralPicker_;
  FormField* referralOther_;
  QCheckBox* terms_;
  QLabel* termsText_;
  QFrame* errorBox_;
  QLabel* errorText_;
  QPushButton* signIn_;
  BusyButton* create_;
};
