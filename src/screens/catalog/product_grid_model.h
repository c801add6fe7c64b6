#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>

#include <functional>

#include "models/inventory_models.h"

// The catalog's products as list rows of one card each (a narrow window) or two side by side (a
// wide one). Shares the rows the inventory state has read so far (keyset pages), so a long list
// costs one row per card pair and nothing more. When the view scrolls near the end of what is
// read, `fetchMore` asks for the next page through `more`; `hasMore` tells whether there is one.
class ProductGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { ProductIdsRole = Qt::UserRole + 1 };

  explicit ProductGridModel(QObject* parent = nullptr);

  void setSource(std::function<bool()> hasMore, std::function<void()> more);
  // A new list of rows; `today` is the day expiry is judged by. Rows appended after the ones
  // shown are inserted, rows written in place are repainted; rows added or taken away in the
  // middle move only the rows after them. The view keeps its current card and scroll position.
  void setProducts(const QList<Product>& products, QDate today);
  // Starts over with a new list (another filter): the view goes back to its top.
  void resetProducts(const QList<Product>& products, QDate today);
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
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  int rowsFor(qsizetype products) const { return int((products + columns_ - 1) / columns_); }

  QList<Product> products_;
  QDate today_;
  int columns_ = 1;
  std::function<bool()> hasMore_;
  std::function<void()> more_;
};
