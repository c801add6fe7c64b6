#pragma once

#include <QRectF>

class QKeyEvent;
class QPainter;
class QWidget;

// Rows built as widgets of their own (tiles in a column or a grid) move the keyboard focus with
// the arrow keys, as a list view moves its current row: Up and Down to the nearest tile of the
// same kind above or below, Left and Right to the one beside it on the same line. Returns whether
// `event` moved the focus; a tile calls it from its keyPressEvent before passing the key on.
bool stepBetweenRows(QWidget* from, QKeyEvent* event);

// Scrolls every scroll area around `w` (a list's own and the page's outer one) so that `w` shows,
// with `xMargin` and `yMargin` of room around it where the area has it.
void revealInScrollAreas(QWidget* w, int xMargin = 0, int yMargin = 0);

// The house focus ring drawn by hand, for a row painted in code: the same colour and width as
// the ring the style sheet gives every focused button.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius, const QWidget* w);

// Puts the Tab stops inside `holder` back at its place in the window's Tab order, in the order
// they were made, just before the first stop of what follows it in its parent: a widget made later
// joins the order at the window's end, so a card that builds its rows anew would otherwise be
// reached after everything else on the page.
void keepTabOrderInPlace(QWidget* holder);
