#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include "models/accounting_models.h"
#include "widgets/paged_list_model.h"

// The invoices read so far as one model, in list order, each named by its id: a next page, a chip
// or the server's rows stored move the view only where they changed.
class InvoiceListModel : public PagedListModel<Invoice> {
 public:
  enum Role { InvoiceIdRole = Qt::UserRole + 1 };

  explicit InvoiceListModel(QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  const Invoice& invoiceAt(int row) const { return rowAt(row); }

  // The invoice's number, or "#" and the first eight characters of its id.
  static QString shownNumber(const Invoice& invoice);
};

// Paints one invoice as a card: the number and, under it, the customer at the left; the amount
// due and the status pill at the right; the row look of every list (row_look.h).
class InvoiceCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 80;

  explicit InvoiceCardDelegate(QWidget* view);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QWidget* view_;
};

// The list: a click, Return, Enter or Space on a card opens it.
class InvoiceListView : public QListView {
  Q_OBJECT
 public:
  explicit InvoiceListView(QWidget* parent = nullptr);
  InvoiceListModel* invoiceModel() const { return model_; }

 signals:
  void opened(const QString& id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  InvoiceListModel* model_;
};
