#include "screens/sales/order_list_model.h"

#include <unordered_map>

#include "providers/sales_provider.h"
#include "screens/sales/sales_texts.h"

OrderListModel::OrderListModel(QObject* parent) : QAbstractListModel(parent) {}

void OrderListModel::setOrders(const QList<SaleOrder>& orders, const QString& query, QDate today,
                               const AppLocalizations& l10n) {
  // Groups by day key (the Julian day; 0 for no time), in the order each day first appears.
  struct Group {
    qint64 day;
    std::vector<int> orders;
  };
  std::vector<Group> groups;
  std::unordered_map<qint64, size_t> groupOf;
  qint64 lastDay = -1;
  size_t lastGroup = 0;
  for (int i = 0; i < orders.size(); ++i) {
    if (!SalesState::matchesSearch(orders[i], query)) continue;
    const std::optional<QDateTime> when = sales_texts::listTime(orders[i]);
    const qint64 day = when && when->isValid() ? sales_texts::localDay(*when).toJulianDay() : 0;
    // The list comes newest first, so neighbours mostly share their day.
    if (day != lastDay || groups.empty()) {
      auto [it, added] = groupOf.emplace(day, groups.size());
      if (added) groups.push_back({day, {}});
      lastDay = day;
      lastGroup = it->second;
    }
    groups[lastGroup].orders.push_back(i);
  }

  beginResetModel();
  orders_ = orders;
  labels_.clear();
  rows_.clear();
  rows_.reserve(size_t(orders.size()) + groups.size());
  for (const Group& g : groups) {
    const std::optional<QDate> day = g.day == 0 ? std::nullopt : std::optional<QDate>(QDate::fromJulianDay(g.day));
    const int label = int(labels_.size());
    labels_ << sales_texts::dayLabel(day, today, l10n);
    rows_.push_back({-1, label});
    for (int o : g.orders) rows_.push_back({o, label});
  }
  endResetModel();
}

int OrderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Row& row = rows_[size_t(index.row())];
  switch (role) {
    case KindRole:
      return int(row.order < 0 ? Kind::header : Kind::order);
    case OrderIdRole:
      return row.order < 0 ? QVariant() : QVariant(orders_[row.order].id);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.order < 0 ? labels_[row.label] : orders_[row.order].customerName.value_or(QString());
    default:
      return {};
  }
}
