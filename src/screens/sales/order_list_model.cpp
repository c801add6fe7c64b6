#include "screens/sales/order_list_model.h"

#include <QTimer>

#include <algorithm>

#include "providers/sales_provider.h"
#include "screens/sales/sales_texts.h"

OrderListModel::OrderListModel(QObject* parent) : QAbstractListModel(parent) {}

void OrderListModel::setOrders(const QList<SaleOrder>& orders, const QString& query, QDate today,
                               const AppLocalizations& l10n) {
  const quint64 generation = ++generation_;
  orders_ = orders;
  query_ = query;
  today_ = today;
  l10n_ = &l10n;
  scanned_ = 0;
  groups_.clear();
  groupOf_.clear();
  scan(kFirstOrders);
  publishRows();
  if (isComplete()) return;
  QTimer::singleShot(0, this, [this, generation] {
    if (generation != generation_) return;  // a newer list or search took over
    scan(orders_.size());
    publishRows();
  });
}

void OrderListModel::scan(qsizetype matches) {
  // The list comes newest first, so neighbours mostly share their day.
  qint64 lastDay = -1;
  size_t lastGroup = 0;
  qsizetype placed = 0;
  for (; scanned_ < orders_.size() && placed < matches; ++scanned_) {
    const SaleOrder& order = orders_.at(scanned_);  // at(): a shared list must not detach
    if (!SalesState::matchesSearch(order, query_)) continue;
    ++placed;
    const std::optional<QDateTime> when = sales_texts::listTime(order);
    const qint64 day = when && when->isValid() ? sales_texts::localDay(*when).toJulianDay() : 0;
    if (day != lastDay || groups_.empty()) {
      auto [it, added] = groupOf_.emplace(day, groups_.size());
      if (added) groups_.push_back({day, {}});
      lastDay = day;
      lastGroup = it->second;
    }
    groups_[lastGroup].orders.push_back(int(scanned_));
  }
}

void OrderListModel::publishRows() {
  beginResetModel();
  labels_.clear();
  rows_.clear();
  size_t count = groups_.size();
  for (const Group& g : groups_) count += g.orders.size();
  rows_.reserve(count);
  for (const Group& g : groups_) {
    const std::optional<QDate> day = g.day == 0 ? std::nullopt : std::optional<QDate>(QDate::fromJulianDay(g.day));
    const int label = int(labels_.size());
    labels_ << sales_texts::dayLabel(day, today_, *l10n_);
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

Qt::ItemFlags OrderListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (kindAt(index.row()) == Kind::header) return Qt::NoItemFlags;
  return QAbstractListModel::flags(index);
}
