#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "models/sales_models.h"

class AppLocalizations;

// The sales tab's order history as list rows: a day header, then that day's orders, for each day
// in the order its first order appears. Holds the state's list itself (shared, never copied) and
// only the row layout beside it, so a search or a new list costs one pass over the orders.
class OrderListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, OrderIdRole };
  enum class Kind { header, order };

  explicit OrderListModel(QObject* parent = nullptr);

  // Shows the orders of `orders` that the search `query` keeps (see SalesState::matchesSearch),
  // grouped by day against `today`, with day labels in the language of `l10n`.
  void setOrders(const QList<SaleOrder>& orders, const QString& query, QDate today, const AppLocalizations& l10n);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  Kind kindAt(int row) const { return rows_[size_t(row)].order < 0 ? Kind::header : Kind::order; }
  // The order of an order row; the label of a header row.
  const SaleOrder& orderAt(int row) const { return orders_[rows_[size_t(row)].order]; }
  const QString& labelAt(int row) const { return labels_[rows_[size_t(row)].label]; }
  int orderCount() const { return int(rows_.size()) - int(labels_.size()); }

 private:
  struct Row {
    int order;  // -1 for a day header
    int label;
  };

  QList<SaleOrder> orders_;
  QStringList labels_;
  std::vector<Row> rows_;
};
