#pragma once

#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

class QWidget;

// Paints the rows of a StaffListModel as cards: a round avatar with the name's first letter,
// the name with "Inactive" for a revoked member, the staff ID, the e-mail or phone, the role
// chip and "Pending login", and a menu button at the end for every member but the owner.
// Painting only: the list opens the menu.
class StaffCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 112;

  explicit StaffCardDelegate(QWidget* view);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where a row's menu button is, within the row's rectangle.
  static QRect menuButtonRect(const QRect& row);

  // The pills of a card, and the colours each is drawn in (its text already in the readable
  // shade of its tone).
  enum class Chip { role, inactive, pendingLogin };
  struct ChipColors {
    QColor text;
    QColor fill;
  };
  static ChipColors chipColors(Chip chip, const QWidget* context);

 private:
  QWidget* view_;
};
