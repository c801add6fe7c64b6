#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QStyleOptionViewItem;
class QWidget;

// One rule for a row a list delegate paints, whatever the list:
// - its fill: `rest` (a card's surface, or the page under a flat row), a light wash while the
//   pointer is over it and a deeper one while it is the current row of the list that has the
//   keyboard;
// - its text: every tone at 4.5:1 on that fill (`readableOn`), so a muted or status colour that
//   reads at rest still reads on the wash;
// - the keyboard's place: the house focus ring around the current row of the focused list, a
//   wash alone being too faint to find (1.09:1).
class RowLook {
 public:
  // The look of the row `option` describes in `view` (hover and focus as the view reports them).
  RowLook(const QStyleOptionViewItem& option, const QWidget* view, const QColor& rest);
  // The same for a list that keeps the pointer's and the keyboard's place itself.
  RowLook(bool hovered, bool focused, const QWidget* view, const QColor& rest);

  const QColor& fill() const { return fill_; }
  bool focused() const { return focused_; }
  // `tone` as text on the fill.
  QColor text(const QColor& tone) const;
  // Draws the ring inside `box` when the row is the keyboard's place.
  void paintRing(QPainter& painter, const QRectF& box, qreal radius) const;

 private:
  const QWidget* view_;
  QColor fill_;
  bool focused_;
};
