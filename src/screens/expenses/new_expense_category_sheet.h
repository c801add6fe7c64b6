#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "models/accounting_models.h"
#include "widgets/app_bottom_sheet_content.h"

class FormSubmitButton;
class QLabel;
class QLineEdit;

// Creates an expense category on the server from a name. The name must not be blank nor equal,
// case ignored, to one of `existing`; a failure shows under the field and keeps the sheet open.
// Closes with the created category.
class NewExpenseCategorySheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  using Create = std::function<QCoro::Task<ExpenseCategory>(QString)>;

  NewExpenseCategorySheet(QList<ExpenseCategory> existing, Create create, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes with the created category, or none.
  static QCoro::Task<std::optional<ExpenseCategory>> show(QWidget* context, QList<ExpenseCategory> existing,
                                                          Create create);
  using QWidget::show;

  QLineEdit* nameField() const { return name_; }
  QString errorText() const;
  bool isSaving() const { return saving_; }
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> run(QString name);
  void setError(const std::optional<QString>& text);

  QList<ExpenseCategory> existing_;
  Create create_;
  QLineEdit* name_;
  QLabel* error_;
  FormSubmitButton* button_;
  bool saving_ = false;
};
