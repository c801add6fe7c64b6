#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "models/inventory_models.h"

class FormSubmitButton;
class InventoryNotifier;
class PageAppBar;
class ProductFormNotifier;
class ProviderContainer;
class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
struct RouteState;

// The unit codes a product may be given, in the order they are offered.
const QStringList& productUnitOptions();

// Creates a product, or edits the one it is given. A new product is written on the device and
// queued; an edit or an archive goes to the server. Opens only for a user holding
// "products:manage"; closes itself once after a successful save or archive.
class ProductFormScreen : public QWidget {
  Q_OBJECT
 public:
  ProductFormScreen(ProviderContainer& container, std::optional<Product> product, QWidget* parent = nullptr);

  // The page of "/inventory/products/new", or of the edit route with the `Product` handed along.
  static QWidget* forRoute(ProviderContainer& container, const RouteState& state);

  bool isEditing() const { return product_.has_value(); }
  QString unit() const { return unit_; }
  std::optional<QString> categoryId() const { return categoryId_; }
  std::optional<QDate> expiryDate() const { return expiryDate_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field {
    QLabel* label = nullptr;
    QWidget* editor = nullptr;
    QLabel* error = nullptr;
  };

  void start();
  void relabel();
  void renderUnits();
  void renderCategories();
  void renderExpiry();
  void onFormState();
  bool validate();
  OrderedJsonObject requestMap() const;
  void submit();
  QCoro::Task<> confirmArchive();
  QCoro::Task<> pickExpiryDate();
  QCoro::Task<> showNewCategorySheet();
  void goBack();
  void showFieldError(const Field& field, const std::optional<QString>& error);

  ProviderContainer& container_;
  std::optional<Product> product_;
  QString unit_ = QStringLiteral("pcs");
  std::optional<QString> categoryId_;
  bool isActive_ = true;
  std::optional<QDate> expiryDate_;
  bool pendingToast_ = false;
  bool saveSeen_ = false;
  bool started_ = false;
  bool allowed_ = false;
  ProductFormNotifier* form_ = nullptr;
  InventoryNotifier* inventory_ = nullptr;
  QList<Category> categories_;  // as last rendered

  PageAppBar* appBar_;
  QToolButton* archive_;
  QWidget* column_;
  QWidget* basicCard_;
  QWidget* pricingCard_;
  QWidget* inventoryCard_;
  Field name_, unitField_, category_, cost_, selling_, initialQuantity_, reorder_, expiry_;
  QLineEdit* nameEdit_;
  QComboBox* unitBox_;
  QComboBox* categoryBox_;
  QToolButton* newCategory_;
  QLineEdit* costEdit_;
  QLineEdit* sellingEdit_;
  QLineEdit* initialQuantityEdit_ = nullptr;
  QLabel* initialQuantityHint_ = nullptr;
  QLineEdit* reorderEdit_;
  QLineEdit* expiryField_;
  QAction* expiryCalendar_;
  QAction* expiryClear_;
  QAbstractButton* activeSwitch_;
  QLabel* activeTitle_;
  QLabel* activeSubtitle_;
  FormSubmitButton* submit_;
};
