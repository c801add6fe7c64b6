#include "screens/sales/order_list_model.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "l10n/app_localizations.h"
#include "screens/sales/sales_texts.h"

OrderListModel::OrderListModel(QObject* parent) : QAbstractListModel(parent) {}

void OrderListModel::setSource(std::function<bool()> hasMore, std::function<void()> more) {
  hasMore_ = std::move(hasMore);
  more_ = std::move(more);
}

namespace {

// The day an order is listed under (Julian day of its list time, locally); 0 without a time.
qint64 dayOf(const SaleOrder& order) {
  const std::optional<QDateTime> when = sales_texts::listTime(order);
  return when && when->isValid() ? sales_texts::localDay(*when).toJulianDay() : 0;
}

// The same order at the same list time: the day worked out for it stands.
bool sameTime(const SaleOrder& a, const SaleOrder& b) {
  return a.id == b.id && a.createdAt == b.createdAt && (a.createdAt || a.orderedAt == b.orderedAt);
}

bool sameAmount(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Everything an order's card and its roles show, the customer's fallback text aside.
bool sameCard(const SaleOrder& a, const SaleOrder& b) {
  return sameTime(a, b) && a.customerName == b.customerName && a.orderNumber == b.orderNumber &&
         a.status == b.status && a.saleType == b.saleType && sameAmount(a.totalAmount, b.totalAmount);
}

}  // namespace

OrderListModel::Match OrderListModel::match(const Row& was, const Row& now, const QList<SaleOrder>& orders,
                                            const QStringList& labels, bool languageChanged) const {
  if ((was.order < 0) != (now.order < 0)) return Match::other;
  if (was.order < 0) {
    if (was.day != now.day) return Match::other;
    return labels_.at(was.label) == labels.at(now.label) ? Match::same : Match::changed;
  }
  const SaleOrder& a = orders_.at(was.order);
  const SaleOrder& b = orders.at(now.order);
  if (a.id != b.id) return Match::other;
  // A walk-in order's card names its customer in the language shown.
  return sameCard(a, b) && !(languageChanged && !b.customerName) ? Match::same : Match::changed;
}

void OrderListModel::setOrders(const QList<SaleOrder>& orders, QDate today, const AppLocalizations& l10n) {
  const bool languageChanged = l10n.localeName != language_;
  const bool relabel = languageChanged || today != today_;

  // Each order's day. The orders kept at the start and at the end of the list (a sale put on top,
  // a page appended, the same rows read again) keep the day worked out for them before.
  const size_t oldCount = size_t(orders_.size());
  const size_t count = size_t(orders.size());
  const size_t fewer = std::min(oldCount, count);
  std::vector<qint64> days(count);
  size_t keptHead = 0;
  for (; keptHead < fewer && sameTime(orders_.at(keptHead), orders.at(keptHead)); ++keptHead)
    days[keptHead] = days_[keptHead];
  size_t keptTail = 0;
  for (; keptTail < fewer - keptHead && sameTime(orders_.at(oldCount - 1 - keptTail), orders.at(count - 1 - keptTail));
       ++keptTail)
    days[count - 1 - keptTail] = days_[oldCount - 1 - keptTail];
  for (size_t i = keptHead; i < count - keptTail; ++i) days[i] = dayOf(orders.at(i));

  // The day groups, in the order of their first order (the list comes newest first, so
  // neighbours mostly share their day; a day seen again later joins its first group).
  std::vector<qint64> groupDays;
  std::vector<int> groupSizes;
  std::vector<int> groupOf(count);
  std::unordered_map<qint64, int> groupIndex;
  int group = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i == 0 || days[i] != days[i - 1]) {
      auto [it, added] = groupIndex.emplace(days[i], int(groupDays.size()));
      if (added) {
        groupDays.push_back(days[i]);
        groupSizes.push_back(0);
      }
      group = it->second;
    }
    groupOf[i] = group;
    ++groupSizes[size_t(group)];
  }

  // A day's label stands while today and the language do; old days mostly come in their old order.
  QStringList labels;
  labels.reserve(qsizetype(groupDays.size()));
  size_t hint = 0;
  for (qint64 day : groupDays) {
    qsizetype kept = -1;
    for (size_t k = 0; !relabel && k < labelDays_.size(); ++k) {
      const size_t j = (hint + k) % labelDays_.size();
      if (labelDays_[j] == day) {
        kept = qsizetype(j);
        hint = j + 1;
        break;
      }
    }
    if (kept >= 0) {
      labels << labels_.at(kept);
    } else {
      const std::optional<QDate> date = day == 0 ? std::nullopt : std::optional<QDate>(QDate::fromJulianDay(day));
      labels << sales_texts::dayLabel(date, today, l10n);
    }
  }

  // The rows: each group's header, then its orders in list order.
  std::vector<Row> rows(count + groupDays.size());
  std::vector<size_t> next(groupDays.size());
  for (size_t g = 0, at = 0; g < groupDays.size(); at += size_t(groupSizes[g]) + 1, ++g) {
    rows[at] = {-1, int(g), groupDays[g]};
    next[g] = at + 1;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t g = size_t(groupOf[i]);
    rows[next[g]++] = {int(i), int(g), days[i]};
  }

  // Rows [head, oldSize - tail) of the old layout became rows [head, newSize - tail) of the new
  // one; the rows kept around them that show something else now are repainted.
  const size_t oldSize = rows_.size();
  const size_t newSize = rows.size();
  const size_t shorter = std::min(oldSize, newSize);
  std::vector<int> repaint;
  size_t head = 0;
  for (; head < shorter; ++head) {
    const Match m = match(rows_[head], rows[head], orders, labels, languageChanged);
    if (m == Match::other) break;
    if (m == Match::changed) repaint.push_back(int(head));
  }
  size_t tail = 0;
  for (; tail < shorter - head; ++tail) {
    const Match m = match(rows_[oldSize - 1 - tail], rows[newSize - 1 - tail], orders, labels, languageChanged);
    if (m == Match::other) break;
    if (m == Match::changed) repaint.push_back(int(newSize - 1 - tail));
  }
  const size_t oldMiddle = oldSize - tail - head;
  const size_t newMiddle = newSize - tail - head;
  // Rows of the middle present in both layouts are the new ones in place (a re-keyed order, a
  // row written in place), unless a header and a card trade places: those differ in height,
  // which the view learns only from rows put in.
  const size_t both = std::min(oldMiddle, newMiddle);
  bool inPlace = true;
  for (size_t k = 0; k < both && inPlace; ++k) inPlace = (rows_[head + k].order < 0) == (rows[head + k].order < 0);

  auto install = [&] {
    orders_ = orders;  // shared with the sales state from here on
    days_ = std::move(days);
    labels_ = std::move(labels);
    labelDays_ = std::move(groupDays);
    rows_ = std::move(rows);
    today_ = today;
    language_ = l10n.localeName;
  };
  if (!inPlace) {
    // The old middle goes, then the new one comes; kept rows still read the old orders between.
    beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
    rows_.erase(rows_.begin() + std::ptrdiff_t(head), rows_.begin() + std::ptrdiff_t(head + oldMiddle));
    endRemoveRows();
    beginInsertRows({}, int(head), int(head + newMiddle - 1));
    install();
    endInsertRows();
  } else {
    for (size_t k = 0; k < both; ++k) repaint.push_back(int(head + k));
    if (oldMiddle > newMiddle) {
      beginRemoveRows({}, int(head + newMiddle), int(head + oldMiddle - 1));
      install();
      endRemoveRows();
    } else if (newMiddle > oldMiddle) {
      beginInsertRows({}, int(head + oldMiddle), int(head + newMiddle - 1));
      install();
      endInsertRows();
    } else {
      install();
    }
  }

  std::sort(repaint.begin(), repaint.end());
  for (size_t i = 0; i < repaint.size();) {
    size_t j = i + 1;
    while (j < repaint.size() && repaint[j] == repaint[j - 1] + 1) ++j;
    emit dataChanged(index(repaint[i]), index(repaint[j - 1]));
    i = j;
  }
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
