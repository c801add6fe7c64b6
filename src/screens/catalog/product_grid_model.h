#pragma once

#include <QDate>
#include <QList>

#include "models/inventory_models.h"
#include "widgets/paged_list_model.h"

// The catalog's products as list rows of one card each (a narrow window) or two side by side (a
// wide one). Shares the rows the inventory state has read so far (keyset pages), so a long list
// costs one row per card pair and nothing more.
class ProductGridModel : public PagedListModel<Product> {
  Q_OBJECT
 public:
  enum Role { ProductIdsRole = Qt::UserRole + 1 };

  explicit ProductGridModel(QObject* parent = nullptr);

  // A new list of rows; `today` is the day expiry is judged by. Only what changed moves or is
  // repainted, so the view keeps its current card and scroll position; a new today repaints all.
  void setProducts(const QList<Product>& products, QDate today);
  // Starts over with a new list (another filter): the view goes back to its top.
  void resetProducts(const QList<Product>& products, QDate today);

  int productCount() const { return int(rows().size()); }
  // The product at (`row`, `column`), or null where the row has no such card (the last row of
  // an odd list).
  const Product* productAt(int row, int column) const { return find(row, column); }
  // Where the product at `position` of the list stands.
  int rowOf(int position) const { return rowOfItem(position); }
  QDate today() const { return today_; }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QDate today_;
};
