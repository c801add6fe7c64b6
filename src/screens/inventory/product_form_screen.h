/*
 * Declares the product form page, which keeps the chosen unit, category, active flag and expiry
 * date in plain fields next to pointers to the widgets that show them. Private methods cover
 * relabelling, rendering the unit, category and expiry controls, validating, building the request
 * and submitting. Archive confirmation, expiry picking and the new-category sheet are coroutine
 * tasks, so each can await a sheet or dialog.
 */
#pragma once

#include <QDate>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "constants/product_units.h"
#include "models/inventory_models.h"
#include "utils/ordered_json.h"
#include "widgets/page.h"

class FormField;
class FormSubmitButton;
class InventoryNotifier;
class NumberField;
class ProductFormNotifier;
class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class SectionCard;

// Creates a product, or edits the one it is given. A new product is written on the device and
// queued; an edit or an archive goes to the server. Opens only for a user holding
// "products:manage"; leaves after a successful save or archive.
class ProductFormScreen : public Page {
  Q_OBJECT
 public:
  ProductFormScreen(ProviderContainer& container, std::optional<Product> product, QWidget* parent = nullptr);

  // True exactly when product_ holds a value; a nullopt product means the form is making a new
  // product.
  bool isEditing() const { return product_.has_value(); }
  QString unit() const { return unit_; }
  std::optional<QString> categoryId() const { return categoryId_; }
  std::optional<QDate> expiryDate() const { return expiryDate_; }

 protected:
  void onFirstShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relabel();
  void renderUnits();
  void renderCategories();
  void renderExpiry();
  bool validate();
  OrderedJsonObject requestMap() const;
  void submit();
  QCoro::Task<> confirmArchive();
  QCoro::Task<> pickExpiryDate();
  QCoro::Task<> showNewCategorySheet();

  std::optional<Product> product_;
  // Starts at "pcs" until another unit is chosen.
  QString unit_ = QStringLiteral("pcs");
  // Nullopt while no category is held.
  std::optional<QString> categoryId_;
  // Starts true, so a new product is active unless switched off.
  bool isActive_ = true;
  std::optional<QDate> expiryDate_;
  bool allowed_ = false;
  ProductFormNotifier* form_ = nullptr;
  InventoryNotifier* inventory_ = nullptr;
  QList<Category> categories_;  // as last rendered

  // Every widget pointer starts as nullptr, so code that runs before the widgets exist must not
  // dereference them.
  QToolButton* archive_ = nullptr;
  SectionCard* basicCard_ = nullptr;
  SectionCard* pricingCard_ = nullptr;
  SectionCard* inventoryCard_ = nullptr;
  FormField* name_ = nullptr;
  FormField* unitField_ = nullptr;
  FormField* category_ = nullptr;
  NumberField* cost_ = nullptr;
  NumberField* selling_ = nullptr;
  NumberField* initialQuantity_ = nullptr;
  NumberField* reorder_ = nullptr;
  FormField* expiry_ = nullptr;
  QComboBox* unitBox_ = nullptr;
  QComboBox* categoryBox_ = nullptr;
  QToolButton* newCategory_ = nullptr;
  QLineEdit* expiryField_ = nullptr;
  QAction* expiryCalendar_ = nullptr;
  QAction* expiryClear_ = nullptr;
  QAbstractButton* activeSwitch_ = nullptr;
  QLabel* activeTitle_ = nullptr;
  QLabel* activeSubtitle_ = nullptr;
  FormSubmitButton* submit_ = nullptr;
};
