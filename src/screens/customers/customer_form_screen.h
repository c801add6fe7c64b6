#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/sales_models.h"
#include "utils/ordered_json.h"

class BusySpinner;
class CustomerNotifier;
class FormSubmitButton;
class ProviderContainer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

// Creates a customer, or edits the one it is given (name, phone, e-mail, address, and in edit
// mode whether the customer is active). The write is local and queued for the server, so it
// works offline; the page closes when it is stored and stays, with what was typed, when not.
// Without "customers:manage" the page leaves as soon as it shows and saves nothing.
class CustomerFormScreen : public QWidget {
  Q_OBJECT
 public:
  CustomerFormScreen(ProviderContainer& container, std::optional<Customer> customer, QWidget* parent = nullptr);

  bool isEditing() const { return customer_.has_value(); }
  // The e-mail check: empty after trimming, or something@something.something.
  static bool isValidEmail(const QString& text);
  // The request the form sends for these texts: the trimmed name, the other texts only when
  // not empty after trimming, and "is_active" only when editing.
  static OrderedJsonObject request(const QString& name, const QString& phone, const QString& email,
                                   const QString& address, std::optional<bool> isActive);

 protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void relabel();
  void renderSaving();
  bool validate();
  QCoro::Task<> submit();
  void goBack();
  bool mayManage() const;

  ProviderContainer& container_;
  CustomerNotifier& book_;
  std::optional<Customer> customer_;
  bool isActive_ = true;
  bool started_ = false;

  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  BusySpinner* saving_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QLabel* nameError_ = nullptr;
  QLabel* phoneLabel_ = nullptr;
  QLineEdit* phoneField_ = nullptr;
  QLabel* emailLabel_ = nullptr;
  QLineEdit* emailField_ = nullptr;
  QLabel* emailError_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QPlainTextEdit* addressField_ = nullptr;
  QWidget* activeCard_ = nullptr;
  QCheckBox* activeSwitch_ = nullptr;
  QLabel* activeLine_ = nullptr;
  FormSubmitButton* submit_ = nullptr;
};
