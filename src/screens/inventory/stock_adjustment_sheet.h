#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "models/inventory_models.h"

class FormField;
class FormSubmitButton;
class InventoryNotifier;
class NumberField;
class ModelCheckedButton;
class ProviderContainer;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

// Records one stock movement of one product ("in", "out" or "adjustment") on the device through
// the inventory's notifier; it is queued for the server. Opened as a bottom sheet on every
// window width.
class StockAdjustmentSheet : public QWidget {
  Q_OBJECT
 public:
  StockAdjustmentSheet(ProviderContainer& container, Product product, std::function<void()> onSaved,
                       QWidget* parent = nullptr);

  // Opens the sheet over the window of `context` and completes when it closes. Does nothing for
  // a user without "inventory:record". `onSaved` runs after a successful save.
  static QCoro::Task<> show(QWidget* context, ProviderContainer& container, Product product,
                            std::function<void()> onSaved = {});
  using QWidget::show;

  QString type() const { return type_; }
  bool isSaving() const;

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void chooseType(const QString& type);
  void relabel();
  bool validate();
  void submit();
  void openProductDetails();

  ProviderContainer& container_;
  InventoryNotifier* inventory_;
  Product product_;
  std::function<void()> onSaved_;
  QString type_ = QStringLiteral("in");

  QScrollArea* scroll_;
  QWidget* body_;
  QLabel* title_;
  QLabel* productName_;
  QLabel* stockPill_ = nullptr;
  QAbstractButton* detailsLink_;
  QLabel* typeHeading_;
  QList<ModelCheckedButton*> tiles_;
  FormField* quantityField_;
  QLineEdit* quantity_;
  NumberField* unitCostField_;
  QWidget* unitCostGap_;
  QLineEdit* unitCost_;
  FormField* notesField_;
  QPlainTextEdit* notes_;
  FormSubmitButton* save_;
};
