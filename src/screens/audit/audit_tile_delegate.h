#pragma once

#include <QStyledItemDelegate>

// Paints the audit list's rows: an entry as a card (initial avatar, name, summary, action badge
// and age, chevron), or the progress ring of a further page. Every row has the same height,
// the gap of 8 under the card included.
class AuditTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 92;
  static constexpr int kGap = 8;

  explicit AuditTileDelegate(QWidget* view);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QWidget* view_;
};
