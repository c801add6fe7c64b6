#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppLocalizations;
class BusyButton;
class QAction;
class ProviderContainer;
class QButtonGroup;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The route "/forgot-password": ask for a reset code for a telephone number, e-mail address
// or Staff ID, then set a new password with that code.
class ForgotPasswordScreen : public QWidget {
  Q_OBJECT
 public:
  enum class IdentifierMode { phone, email, staffId };

  explicit ForgotPasswordScreen(ProviderContainer& container, QWidget* parent = nullptr);

  static QString maskPhone(const QString& text);
  static QString maskEmail(const QString& text);

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void setMode(IdentifierMode mode);
  void paintModeIcons();
  void focusFirstField();
  void showStep(bool codeSent);
  bool validateStep1();
  bool validateStep2();
  void relabel(const AppLocalizations& l);
  void goBack();
  void requestOtp();
  void resetPassword();
  void setBusy(bool busy);

  ProviderContainer& container_;
  IdentifierMode mode_ = IdentifierMode::phone;
  bool busy_ = false;
  bool codeSent_ = false;
  bool focusedOnce_ = false;
  QString sentTo_;

  QLabel* appBarTitle_;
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
