/*
 * Frames a form as a painted card on a desktop-wide window, or shows it bare otherwise. applyMode
 * sets the margins and maximum width for the current mode. Resizes of the watched top-level window
 * re-run applyMode only when the mode flips. paintEvent draws the shadow and the card inside
 * cardRect.
 */
#include "widgets/adaptive_card.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "theme/theme_controller.h"
#include "widgets/app_layout.h"

namespace {

constexpr int radius = 24;
// Room around the card for its shadow (offset 12 down, blur 32), so the card itself keeps the
// full maximum width.
constexpr int shadowSide = 24, shadowTop = 12, shadowBottom = 40;

}  // namespace

AdaptiveCard::AdaptiveCard(QWidget* child, int maxWidth, int padding, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth), padding_(padding) {
  setObjectName("adaptiveCard");
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(child);
  applyMode();
}

QRect AdaptiveCard::cardRect() const {
  if (!card_) return {};
  // The shadow room insets the card: a 668-wide widget (620 + 2 × 24) paints a card 620 wide.
  return rect().adjusted(shadowSide, shadowTop, -shadowSide, -shadowBottom);
}

void AdaptiveCard::applyMode() {
  card_ = AppLayout::isDesktop(this);
  if (card_) {
    layout()->setContentsMargins(shadowSide + padding_, shadowTop + padding_, shadowSide + padding_,
                                 shadowBottom + padding_);
    setMaximumWidth(maxWidth_ + 2 * shadowSide);
  } else {
    layout()->setContentsMargins(0, 0, 0, 0);
    setMaximumWidth(maxWidth_);
  }
  update();
}

void AdaptiveCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The widget may sit in a different window at a later show; the filter moves to the new window,
  // so the old one no longer drives it.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  applyMode();
}

bool AdaptiveCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize && AppLayout::isDesktop(this) != card_) applyMode();
  return QWidget::eventFilter(watched, event);
}

void AdaptiveCard::paintEvent(QPaintEvent*) {
  if (!card_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  // A soft shadow of black at 15/255 in total, spread in rings downwards.
  p.setPen(Qt::NoPen);
  constexpr int rings = 8;
  // The rings are drawn outermost first. Each is shifted 12 down and grows by 2 per step, up to
  // 16, so all eight overlap near the card.
  for (int i = rings; i >= 1; --i) {
    const qreal grow = 16.0 * i / rings;
    p.setBrush(QColor(0, 0, 0, 2));  // rings overlap towards the card: about 15/255 at its edge
    p.drawRoundedRect(card.adjusted(-grow, -grow + 12, grow, grow + 12), radius + grow, radius + grow);
  }
  const auto& c = colors(this);
  p.setBrush(c.surface);
  p.setPen(QPen(c.outlineVariant, 1));
  // The half-pixel inset puts the 1-pixel border on whole pixels inside cardRect.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}
