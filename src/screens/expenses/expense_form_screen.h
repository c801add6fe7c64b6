#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/accounting_models.h"

class FormSubmitButton;
class ProviderContainer;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SectionCard;

// Records a new expense (stored on the device and queued, so it works offline) or changes one of
// today's (straight to the server, or on the device while its create is still queued).
// Validation runs on submit; a new expense needs a category, an edit keeps the expense's own,
// none included, unless the user picks one. A new category can be created from here in a sheet;
// it is stored and selected at once.
class ExpenseFormScreen : public QWidget {
  Q_OBJECT
 public:
  ExpenseFormScreen(ProviderContainer& container, std::optional<Expense> expense, QWidget* parent = nullptr);
  ~ExpenseFormScreen() override;

  bool isEditing() const { return expense_.has_value(); }
  const QList<ExpenseCategory>& categories() const { return categories_; }
  std::optional<QString> selectedCategoryId() const { return selectedCategoryId_; }
  bool isSubmitting() const { return submitting_; }

  void submit();
  void openNewCategory();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void relabel();
  void showCategories();
  void leave();
  bool validate();
  QCoro::Task<> loadCategories();
  QCoro::Task<> save();
  QCoro::Task<> newCategory();

  ProviderContainer& container_;
  std::optional<Expense> expense_;
  QList<ExpenseCategory> categories_;
  std::optional<QString> selectedCategoryId_;
  bool loadingCategories_ = false;
  bool submitting_ = false;
  std::optional<QString> loadError_;
  bool started_ = false;

  QLabel* title_;
  QStackedWidget* body_;
  QLabel* loadErrorText_;
  QPushButton* retry_;
  SectionCard* categoryCard_;
  SectionCard* detailCard_;
  QLabel* categoryLabel_;
  QComboBox* category_;
  QLabel* categoryError_;
  QPushButton* newCategory_;
  QLabel* descriptionLabel_;
  QPlainTextEdit* description_;
  QLabel* descriptionError_;
  QLabel* amountLabel_;
  QLineEdit* amount_;
  QLabel* amountError_;
  QLabel* receiptLabel_;
  QLineEdit* receipt_;
  FormSubmitButton* submit_;
};
