#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

#include "models/sales_models.h"
#include "utils/ordered_json.h"

class BusyButton;
class FormField;
class QLabel;
class QLineEdit;
class QPushButton;

// A short form for a new customer from the new sale: a name (required) and an optional phone.
// Closes with the created `Customer`; Cancel, Esc and the barrier close it with nothing. A
// failed save keeps it open with its fields and shows the failure as an error toast.
class QuickAddCustomerSheet : public QWidget {
  Q_OBJECT
 public:
  using Create = std::function<QCoro::Task<Customer>(OrderedJsonObject)>;

  explicit QuickAddCustomerSheet(Create create, QWidget* parent = nullptr);

  bool isSaving() const { return saving_; }
  QString nameError() const;

  // Run by the add button and by Return in the phone field.
  void save();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void setSaving(bool saving);
  void relabel();

  Create create_;
  bool saving_ = false;
  bool nameRequired_ = false;
  QLabel* title_;
  QLabel* subtitle_;
  FormField* nameField_;
  QLineEdit* name_;
  FormField* phoneField_;
  QLineEdit* phone_;
  QPushButton* cancel_;
  BusyButton* add_;
};
