/*
 * Paints a statistic tile (icon, value, optional subtitle and label) on a rounded fill, with an
 * entrance animation on first show and a ripple when tapped. Data holds everything drawn plus an
 * optional tap callback; setData swaps it in and repaints only when the visible face or
 * tappability changed. The height comes from the fonts and whether a subtitle exists, while the
 * width stretches to share a row. A tap is a left press released inside the card, or Return, Enter
 * or Space while it has focus.
 */
#include "widgets/summary_stat_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

#include "theme/app_semantic_colors.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"

namespace {
constexpr int kPad = 14;
constexpr int kIcon = 18;
constexpr qreal kRadius = 12;

QFont valueFont() { return AppTextStyle{17, 700, 0, 1.2}.font(); }
QFont subtitleFont() { return AppTextStyle{10, 400, 0, 1.2}.font(); }
QFont labelFont() { return AppTextStyle{11, 400, 0, 1.2}.font(); }
}  // namespace

SummaryStatCard::SummaryStatCard(Data data, QWidget* parent) : QWidget(parent), data_(std::move(data)) {
  // Cards of one row share its width and take the height of the tallest.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(data_.label);
  // Only tappable cards take focus, so keyboard navigation stops only on cards that act.
  if (data_.onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
}

bool SummaryStatCard::Data::sameFace(const Data& other) const {
  // onTap and index are left out: std::function has no equality, and index is kept by setData
  // anyway.
  return label == other.label && value == other.value && subtitle == other.subtitle && icon == other.icon &&
         backgroundColor == other.backgroundColor && iconColor == other.iconColor && valueColor == other.valueColor &&
         labelColor == other.labelColor;
}

void SummaryStatCard::setData(Data data) {
  const bool tappable = static_cast<bool>(data.onTap);
  const bool unchanged = data_.sameFace(data) && tappable == static_cast<bool>(data_.onTap);
  // Only a subtitle put in or taken out changes the card's height.
  const bool resized = data.subtitle.has_value() != data_.subtitle.has_value();
  data.index = data_.index;  // the position in the row is fixed once entered
  data_ = std::move(data);  // the new tap, even when nothing shows it
  if (unchanged) return;
  setAccessibleName(data_.label);
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
  if (resized) updateGeometry();
  update();
}

int SummaryStatCard::contentHeight() const {
  // Example with font heights 21, 13 and 14: 14 + 18 + 10 + 21, plus 1 + 13 for a subtitle, plus 2
  // + 14 + 14, gives 107.
  int h = kPad + kIcon + 10 + QFontMetrics(valueFont()).height();
  if (data_.subtitle) h += 1 + QFontMetrics(subtitleFont()).height();
  h += 2 + QFontMetrics(labelFont()).height() + kPad;
  return h;
}

QSize SummaryStatCard::sizeHint() const { return {120, contentHeight()}; }
QSize SummaryStatCard::minimumSizeHint() const { return {2 * kPad + 24, contentHeight()}; }

void SummaryStatCard::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only the first show plays the entrance; later shows keep whatever entrance_ holds.
  if (!entranceStarted_) startEntrance();
}

void SummaryStatCard::startEntrance() {
  entranceStarted_ = true;
  const int duration = Motion::ms(Motion::statEntrance);
  // With motion off the card appears whole at once; paintEvent draws nothing while entrance_ is 0.
  if (duration <= 0) {
    entrance_ = 1.0;
    update();
    return;
  }
  entranceAnim_ = new QVariantAnimation(this);
  entranceAnim_->setStartValue(0.0);
  entranceAnim_->setEndValue(1.0);
  entranceAnim_->setDuration(duration);
  connect(entranceAnim_, &QVariantAnimation::valueChanged, this, [this, duration](const QVariant& v) {
    // Progress is turned back into elapsed milliseconds (0.5 of a 400 ms run gives 200) and handed
    // with the card's index to Motion::staggerValue, which sets entrance_.
    entrance_ = Motion::staggerValue(data_.index, v.toDouble() * duration, duration);
    update();
  });
  connect(entranceAnim_, &QVariantAnimation::finished, this, [this] {
    entrance_ = 1.0;
    update();
  });
  entranceAnim_->start(QAbstractAnimation::DeleteWhenStopped);
}

void SummaryStatCard::mousePressEvent(QMouseEvent* e) {
  if (!data_.onTap || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  pressed_ = true;
  startRipple(e->position());
}

void SummaryStatCard::mouseReleaseEvent(QMouseEvent* e) {
  if (!data_.onTap || !pressed_) return QWidget::mouseReleaseEvent(e);
  pressed_ = false;
  // A press dragged off the card and released outside does not tap.
  if (rect().contains(e->position().toPoint())) data_.onTap();
}

void SummaryStatCard::keyPressEvent(QKeyEvent* e) {
  if (data_.onTap && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    startRipple(QRectF(rect()).center());
    data_.onTap();
    return;
  }
  QWidget::keyPressEvent(e);
}

void SummaryStatCard::startRipple(QPointF at) {
  rippleCentre_ = at;
  const int duration = Motion::ms(Motion::slow);
  // With motion off no ripple runs, but the centre is still recorded.
  if (duration <= 0) return;
  // Made on the first tap and reused; a later tap restarts it from the new point.
  if (!rippleAnim_) {
    rippleAnim_ = new QVariantAnimation(this);
    rippleAnim_->setStartValue(0.0);
    rippleAnim_->setEndValue(1.0);
    rippleAnim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(rippleAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      ripple_ = v.toDouble();
      update();
    });
    connect(rippleAnim_, &QVariantAnimation::finished, this, [this] {
      ripple_ = 0.0;
      update();
    });
  }
  rippleAnim_->stop();
  rippleAnim_->setDuration(duration);
  rippleAnim_->start();
}

void SummaryStatCard::paintEvent(QPaintEvent*) {
  if (entrance_ <= 0.0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Entrance: fade in, rise 14 px, grow from 96 % about the centre.
  const double v = entrance_;
  const QPointF centre = QRectF(rect()).center();
  p.setOpacity(v);
  // Example: at v = 0.5 the card is at half opacity, 7 px lower and scaled to 0.98 about its
  // centre.
  p.translate(0, (1.0 - v) * 14.0);
  p.translate(centre);
  p.scale(0.96 + 0.04 * v, 0.96 + 0.04 * v);
  p.translate(-centre);

  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(shape, data_.backgroundColor);
  if (ripple_ > 0.0) {
    p.save();
    p.setClipPath(shape);
    QColor ink = colors(this).onSurface;
    // The ink fades from 0.12 alpha to 0 while the circle grows to the card's diagonal, which
    // reaches every corner from any point inside.
    ink.setAlphaF(static_cast<float>(0.12 * (1.0 - ripple_)));
    const double radius = std::hypot(width(), height()) * ripple_;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(rippleCentre_, radius, radius);
    p.restore();
  }
  if (hasFocus()) {
    // The text colour of the page: it stands out on every tile, the primary-filled one too.
    p.setPen(QPen(colors(this).onSurface, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
  }

  const int w = width() - 2 * kPad;
  int y = kPad;
  p.setFont(AppIcons::font(kIcon));
  p.setPen(data_.iconColor);
  p.drawText(QRect(kPad, y, kIcon, kIcon), Qt::AlignCenter, AppIcons::glyph(data_.icon));
  y += kIcon + 10;

  // Every text in a shade that reads on the tile's fill: a see-through label over the primary
  // fill read at 4.26:1 in the dark theme.
  auto line = [&](const QFont& font, QColor color, const QString& text) {
    const QFontMetrics fm(font);
    // The colour's own alpha is removed and used to blend it with the fill through lerpColor, and
    // readableOn then sets that blend's shade against the fill.
    const double alpha = color.alphaF();
    color.setAlphaF(1.0f);
    p.setFont(font);
    p.setPen(readableOn(lerpColor(data_.backgroundColor, color, alpha), data_.backgroundColor));
    p.drawText(QRect(kPad, y, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(text, Qt::ElideRight, w));
    y += fm.height();
  };
  line(valueFont(), data_.valueColor, data_.value);
  if (data_.subtitle) {
    y += 1;
    line(subtitleFont(), data_.labelColor, *data_.subtitle);
  }
  y += 2;
  line(labelFont(), data_.labelColor, data_.label);
}
