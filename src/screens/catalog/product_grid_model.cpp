#include "screens/catalog/product_grid_model.h"

#include <QStringList>

#include <algorithm>

#include "models/product_catalog.h"

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductGridModel::setProducts(std::shared_ptr<const ProductCatalog> owner, QList<const Product*> products,
                                   QDate today) {
  beginResetModel();
  products_ = std::move(products);
  owner_ = std::move(owner);  // after the list: the old products go only once nothing points at them
  today_ = today;
  endResetModel();
}

void ProductGridModel::setColumns(int columns) {
  columns = std::clamp(columns, 1, 2);
  if (columns == columns_) return;
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

const Product* ProductGridModel::productAt(int row, int column) const {
  if (row < 0 || column < 0 || column >= columns_) return nullptr;
  const qsizetype position = qsizetype(row) * columns_ + column;
  return position < products_.size() ? products_.at(position) : nullptr;
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int((products_.size() + columns_ - 1) / columns_);
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  QStringList names, ids;
  for (int column = 0; column < columns_; ++column) {
    if (const Product* p = productAt(index.row(), column)) {
      names << p->name;
      ids << p->id;
    }
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return names.join(QStringLiteral(", "));
    case ProductIdsRole:
      return ids;
    default:
      return {};
  }
}
