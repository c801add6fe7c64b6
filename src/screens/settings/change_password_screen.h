#pragma once

#include <QString>

#include "router/back_handler.h"
#include "widgets/page.h"

class FormField;
class FormSubmitButton;
class QLabel;

// Changes the signed-in user's password. In the forced mode (a temporary password, or the route
// asked for it) the page has no way back: no arrow, Esc and Alt+Left do nothing, and it is left
// only by setting the password, which goes to the session's home replacing the stack. Otherwise
// it asks for the current password first and closes after the change. Texts are checked and sent
// as typed, without trimming.
class ChangePasswordScreen : public Page, public BackHandler {
  Q_OBJECT
 public:
  // Forced when `forced` is given or the session says the password must change.
  ChangePasswordScreen(ProviderContainer& container, bool forced, QWidget* parent = nullptr);

  bool isForced() const { return forced_; }

  // Forced: every back request (Esc, Alt+Left, the window's) is refused.
  bool handleBack() override { return forced_; }

  // The checks of the three fields: the text shown under the field, empty when it passes.
  static QString currentPasswordError(const QString& current);
  static QString newPasswordError(const QString& password);
  static QString confirmPasswordError(const QString& password, const QString& confirm);

 protected:
  void onFirstShow() override;
  void showEvent(QShowEvent* event) override;

 private:
  bool validate();
  void submit();
  void finish(bool flagCleared, const QString& clearFailure);

  bool forced_;
  FormField* current_ = nullptr;
  FormField* new_ = nullptr;
  FormField* confirm_ = nullptr;
  FormSubmitButton* submit_ = nullptr;
};
