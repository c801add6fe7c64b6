#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <optional>

class AppLocalizations;
class BusyButton;
class QAction;
class QButtonGroup;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The route "/forgot-password": ask for a reset code for a telephone number, e-mail address
// or Staff ID, then set a new password with that code. The back arrow always shows: on the
// second step it goes back to the first, otherwise it pops the page or, with nothing under it,
// goes to the sign-in page.
class ForgotPasswordScreen : public Page {
  Q_OBJECT
 public:
  enum class IdentifierMode { phone, email, staffId };

  explicit ForgotPasswordScreen(ProviderContainer& container, QWidget* parent = nullptr);

  static QString maskPhone(const QString& text);
  static QString maskEmail(const QString& text);

 protected:
  void onFirstShow() override;
  void onBack() override;

 private:
  void setMode(IdentifierMode mode);
  void paintModeIcons();
  void focusFirstField();
  void showStep(bool codeSent);
  bool validateStep1();
  bool validateStep2();
  void relabel(const AppLocalizations& l);
  void requestOtp();
  void resetPassword();
  void setBusy(bool busy);

  IdentifierMode mode_ = IdentifierMode::phone;
  bool busy_ = false;
  bool codeSent_ = false;
  QString sentTo_;

  QWidget* steps_;
  QWidget* step1_;
  QWidget* step2_;
  QGraphicsOpacityEffect* stepOpacity_;
  // step 1
  QLabel* step1Title_;
  QLabel* step1Line_;
  QPushButton* modeButtons_[3];
  QWidget* phoneBox_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLineEdit* staffId_;
  QLabel* identifierError_;
  BusyButton* sendButton_;
  QPushButton* backToSignIn_;
  // step 2
  QLabel* step2Title_;
  QLabel* sentMessage_;
  QLineEdit* code_;
  QLabel* codeError_;
  QLineEdit* newPassword_;
  QLabel* newPasswordError_;
  QAction* newPasswordEye_;
  QAction* confirmEye_;
  QLineEdit* confirm_;
  QLabel* confirmError_;
  BusyButton* resetButton_;
  QLabel* noCode_;
  QPushButton* resend_;
};
