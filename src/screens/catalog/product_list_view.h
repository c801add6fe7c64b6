#pragma once

#include <QListView>

#include <memory>
#include <optional>

#include "models/inventory_models.h"

class ProductGridModel;

// The catalog's product cards: one list view over a ProductGridModel painted by
// ProductCardDelegate, a card or two per row. A person moves between cards with the arrow keys
// (left and right between the two columns of a wide grid) and, when the cards are tappable,
// opens one with a click, Return, Enter or Space; the pointer turns into a hand over a card only
// then. Assistive tools see one list item per card (product_list_accessible.h).
class ProductListView : public QListView {
  Q_OBJECT
 public:
  // A card's place: its row and its column in that row.
  struct Card {
    int row = -1;
    int column = 0;
    bool operator==(const Card&) const = default;
  };

  // The height of a wide grid's card and the gap around it; a row holds the card and the gap.
  static constexpr int kGridCardHeight = 82;
  static constexpr int kGridGap = 12;
  static constexpr int kListRowHeight = 68;

  explicit ProductListView(QWidget* parent = nullptr);

  ProductGridModel* gridModel() const { return model_; }
  // Two columns (a wide window) or one.
  void setWide(bool wide);
  bool isWide() const;
  void setTappable(bool tappable);
  bool isTappable() const { return tappable_; }

  // The card at a point of the viewport, if any.
  std::optional<Card> cardAt(const QPoint& pos) const;
  // A card's rectangle in the viewport, as painted; empty where the row has no such card.
  QRect cardRect(const Card& card) const;
  // The same within a row's rectangle (for the delegate).
  QRect cardRectIn(const QRect& rowRect, int column) const;
  const Product* productAt(const Card& card) const;
  // The card the keyboard is on.
  Card currentCard() const;
  void setCurrentCard(const Card& card);
  std::optional<Card> hoveredCard() const { return hovered_; }
  // Opens the card as a click would: emits `tapped` when cards are tappable.
  void tap(const Card& card);

 signals:
  // A tappable card was clicked or chosen from the keyboard.
  void tapped(const Product& product);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Without the list view's own focus event, which names a row: setCurrentCard names the card.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void setHovered(std::optional<Card> card);
  void updateCursor();
  void updateRow(int row);

  ProductGridModel* model_;
  bool tappable_ = false;
  int currentColumn_ = 0;
  std::optional<Card> hovered_;
  std::optional<Card> pressed_;
};
