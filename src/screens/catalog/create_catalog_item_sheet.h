#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QLabel;

// "Add new": the way to a new product or a new service from a narrow window. Offers "New
// Product" to a user who may manage products and "New Service" to one who may manage services,
// as the session allows when the sheet opens. Each option closes the sheet and opens its form.
class CreateCatalogItemSheet : public QWidget {
  Q_OBJECT
 public:
  explicit CreateCatalogItemSheet(ProviderContainer& container, QWidget* parent = nullptr);

  // Opens the sheet from the bottom of the window of `context`; completes when it closes.
  static QCoro::Task<> show(QWidget* context, ProviderContainer& container);
  using QWidget::show;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void openNewProduct();
  void openNewService();

  ProviderContainer& container_;
  QLabel* title_;
  QWidget* firstOption_ = nullptr;
};
