#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>

#include <memory>

#include "models/inventory_models.h"

class ProductCatalog;

// The catalog's products as list rows of one card each (a narrow window) or two side by side (a
// wide one). Holds the filtered list of the inventory state (pointers, shared, never copied) and
// the catalog they point into, so a long list costs one row per card pair and nothing more.
class ProductGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ProductIdsRole = Qt::UserRole + 1 };

  explicit ProductGridModel(QObject* parent = nullptr);

  // `owner` keeps the products of `products` alive; `today` is the day expiry is judged by.
  void setProducts(std::shared_ptr<const ProductCatalog> owner, QList<const Product*> products, QDate today);
  // 1 or 2 cards a row.
  void setColumns(int columns);
  int columns() const { return columns_; }

  int productCount() const { return int(products_.size()); }
  // The product at (`row`, `column`), or null where the row has no such card (the last row of
  // an odd list).
  const Product* productAt(int row, int column) const;
  // Where the product at `position` of the list stands.
  int rowOf(int position) const { return position / columns_; }
  QDate today() const { return today_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const ProductCatalog> owner_;
  QList<const Product*> products_;
  QDate today_;
  int columns_ = 1;
};
