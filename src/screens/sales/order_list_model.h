#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "models/sales_models.h"

class AppLocalizations;

// The sales tab's order history as list rows: a day header, then that day's orders, for each day
// in the order its first order appears. Holds the orders the sales state has read (shared, never
// copied) and only the row layout beside it. A new list costs what changed: orders kept at the
// start and at the end keep the day worked out for them, day labels are made only for new days
// (or a new today or language), and the view is told only of the rows put in or taken out (a sale
// on top, a next page, a row removed, with their day header when a day starts or empties) and of
// the rows whose card now reads differently. So the current row and the scroll position stay, and
// a list read again with nothing changed moves and repaints nothing. When the view scrolls near the
// end of what is read, `fetchMore` asks for the next page through `more`; `hasMore` tells whether
// there is one.
class OrderListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, OrderIdRole };
  enum class Kind { header, order };

  explicit OrderListModel(QObject* parent = nullptr);

  void setSource(std::function<bool()> hasMore, std::function<void()> more);
  // Shows `orders` (in list order) grouped by day against `today`, with day labels in the
  // language of `l10n`.
  void setOrders(const QList<SaleOrder>& orders, QDate today, const AppLocalizations& l10n);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Day headers take neither the keyboard nor a selection: the arrows step from order to order.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  Kind kindAt(int row) const { return rows_[size_t(row)].order < 0 ? Kind::header : Kind::order; }
  // The order of an order row; the label of a header row.
  const SaleOrder& orderAt(int row) const { return orders_[rows_[size_t(row)].order]; }
  const QString& labelAt(int row) const { return labels_[rows_[size_t(row)].label]; }
  int orderCount() const { return int(orders_.size()); }

 private:
  struct Row {
    int order;  // -1 for a day header
    int label;
    qint64 day;  // Julian day; 0 for no time
  };
  // One row of the old layout against one of the new: the same row (a header of the same day, an
  // order of the same id), and whether what it shows changed.
  enum class Match { other, same, changed };
  Match match(const Row& was, const Row& now, const QList<SaleOrder>& orders, const QStringList& labels,
              bool languageChanged) const;

  QList<SaleOrder> orders_;
  std::vector<qint64> days_;  // the day of each order, as in Row
  QStringList labels_;  // one per day group, in the order of the groups
  std::vector<qint64> labelDays_;  // the day of each label
  std::vector<Row> rows_;
  QDate today_;
  QString language_;
  std::function<bool()> hasMore_;
  std::function<void()> more_;
};
