#pragma once

#include <QWidget>

#include <optional>

#include "models/inventory_models.h"

class AppIcon;
class QLabel;

// The stock of a chosen product under its picker: out of stock, low or available, in the
// error, warning or success colour. Hidden without a product or without a stock figure.
class StockBadge : public QWidget {
  Q_OBJECT
 public:
  explicit StockBadge(QWidget* parent = nullptr);

  void setProduct(std::optional<Product> product);
  QString text() const;

 private:
  void render();

  std::optional<Product> product_;
  AppIcon* icon_;
  QLabel* label_;
};
