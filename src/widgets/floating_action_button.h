#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The round button that floats in a page's bottom corner: the primary fill with an icon in the
// colour drawn on it, following the theme.
namespace FloatingActionButton {

inline constexpr int kSize = 56;
// Space between the button and the page's edges.
inline constexpr int kMargin = 16;

QPushButton* create(const QString& objectName, const QString& icon, QWidget* parent);
// Moves `button` (round, or extended with a label) to the bottom end corner of its parent.
void placeInCorner(QPushButton* button);

}  // namespace FloatingActionButton
