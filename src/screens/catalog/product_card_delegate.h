#pragma once

#include <QStyledItemDelegate>

class ProductListView;
struct Product;

// Paints a row of a ProductGridModel: each card with its stock dot, name and price, then the
// stock text and any expiry badge, the stock icon and the action icon. A wide grid's card is an
// outlined rounded box; a narrow list's card is a row on the page with a hairline under it.
// Painting only: the view handles pointer and keys.
class ProductCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ProductCardDelegate(ProductListView* view);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  void paintCard(QPainter* p, const QRect& rect, const Product& product, bool hovered, bool focused) const;

  ProductListView* view_;
};
