#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "models/inventory_models.h"
#include "providers/inventory_provider.h"
#include "widgets/page.h"

class LoadStates;
class ProductDetailNotifier;
class ProviderContainer;
class QVBoxLayout;
class QWidget;

// One product, read-only: the local row when the device has it, else the server's copy. The
// edit action and the archive button are there for a user holding "products:manage"; a
// successful save or archive (here or in the edit form over this page) closes the page.
class ProductDetailScreen : public Page {
  Q_OBJECT
 public:
  ProductDetailScreen(ProviderContainer& container, QString productId, QWidget* parent = nullptr);

  const QString& productId() const { return productId_; }

 protected:
  void onFirstShow() override;

 private:
  void render();
  void renderLoaded(const Product& product);
  void clearActions();
  void retry();
  QCoro::Task<> confirmArchive(Product product);

  QString productId_;
  std::shared_ptr<ProductDetailNotifier> detail_;
  ProductFormNotifier* form_ = nullptr;
  InventoryNotifier* inventory_ = nullptr;
  bool shownBusy_ = false;

  QWidget* actions_;
  LoadStates* states_;
  QVBoxLayout* loadedColumn_;
  QWidget* loadedPage_ = nullptr;
};
