/*
 * Draws a small "Offline" pill and fades it in or out as the online provider changes. The
 * constructor reads isOnlineProvider, watches it and calls setOffline, which animates shown_
 * between 0 and 1 and repaints on each step. pillSize measures the label in the pill font, and
 * sizeHint adds room for the shadow. paintEvent draws the shadow, pill, icon and text centred,
 * faded and scaled by shown_. Mouse events pass through the widget.
 */
#include "widgets/offline_indicator.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "services/connectivity_service.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"

namespace {

constexpr int padX = 10, padY = 6, iconSize = 13, gap = 6, radius = 20;
constexpr int shadowRoom = 3;  // elevation 2: a soft shadow just below the pill
const QString offlineText = QStringLiteral("Offline");

QFont pillFont() {
  AppTextStyle style;
  style.size = 11;
  style.weight = 600;
  style.letterSpacing = 0.2;
  return style.font();
}

}  // namespace

OfflineIndicator::OfflineIndicator(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName("offlineIndicator");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  anim_ = new QVariantAnimation(this);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    // The widget is hidden whenever shown_ is 0, so a finished fade-out leaves it hidden.
    setVisible(shown_ > 0.0);
    update();
  });
  auto& online = container.read(isOnlineProvider);
  watchNotifier(online, this, [this, &online] { setOffline(!online.value()); });
  setOffline(!online.value());
}

QSize OfflineIndicator::pillSize() const {
  const QFontMetricsF fm(pillFont());
  const int textWidth = int(std::ceil(fm.horizontalAdvance(offlineText)));
  const int contentHeight = std::max(iconSize, int(std::ceil(fm.height())));
  // With text 40 wide, the pill is 10 + 13 + 6 + 40 + 10 = 79 wide.
  return {padX + iconSize + gap + textWidth + padX, padY + contentHeight + padY};
}

QSize OfflineIndicator::sizeHint() const {
  const QSize pill = pillSize();
  return {pill.width() + 2 * shadowRoom, pill.height() + 2 * shadowRoom};
}

void OfflineIndicator::setOffline(bool offline) {
  // First means the state right after construction: nothing shown, nothing running and never
  // offline. Being online then applies at once instead of fading from 0 to 0.
  const bool first = anim_->state() == QAbstractAnimation::Stopped && shown_ == 0.0 && !offline_;
  offline_ = offline;
  setAccessibleName(offline ? offlineText : QString());
  const double target = offline ? 1.0 : 0.0;
  const int ms = first && !offline ? 0 : Motion::ms(Motion::fast);
  anim_->stop();
  if (ms <= 0) {
    shown_ = target;
    setVisible(offline);
    update();
    return;
  }
  anim_->setStartValue(shown_);
  anim_->setEndValue(target);
  anim_->setDuration(ms);
  anim_->setEasingCurve(offline ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  // The widget is shown before the first frame; when it is leaving, the value handler hides it at
  // 0.
  if (offline) show();
  anim_->start();
}

void OfflineIndicator::paintEvent(QPaintEvent*) {
  if (shown_ <= 0.0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(shown_);
  const QSize pill = pillSize();
  // The pill grows from 0.92 when hidden to 1.0 when fully shown, scaled about the widget's
  // centre.
  const double scale = 0.92 + 0.08 * shown_;
  const QPointF centre(width() / 2.0, height() / 2.0);
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-pill.width() / 2.0, -pill.height() / 2.0);
  const QRectF box(QPointF(0, 0), QSizeF(pill));
  const auto& c = colors(this);

  p.setPen(Qt::NoPen);
  for (int i = 1; i <= 2; ++i) {  // a black shadow at 26 %, spread softly downwards
    p.setBrush(QColor(0, 0, 0, 33));
    // Each pass moves down by i and widens by i / 2 on each side, so the two passes sit 1 and then
    // 2 pixels lower.
    p.drawRoundedRect(box.adjusted(-i / 2.0, i, i / 2.0, i), radius, radius);
  }
  p.setBrush(c.secondary);
  p.drawRoundedRect(box, radius, radius);

  const QRectF icon(padX, (pill.height() - iconSize) / 2.0, iconSize, iconSize);
  p.drawPixmap(icon.toRect(),
               AppIcons::pixmap(QStringLiteral("wifi_off"), iconSize, c.onSecondary, devicePixelRatioF()));
  p.setPen(c.onSecondary);
  p.setFont(pillFont());
  p.drawText(QRectF(padX + iconSize + gap, 0, pill.width() - padX - iconSize - gap, pill.height()),
             Qt::AlignVCenter | Qt::AlignLeft, offlineText);
}
