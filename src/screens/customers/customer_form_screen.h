#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "models/sales_models.h"
#include "utils/ordered_json.h"
#include "widgets/page.h"

class CustomerNotifier;
class FormField;
class FormSubmitButton;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;

// Creates a customer, or edits the one it is given (name, phone, e-mail, address, and in edit
// mode whether the customer is active). The write is local and queued for the server, so it
// works offline; the page closes when it is stored and stays, with what was typed, when not.
// Without "customers:manage" the page leaves as soon as it shows and saves nothing.
class CustomerFormScreen : public Page {
  Q_OBJECT
 public:
  CustomerFormScreen(ProviderContainer& container, std::optional<Customer> customer, QWidget* parent = nullptr);
  // Edits the stored customer with this id, read when the page first shows (a link to the edit
  // page of any customer, read by the book or not); the page becomes the new-customer form when
  // no customer has that id.
  CustomerFormScreen(ProviderContainer& container, const QString& customerId, QWidget* parent = nullptr);

  bool isEditing() const { return customer_.has_value() || pendingId_.has_value(); }
  // The e-mail check: empty after trimming, or something@something.something.
  static bool isValidEmail(const QString& text);
  // The request the form sends for these texts: the trimmed name, the other texts only when
  // not empty after trimming, and "is_active" only when editing.
  static OrderedJsonObject request(const QString& name, const QString& phone, const QString& email,
                                   const QString& address, std::optional<bool> isActive);

 protected:
  void onFirstShow() override;

 private:
  void relabel();
  bool validate();
  void submit();
  bool mayManage() const;
  QCoro::Task<> readCustomer(QString id);
  void fill(const Customer& customer);

  CustomerNotifier& book_;
  std::optional<Customer> customer_;
  std::optional<QString> pendingId_;  // the customer being read by its id
  bool isActive_ = true;

  FormField* name_ = nullptr;
  FormField* phone_ = nullptr;
  FormField* email_ = nullptr;
  FormField* address_ = nullptr;
  QPlainTextEdit* addressField_ = nullptr;
  QWidget* activeCard_ = nullptr;
  QAbstractButton* activeSwitch_ = nullptr;
  QLabel* activeTitle_ = nullptr;
  QLabel* activeLine_ = nullptr;
  FormSubmitButton* submit_ = nullptr;
};
