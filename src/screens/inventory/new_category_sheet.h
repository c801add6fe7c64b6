#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "models/inventory_models.h"
#include "widgets/app_bottom_sheet_content.h"

class FormSubmitButton;
class QLabel;
class QLineEdit;

// Creates a product category from a name: refused without a request when it is blank or names
// a category of `existing` in any letter case; the server's refusal shows under the field.
class NewCategorySheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  using Create = std::function<QCoro::Task<Category>(QString name)>;

  NewCategorySheet(QList<Category> existing, Create create, QWidget* parent = nullptr);

  // Opens the sheet over the window of `context`; completes with the created category, or
  // nothing when the sheet was dismissed.
  static QCoro::Task<std::optional<Category>> show(QWidget* context, QList<Category> existing, Create create);
  using QWidget::show;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> submit();
  void showError(const std::optional<QString>& error);

  QList<Category> existing_;
  Create create_;
  bool submitting_ = false;
  QLabel* subtitle_;
  QLabel* fieldLabel_;
  QLineEdit* name_;
  QLabel* error_;
  FormSubmitButton* button_;
};
