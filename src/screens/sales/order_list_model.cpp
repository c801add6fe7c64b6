#include "screens/sales/order_list_model.h"

#include <algorithm>
#include <unordered_map>

#include "screens/sales/sales_texts.h"

OrderListModel::OrderListModel(QObject* parent) : QAbstractListModel(parent) {}

void OrderListModel::setSource(std::function<bool()> hasMore, std::function<void()> more) {
  hasMore_ = std::move(hasMore);
  more_ = std::move(more);
}

bool OrderListModel::sameRow(const Row& a, const QList<SaleOrder>& aOrders, const Row& b,
                             const QList<SaleOrder>& bOrders) const {
  if ((a.order < 0) != (b.order < 0)) return false;
  if (a.order < 0) return a.day == b.day;
  return aOrders.at(a.order).id == bOrders.at(b.order).id;
}

void OrderListModel::setOrders(const QList<SaleOrder>& orders, QDate today, const AppLocalizations& l10n) {
  // The day groups, in the order of their first order (the list comes newest first, so
  // neighbours mostly share their day).
  struct Group {
    qint64 day;
    std::vector<int> orders;
  };
  std::vector<Group> groups;
  std::unordered_map<qint64, size_t> groupOf;
  qint64 lastDay = -1;
  size_t lastGroup = 0;
  for (qsizetype i = 0; i < orders.size(); ++i) {
    const std::optional<QDateTime> when = sales_texts::listTime(orders.at(i));
    const qint64 day = when && when->isValid() ? sales_texts::localDay(*when).toJulianDay() : 0;
    if (day != lastDay || groups.empty()) {
      auto [it, added] = groupOf.emplace(day, groups.size());
      if (added) groups.push_back({day, {}});
      lastDay = day;
      lastGroup = it->second;
    }
    groups[lastGroup].orders.push_back(int(i));
  }
  QStringList labels;
  std::vector<Row> rows;
  rows.reserve(size_t(orders.size()) + groups.size());
  for (const Group& g : groups) {
    const std::optional<QDate> day = g.day == 0 ? std::nullopt : std::optional<QDate>(QDate::fromJulianDay(g.day));
    const int label = int(labels.size());
    labels << sales_texts::dayLabel(day, today, l10n);
    rows.push_back({-1, label, g.day});
    for (int o : g.orders) rows.push_back({o, label, g.day});
  }

  // Rows [head, oldSize - tail) of the old layout became rows [head, newSize - tail) of the new one.
  const size_t oldSize = rows_.size();
  const size_t newSize = rows.size();
  const size_t shorter = std::min(oldSize, newSize);
  size_t head = 0;
  while (head < shorter && sameRow(rows_[head], orders_, rows[head], orders)) ++head;
  size_t tail = 0;
  while (tail < shorter - head && sameRow(rows_[oldSize - 1 - tail], orders_, rows[newSize - 1 - tail], orders))
    ++tail;
  const size_t oldMiddle = oldSize - tail - head;
  const size_t newMiddle = newSize - tail - head;
  // While the rows move, what a view may ask for is read from the old orders: the rows put in
  // are copies of a kept one until the new layout replaces them all.
  if (oldMiddle > newMiddle) {
    beginRemoveRows({}, int(head + newMiddle), int(head + oldMiddle - 1));
    rows_.erase(rows_.begin() + std::ptrdiff_t(head + newMiddle), rows_.begin() + std::ptrdiff_t(head + oldMiddle));
    endRemoveRows();
  } else if (newMiddle > oldMiddle) {
    beginInsertRows({}, int(head + oldMiddle), int(head + newMiddle - 1));
    const Row filler = rows_.empty() ? Row{-1, -1, 0} : rows_.front();
    rows_.insert(rows_.begin() + std::ptrdiff_t(head + oldMiddle), newMiddle - oldMiddle, filler);
    endInsertRows();
  }
  orders_ = orders;  // shared with the sales state from here on
  labels_ = std::move(labels);
  rows_ = std::move(rows);
  if (newSize > 0) emit dataChanged(index(0), index(int(newSize - 1)));
}

int OrderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Row& row = rows_[size_t(index.row())];
  // A filler row while rows move in (see setOrders).
  if (row.label < 0 || row.label >= labels_.size() || row.order >= orders_.size()) return {};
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
  if (!index.isValid() || index.row() >= int(rows_.size())) return Qt::NoItemFlags;
  if (kindAt(index.row()) == Kind::header) return Qt::NoItemFlags;
  return QAbstractListModel::flags(index);
}

bool OrderListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && hasMore_ && hasMore_();
}

void OrderListModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid() && more_) more_();
}
