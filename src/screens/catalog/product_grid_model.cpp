#include "screens/catalog/product_grid_model.h"

#include <QStringList>

#include <algorithm>

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductGridModel::setSource(std::function<bool()> hasMore, std::function<void()> more) {
  hasMore_ = std::move(hasMore);
  more_ = std::move(more);
}

void ProductGridModel::resetProducts(const QList<Product>& products, QDate today) {
  beginResetModel();
  products_ = products;
  today_ = today;
  endResetModel();
}

void ProductGridModel::setProducts(const QList<Product>& products, QDate today) {
  const bool sameDay = today == today_;
  today_ = today;
  if (products.constData() == products_.constData() && products.size() == products_.size()) {
    if (!sameDay && rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  const qsizetype oldSize = products_.size();
  const qsizetype newSize = products.size();
  const qsizetype shorter = std::min(oldSize, newSize);
  qsizetype head = 0;
  while (head < shorter && products_.at(head).id == products.at(head).id) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && products_.at(oldSize - 1 - tail).id == products.at(newSize - 1 - tail).id) ++tail;
  const int oldRows = rowsFor(oldSize);
  const int newRows = rowsFor(newSize);
  if (columns_ == 1) {
    // Products [head, oldSize - tail) of the old list became [head, newSize - tail) of the new one.
    const qsizetype oldMiddle = oldSize - tail - head;
    const qsizetype newMiddle = newSize - tail - head;
    if (oldMiddle > newMiddle) {
      beginRemoveRows({}, int(head + newMiddle), int(head + oldMiddle - 1));
      products_.remove(head + newMiddle, oldMiddle - newMiddle);
      endRemoveRows();
    } else if (newMiddle > oldMiddle) {
      beginInsertRows({}, int(head + oldMiddle), int(head + newMiddle - 1));
      products_.insert(head + oldMiddle, newMiddle - oldMiddle, products.at(head + oldMiddle));
      endInsertRows();
    }
  } else if (newRows < oldRows) {
    // Pairs after the change shift by a card: rows go at the end, the rest is repainted.
    beginRemoveRows({}, newRows, oldRows - 1);
    products_.resize(qsizetype(newRows) * columns_);
    endRemoveRows();
  } else if (newRows > oldRows) {
    beginInsertRows({}, oldRows, newRows - 1);
    products_.resize(qsizetype(newRows) * columns_);
    endInsertRows();
  }
  products_ = products;  // shared with the state from here on
  const int first = sameDay ? int(std::min(head, newSize) / columns_) : 0;
  if (newRows > first) emit dataChanged(index(first), index(newRows - 1));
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
  return position < products_.size() ? &products_.at(position) : nullptr;
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return rowsFor(products_.size());
}

bool ProductGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && hasMore_ && hasMore_();
}

void ProductGridModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid() && more_) more_();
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
