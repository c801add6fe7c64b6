/*
 * Lays the shared product list out as rows of cards and keeps the day by which expiry is judged.
 * Each row gets one text naming all its cards.
 */
#include "screens/catalog/product_grid_model.h"

#include <QStringList>

namespace {

// Every field a card, its stock dot or its expiry mark may show.
bool sameCard(const Product& a, const Product& b) {
  // Handed to setSameLook as the test of whether a product's card changed; a field not compared
  // here never marks a card as changed.
  return a.name == b.name && a.sku == b.sku && a.unit == b.unit && a.sellingPrice == b.sellingPrice &&
         a.costPrice == b.costPrice && a.stockQuantity == b.stockQuantity && a.reorderLevel == b.reorderLevel &&
         a.isActive == b.isActive && a.expiryDate == b.expiryDate && a.categoryId == b.categoryId &&
         a.supplierId == b.supplierId && a.tenantId == b.tenantId;
}

}  // namespace

ProductGridModel::ProductGridModel(QObject* parent) : PagedListModel<Product>(parent) { setSameLook(sameCard); }

void ProductGridModel::resetProducts(const QList<Product>& products, QDate today) {
  today_ = today;
  resetRows(products);
}

void ProductGridModel::setProducts(const QList<Product>& products, QDate today) {
  const bool sameDay = today == today_;
  today_ = today;
  setRows(products);
  // Expiry badges depend on today, so a new day repaints every row even where no product changed.
  if (!sameDay) repaintAll();
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // Names and ids of the row's cards from left to right; the last row of an odd list yields one of
  // each.
  QStringList names, ids;
  for (int column = 0; column < columns(); ++column) {
    if (const Product* p = productAt(index.row(), column)) {
      names << p->name;
      ids << p->id;
    }
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // A row with "Rice" and "Sugar" reads "Rice, Sugar".
      return names.join(QStringLiteral(", "));
    case ProductIdsRole:
      return ids;
    default:
      return {};
  }
}
