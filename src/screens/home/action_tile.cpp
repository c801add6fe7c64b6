/*
 * Draws and drives one quick-action tile. A press value animated between 0 and 1 shrinks the
 * accent square and its icon and deepens the fill, while the label sits beneath in the small label
 * font. A mouse press sets the pressed state and a release clears it; the action runs only when a
 * left-button release lands inside the tile after a press here. Enter, Return and Space run the
 * action at once, with no pressed look.
 */
#include "screens/home/action_tile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "theme/app_colors.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"
#include "widgets/row_keys.h"

namespace {

// Side of the accent square in pixels. The label's text starts 8 px below this band.
constexpr int kActionSquare = 52;

}  // namespace

ActionTile::ActionTile(Action action, QWidget* parent) : QWidget(parent), action_(std::move(action)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(action_.label);
  setToolTip(action_.label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionTile::setLabel(const QString& label) {
  action_.label = label;
  setAccessibleName(label);
  setToolTip(label);
  update();
}

QSize ActionTile::sizeHint() const {
  // Height is the square, an 8 px gap, one line of the label font and 4 px more: a 16 px line
  // gives 52 + 8 + 16 + 4 = 80.
  return {76, kActionSquare + 8 + QFontMetrics(AppTypography::labelSmall().font()).height() + 4};
}
int ActionTile::labelWidth() const {
  return QFontMetrics(AppTypography::labelSmall().font()).horizontalAdvance(action_.label);
}

// The tile may narrow down to the square itself, with the label then elided, but its height never
// drops below the hint.
QSize ActionTile::minimumSizeHint() const { return {kActionSquare, sizeHint().height()}; }

void ActionTile::setPressed(bool pressed) {
  // Asking for the state it already has leaves a running animation alone.
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  if (Motion::instant()) {
    press_ = pressed ? 1.0 : 0.0;
    update();
    return;
  }
  // The animation is made on the first animated press and then reused. Its parent is the tile, so
  // it goes with the tile.
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      press_ = v.toDouble();
      update();
    });
  }
  anim_->stop();
  // Starting from the current value lets a release in mid-press turn back from where the square
  // stands, with no jump.
  anim_->setStartValue(press_);
  anim_->setEndValue(pressed ? 1.0 : 0.0);
  anim_->setDuration(Motion::ms(Motion::fast));
  anim_->start();
}

void ActionTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At press_ 1 the scale is 0.92, so the 52 px square becomes 47.84 px, centred across the width
  // and within the top 52 px band.
  const double scale = 1.0 - 0.08 * press_;
  const double side = kActionSquare * scale;
  const QRectF square((width() - side) / 2.0, (kActionSquare - side) / 2.0, side, side);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(action_.accent, 0.10 + 0.08 * press_));
  p.drawRoundedRect(square, 16 * scale, 16 * scale);
  // The house ring on the square's own edge: one drawn outside it lost its top to the tile's edge.
  if (hasFocus()) paintFocusRing(p, square, 16 * scale, this);
  const int iconSize = int(24 * scale);
  const QPixmap icon = AppIcons::pixmap(action_.icon, iconSize, action_.accent, devicePixelRatioF());
  p.drawPixmap(QPointF(square.center().x() - iconSize / 2.0, square.center().y() - iconSize / 2.0), icon);
  p.setPen(colors(this).onSurface);
  p.setFont(AppTypography::labelSmall().font());
  const QRect labelRect(0, kActionSquare + 8, width(), height() - kActionSquare - 8);
  p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
             p.fontMetrics().elidedText(action_.label, Qt::ElideRight, width()));
}

void ActionTile::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) setPressed(true);
}

void ActionTile::mouseReleaseEvent(QMouseEvent* e) {
  // Read before setPressed clears it. A release with no press behind it, such as one after the
  // pointer left the tile, does not tap.
  const bool wasPressed = pressed_;
  setPressed(false);
  if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_.onTap)
    action_.onTap();
}

void ActionTile::leaveEvent(QEvent* e) {
  setPressed(false);
  QWidget::leaveEvent(e);
}

void ActionTile::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && action_.onTap) {
    action_.onTap();
    return;
  }
  QWidget::keyPressEvent(e);
}
