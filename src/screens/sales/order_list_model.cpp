#include "screens/sales/order_list_model.h"

#include <cmath>

#include "l10n/app_localizations.h"
#include "screens/sales/sales_texts.h"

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

OrderListModel::OrderListModel(QObject* parent) : PagedListModel<SaleOrder>(parent) {
  // A walk-in order's card names its customer in the language shown.
  setSameLook([this](const SaleOrder& a, const SaleOrder& b) {
    return sameCard(a, b) && !(languageChanged_ && !b.customerName);
  });
  setSections(dayOf, [this](qint64 day) {
    const std::optional<QDate> date = day == 0 ? std::nullopt : std::optional<QDate>(QDate::fromJulianDay(day));
    return sales_texts::dayLabel(date, today_, *l10n_);
  });
}

void OrderListModel::setOrders(const QList<SaleOrder>& orders, QDate today, const AppLocalizations& l10n) {
  languageChanged_ = l10n.localeName != language_;
  if (languageChanged_ || today != today_) relabel();
  today_ = today;
  language_ = l10n.localeName;
  l10n_ = &l10n;
  setRows(orders);
  languageChanged_ = false;
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || isProgressRow(index.row())) return {};
  const bool header = isHeader(index.row());
  switch (role) {
    case KindRole:
      return int(header ? Kind::header : Kind::order);
    case OrderIdRole:
      return header ? QVariant() : QVariant(orderAt(index.row()).id);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return header ? labelAt(index.row()) : orderAt(index.row()).customerName.value_or(QString());
    default:
      return {};
  }
}
