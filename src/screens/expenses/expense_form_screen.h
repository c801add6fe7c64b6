#pragma once

#include <QCoro/QCoroTask>

#include <optional>

#include "models/accounting_models.h"
#include "widgets/page.h"

class FormField;
class FormSubmitButton;
class LoadStates;
class NumberField;
class QComboBox;
class QPushButton;
class SectionCard;

// Records a new expense (stored on the device and queued, so it works offline) or changes one of
// today's (straight to the server, or on the device while its create is still queued).
// Validation runs on submit; a new expense needs a category, an edit keeps the expense's own,
// none included, unless the user picks one. A new category can be created from here in a sheet;
// it is stored and selected at once.
class ExpenseFormScreen : public Page {
  Q_OBJECT
 public:
  ExpenseFormScreen(ProviderContainer& container, std::optional<Expense> expense, QWidget* parent = nullptr);
  ~ExpenseFormScreen() override;

  bool isEditing() const { return expense_.has_value(); }
  const QList<ExpenseCategory>& categories() const { return categories_; }
  std::optional<QString> selectedCategoryId() const { return selectedCategoryId_; }
  bool isSubmitting() const;

  void submit();
  void openNewCategory();

 protected:
  void onFirstShow() override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void relabel();
  void showCategories();
  bool validate();
  QCoro::Task<> loadCategories();
  QCoro::Task<> newCategory();

  std::optional<Expense> expense_;
  QList<ExpenseCategory> categories_;
  std::optional<QString> selectedCategoryId_;
  bool loadingCategories_ = false;
  std::optional<QString> loadError_;

  LoadStates* states_;
  QPushButton* retry_;
  SectionCard* categoryCard_;
  SectionCard* detailCard_;
  FormField* category_;
  QComboBox* categoryBox_;
  QPushButton* newCategory_;
  FormField* description_;
  NumberField* amount_;
  FormField* receipt_;
  FormSubmitButton* submit_;
};
