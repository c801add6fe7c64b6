#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "widgets/page.h"

class AppLocalizations;
class BusyButton;
class QAction;
class ProviderContainer;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The sign-in form: in the desktop layout's right-hand panel (`embedded`) or in a sheet.
class LoginSheet : public QWidget {
  Q_OBJECT
 public:
  LoginSheet(ProviderContainer& container, bool embedded, QWidget* parent = nullptr);

  static std::optional<QString> validateIdentifier(const QString& text, const AppLocalizations& l10n);
  static std::optional<QString> validatePassword(const QString& text, const AppLocalizations& l10n);

  // The page whose action the sign-in is (one sign-in at a time, whichever form started it); the
  // form itself when none is given.
  void setActionOwner(QWidget* owner) { actionOwner_ = owner; }

  // Validates, signs in and navigates; ignored while a sign-in is running.
  void login();
  // Fills in the identifier (a sign-up that may have gone through); the password takes the focus.
  void fillIdentifier(const QString& identifier);

 protected:
  void showEvent(QShowEvent*) override;

 private:
  // Signs in, asking first when the device holds another business's unsent writes: true when
  // signed in, false when the person kept them. A refused sign-in throws.
  static QCoro::Task<bool> signIn(QPointer<LoginSheet> self, ProviderContainer* container, QString identifier,
                                  QString password);
  static QCoro::Task<bool> confirmDeletingUnsentChanges(QPointer<LoginSheet> self, int count);
  // Where a signed-in session goes: the forced password change, the agent workspace or home.
  static void enterSession(QPointer<LoginSheet> self, ProviderContainer* container);
  bool validate();
  void leaveTo(const QString& location, bool push);

  ProviderContainer& container_;
  const bool embedded_;
  QPointer<QWidget> actionOwner_;
  bool focusedOnce_ = false;
  QLabel* title_;
  QLabel* subtitle_;
  QLineEdit* identifier_;
  QLabel* identifierError_;
  QLineEdit* password_;
  QAction* eye_;
  QLabel* passwordError_;
  QPushButton* forgot_;
  BusyButton* submit_;
  QLabel* newTo_;
  QPushButton* create_;
};

// The route "/login": the hero with the embedded form on a desktop-wide window, or with the
// two entry buttons on a narrow one. A change of width shows one layout: the sign-in sheet of
// the narrow one closes when the window becomes desktop-wide.
class LoginScreen : public Page {
  Q_OBJECT
 public:
  // `identifier`, when given, is filled into the form (the sheet's on a narrow window, which
  // then opens by itself).
  explicit LoginScreen(ProviderContainer& container, std::optional<QString> identifier = std::nullopt,
                       QWidget* parent = nullptr);

  // The accent colour of the headline on the darkened photograph.
  static QColor heroAccent();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void applyLayout();
  QCoro::Task<> openLoginSheet();
  void scheduleErrorToast();

  ProviderContainer& container_;
  std::optional<QString> identifier_;
  bool openedForIdentifier_ = false;
  QPointer<LoginSheet> sheet_;
  QWidget* hero_;
  QWidget* narrowTop_;
  QWidget* desktopBrand_;
  QWidget* narrowActions_;
  QWidget* formPanel_;
  LoginSheet* embeddedForm_;
  std::optional<bool> desktop_;
  bool errorToastPending_ = false;
};
