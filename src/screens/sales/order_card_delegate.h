#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QWidget;

// Paints the rows of an OrderListModel: a day header in small muted type, or one order as a card
// (status dot, customer and total, short number and time, credit and status icons). Painting
// only: the list opens an order on a click or Return.
class OrderCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 36;
  static constexpr int kCardHeight = 76;

  explicit OrderCardDelegate(QWidget* view);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The colour and icon of a status, by its exact text: completed, pending and cancelled have
  // their own, any other text (a capitalised one too) the muted colour and a question mark.
  struct StatusStyle {
    QColor color;
    QString icon;
  };
  static StatusStyle statusStyle(const QString& status, const QWidget* context);

 private:
  QWidget* view_;
};
