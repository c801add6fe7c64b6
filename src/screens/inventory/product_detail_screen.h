#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "models/inventory_models.h"
#include "providers/inventory_provider.h"

class PageAppBar;
class ProductDetailNotifier;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
struct RouteState;

// One product, read-only: the local row when the device has it, else the server's copy. The
// edit action and the archive button are there for a user holding "products:manage"; a
// successful save or archive (here or in the edit form over this page) closes the page.
class ProductDetailScreen : public QWidget {
  Q_OBJECT
 public:
  ProductDetailScreen(ProviderContainer& container, QString productId, QWidget* parent = nullptr);

  static QWidget* forRoute(ProviderContainer& container, const RouteState& state);

  const QString& productId() const { return productId_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void start();
  void render();
  void renderLoaded(const Product& product);
  void clearActions();
  void onFormState();
  void retry();
  void goBack();
  QCoro::Task<> confirmArchive(Product product);

  ProviderContainer& container_;
  QString productId_;
  bool started_ = false;
  ProductDetailNotifier* detail_ = nullptr;
  ProductFormNotifier* form_ = nullptr;
  InventoryNotifier* inventory_ = nullptr;
  ProductFormState lastFormState_;

  PageAppBar* appBar_;
  QWidget* actions_;
  QStackedWidget* states_;
  QLabel* failure_;
  QWidget* failedPage_;
  QWidget* loadedPage_ = nullptr;
};
