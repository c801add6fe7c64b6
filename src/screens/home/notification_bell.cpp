/*
 * A title-bar tool button that draws an unread count on a pill over its bell icon. setUnread turns
 * the count into badge text and repaints. paintEvent draws the button first, then adds the pill
 * only when that text is non-empty.
 */
#include "screens/home/notification_bell.h"

#include <QEvent>
#include <QPainter>

#include "router/navigator_stack.h"
#include "screens/home/home_texts.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

NotificationBell::NotificationBell(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("notificationBell"));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(24, 24));
  setFixedSize(40, 40);
  // Home would otherwise open with the ring on the bell, its first control.
  setProperty(kNoOpeningFocus, true);
  setIcon(AppIcons::icon(QStringLiteral("notifications"), colors(this).onSurface));
}

void NotificationBell::setUnread(int unread) {
  badge_ = home_texts::badgeText(unread);
  update();
}

void NotificationBell::changeEvent(QEvent* e) {
  QToolButton::changeEvent(e);
  // The icon is drawn in the onSurface colour current when it is set, so a palette change sets it
  // again in the new colour.
  if (e->type() == QEvent::PaletteChange)
    setIcon(AppIcons::icon(QStringLiteral("notifications"), colors(this).onSurface));
}

void NotificationBell::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  if (badge_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = AppTypography::labelSmall().font();
  font.setPixelSize(10);
  font.setWeight(QFont::Bold);
  p.setFont(font);
  // The pill is 8 wider than its text but never under 16. A 20-pixel text gives a 28-wide pill
  // starting at 40 - 28 - 2 = 10.
  const int w = std::max(16, p.fontMetrics().horizontalAdvance(badge_) + 8);
  const QRectF pill(width() - w - 2, 3, w, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).error);
  p.drawRoundedRect(pill, 8, 8);
  p.setPen(colors(this).onError);
  p.drawText(pill, Qt::AlignCenter, badge_);
}
