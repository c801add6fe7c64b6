/*
 * Paints four placeholder boxes in the surface-container colour: all four in one row on desktop,
 * or two rows of two otherwise. The height hint follows the number of rows, so setDesktop changes
 * the geometry as well as repainting.
 */
#include "screens/home/stats_placeholder.h"

#include <QPainter>

#include "theme/theme_controller.h"

namespace {

constexpr int kPlaceholderHeight = 98;
constexpr int kGap = 12;

}  // namespace

StatsPlaceholder::StatsPlaceholder(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statsPlaceholder"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatsPlaceholder::setDesktop(bool desktop) {
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  updateGeometry();
  update();
}

QSize StatsPlaceholder::sizeHint() const {
  // Two rows need 2 × 98 + 12 = 208 pixels; desktop's single row needs 98.
  return {400, desktop_ ? kPlaceholderHeight : 2 * kPlaceholderHeight + kGap};
}

void StatsPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).surfaceContainer);
  const int columns = desktop_ ? 4 : 2;
  // With a width of 436 and two columns, each box is (436 − 12) / 2 = 212 wide. Box 3 is then at
  // row 1, column 1, with its corner at (224, 110).
  const double w = (width() - kGap * (columns - 1)) / double(columns);
  for (int i = 0; i < 4; ++i) {
    const int row = i / columns, col = i % columns;
    p.drawRoundedRect(QRectF(col * (w + kGap), row * (kPlaceholderHeight + kGap), w, kPlaceholderHeight), 16, 16);
  }
}
