#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "models/sales_models.h"
#include "widgets/paged_list_model.h"

class AppLocalizations;

// The sales tab's order history as list rows: a day header, then that day's orders, for each day
// in the order its first order appears. Shares the orders the sales state has read; a new list
// moves and repaints only what changed (see PagedListModel), day labels are made only for new
// days or a new today or language.
class OrderListModel : public PagedListModel<SaleOrder> {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, OrderIdRole };
  enum class Kind { header, order };

  explicit OrderListModel(QObject* parent = nullptr);

  // Shows `orders` (in list order) grouped by day against `today`, with day labels in the
  // language of `l10n`.
  void setOrders(const QList<SaleOrder>& orders, QDate today, const AppLocalizations& l10n);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  Kind kindAt(int row) const { return isHeader(row) ? Kind::header : Kind::order; }
  // The order of an order row; the label of a header row.
  const SaleOrder& orderAt(int row) const { return rowAt(row); }
  const QString& labelAt(int row) const { return headerLabel(row); }
  int orderCount() const { return int(rows().size()); }

 private:
  QDate today_;
  QString language_;
  const AppLocalizations* l10n_ = nullptr;
  bool languageChanged_ = false;
};
