/*
 * Shows one service as a standalone widget. A horizontal layout holds the elided name and the
 * formatted price, leaving room at the start where paintEvent draws the dot level with the name.
 * paintEvent also draws either the card border or the bottom rule, and, when there is a tap
 * action, a faint wash while the tile is hovered or focused. A left-button release inside the
 * tile, or Return, Enter or Space, calls the tap action. Other keys may move focus to a
 * neighbouring row.
 */
#include "screens/services/service_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/row_keys.h"
#include "widgets/elided_label.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/text_label.h"

namespace {
constexpr int kDot = 8;
constexpr qreal kTapRadius = 8;
}  // namespace

ServiceTile::ServiceTile(Service service, bool card, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), service_(std::move(service)), card_(card), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("serviceTile"));
  setAttribute(Qt::WA_Hover);
  // Without a tap action the tile takes no focus and keeps the default cursor, so it can be looked
  // at but not chosen.
  if (onTap_) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }
  setAccessibleName(service_.name);
  name_ = new ElidedLabel(true, this);
  name_->setObjectName(QStringLiteral("serviceTileName"));
  name_->setFont(AppTypography::bodyMedium().withWeight(500).font());
  name_->setFullText(service_.name);
  price_ = makeLabel(this, "titleSmall", formatTzs(service_.price));
  price_->setObjectName(QStringLiteral("serviceTilePrice"));
  setAccessibleDescription(price_->text());
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  row->addSpacing(kDot + 12);  // the dot, painted at the start
  row->addWidget(name_, 1);
  row->addWidget(price_);
  // Only a card gets a fixed height. A row's height comes from the layout: 14 pixels above and
  // below the taller of the two labels.
  if (card_) setFixedHeight(82);
}

void ServiceTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (card_) {
    p.setPen(QPen(c.outline, 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(box, 12, 12);
  } else {
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), c.outlineVariant);
  }
  // The wash needs a tap action, so a plain tile never lights up. enterEvent and leaveEvent
  // repaint the tile so the wash follows the pointer.
  if (onTap_ && (underMouse() || hasFocus())) {
    QColor tint = c.onSurface;
    tint.setAlphaF(0.06f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(box, kTapRadius, kTapRadius);
  }
  if (hasFocus()) paintFocusRing(p, QRectF(rect()), card_ ? 12 : kTapRadius, this);
  const QRect nameBox = name_->geometry();
  p.setPen(Qt::NoPen);
  p.setBrush(semanticColors(this).success);
  // The dot starts at the layout's left margin (16) and is centred on the name label, one pixel
  // low. For a name centred at y = 30, the 8-pixel dot's top is 30 + 1 - 4 = 27.
  p.drawEllipse(QRectF(layout()->contentsMargins().left(), nameBox.center().y() + 1 - kDot / 2.0, kDot, kDot));
}

void ServiceTile::mouseReleaseEvent(QMouseEvent* e) {
  // The tap fires on release, and only if the pointer is still inside, so a press dragged off the
  // tile does nothing.
  if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    onTap_();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void ServiceTile::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (onTap_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    onTap_();
    return;
  }
  // If stepBetweenRows returns true, the key is taken and the base handler never sees it.
  if (stepBetweenRows(this, e)) return;
  QWidget::keyPressEvent(e);
}

void ServiceTile::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  update();
}

void ServiceTile::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  update();
}
