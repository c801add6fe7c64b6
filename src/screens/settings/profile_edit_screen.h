#pragma once

#include <QString>

#include <optional>

#include "widgets/page.h"

class FormField;
class QPushButton;

// Edits the signed-in user's name and phone number on the server, then refreshes the session's
// user. The e-mail address shows read-only; both it and the number can be copied. The fields are
// filled once, from the session as it is when the page opens.
class ProfileEditScreen : public Page {
  Q_OBJECT
 public:
  explicit ProfileEditScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The phone field's check: an account that has a number keeps one (the server cannot remove it).
  static QString phoneError(const std::optional<QString>& stored, const QString& typed);

 protected:
  void onFirstShow() override;

 private:
  bool validate();
  void save();
  void copy(FormField* field, const QString& toast);

  std::optional<QString> storedPhone_;
  FormField* name_ = nullptr;
  FormField* email_ = nullptr;
  FormField* phone_ = nullptr;
  QPushButton* save_ = nullptr;
};
