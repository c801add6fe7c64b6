#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

#include "models/sales_models.h"

class AppLocalizations;

// The sales tab's order history as list rows: a day header, then that day's orders, for each day
// in the order its first order appears. Holds the state's list itself (shared, never copied) and
// only the row layout beside it. A new list or search shows its first orders at once and the
// rest from the next turn of the event loop, so the first frame costs the same however long the
// history is.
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
  // Day headers take neither the keyboard nor a selection: the arrows step from order to order.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Kind kindAt(int row) const { return rows_[size_t(row)].order < 0 ? Kind::header : Kind::order; }
  // The order of an order row; the label of a header row.
  const SaleOrder& orderAt(int row) const { return orders_[rows_[size_t(row)].order]; }
  const QString& labelAt(int row) const { return labels_[rows_[size_t(row)].label]; }
  int orderCount() const { return int(rows_.size()) - int(labels_.size()); }
  // Whether every order of the list has been placed (the rest follows a turn later).
  bool isComplete() const { return scanned_ >= orders_.size(); }

  // Matching orders placed before the first frame; the rest follow.
  static constexpr int kFirstOrders = 300;

 private:
  struct Row {
    int order;  // -1 for a day header
    int label;
  };
  struct Group {
    qint64 day;  // Julian day; 0 for no time
    std::vector<int> orders;
  };

  // Places the next `matches` orders that the search keeps.
  void scan(qsizetype matches);
  void publishRows();

  QList<SaleOrder> orders_;
  QString query_;
  QDate today_;
  const AppLocalizations* l10n_ = nullptr;
  qsizetype scanned_ = 0;
  quint64 generation_ = 0;
  std::vector<Group> groups_;
  std::unordered_map<qint64, size_t> groupOf_;
  QStringList labels_;
  std::vector<Row> rows_;
};
