/*
 * A floating dock. FloatingBottomNav lays out one FloatingNavItem per destination in a row and
 * paints an 88 % opaque rounded pill. A sibling DockShadow under the same parent paints the shadow
 * and follows the bar's geometry, visibility and stacking through event(). setModel rebuilds the
 * items only when the destinations change or none exist yet; otherwise it only moves the
 * selection, which animates the icon's scale. A click calls select, which forwards the position to
 * onSelect. The selection shown changes only when setModel is called again.
 */
#include "screens/shell/floating_bottom_nav.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/model_checked_button.h"
#include "widgets/motion/hover_lift.h"
#include "widgets/motion/motion.h"
#include "widgets/row_keys.h"

namespace {
// Corner radius of the bar, and the base radius of every shadow layer.
constexpr double kRadius = 36;

// A focus wash only for focus that came from the keyboard.
bool showsFocus(const QWidget* w) { return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange); }
}  // namespace

// One destination of the dock: icon above label, lifted and enlarged a little while hovered,
// enlarged a little while selected.
class FloatingNavItem : public ModelCheckedButton {
 public:
  // The selected item gets NoFocus, so Tab skips it. Its scale starts at its target value without
  // animation.
  FloatingNavItem(FloatingNavDestination destination, bool selected, QWidget* parent)
      : ModelCheckedButton(parent),
        destination_(std::move(destination)),
        lift_(new HoverLift(this)),
        scaleAnim_(new QVariantAnimation(this)) {
    showChecked(selected);
    setText(destination_.label);
    setAccessibleName(destination_.label);
    setAccessibleRole(QAccessible::PageTab);
    setToolTip(destination_.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(selected ? Qt::NoFocus : Qt::TabFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    scale_ = selected ? 1.05 : 1.0;
    scaleAnim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scaleAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      scale_ = v.toDouble();
      update();
    });
  }

  // Does nothing when the state is unchanged. The animation starts from the current scale_, so a
  // switch that interrupts a running animation continues from where it was. When Motion::ms gives
  // zero or less, the scale jumps straight to the target.
  void setSelected(bool selected) {
    if (selected == isChecked()) return;
    showChecked(selected);
    setFocusPolicy(selected ? Qt::NoFocus : Qt::TabFocus);
    scaleAnim_->stop();
    const double target = selected ? 1.05 : 1.0;
    const int ms = Motion::ms(std::chrono::milliseconds(300));
    if (ms <= 0) {
      scale_ = target;
      update();
      return;
    }
    scaleAnim_->setStartValue(scale_);
    scaleAnim_->setEndValue(target);
    scaleAnim_->setDuration(ms);
    scaleAnim_->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& c = colors(this);
    // The wash and focus ring sit 4 px in from the sides and 6 px from the top and bottom. The
    // wash is 4 % while pressed and 6 % while focused from the keyboard.
    const QRectF area = QRectF(rect()).adjusted(4, 6, -4, -6);
    if (isDown() || showsFocus(this)) {
      QColor wash = c.onSurface;
      wash.setAlphaF(isDown() ? 0.04 : 0.06);
      p.setPen(Qt::NoPen);
      p.setBrush(wash);
      p.drawRoundedRect(area, 24, 24);
    }
    if (showsFocus(this)) paintFocusRing(p, area, 24, this);

    const bool selected = isChecked();
    const QColor tone = selected ? c.onSurface : c.onSurfaceVariant;
    const AppTextStyle labelStyle{11, selected ? 700 : 500, 0, 1.1};
    const QFont font = labelStyle.font();
    const int iconSize = 22;
    // Icon, 4 px gap and label are centred vertically. With lineHeightPx 13, labelHeight is 15,
    // contentHeight is 41, and in a 64 px item top is 11.5.
    const int labelHeight = labelStyle.lineHeightPx() + 2;
    const int contentHeight = iconSize + 4 + labelHeight;
    const double top = (height() - contentHeight) / 2.0;

    // Hover: up by 4 % of the item's height and 1.06 larger around the bottom centre.
    const double hover = lift_->lift();
    const QPointF bottomCentre(width() / 2.0, top + contentHeight);
    p.translate(0, -0.04 * height() * hover);
    p.translate(bottomCentre);
    const double hoverScale = 1.0 + 0.06 * hover;
    p.scale(hoverScale, hoverScale);
    p.translate(-bottomCentre);

    // Selected: the icon 1.05 larger around its own centre.
    const QRectF iconRect((width() - iconSize) / 2.0, top, iconSize, iconSize);
    // The selection scale is nested inside the hover transform and undone by restore, so only the
    // icon is enlarged, never the label.
    p.save();
    p.translate(iconRect.center());
    p.scale(scale_, scale_);
    p.translate(-iconRect.center());
    const QString icon = selected ? destination_.selectedIcon : destination_.icon;
    p.drawPixmap(iconRect.topLeft(), AppIcons::pixmap(icon, iconSize, tone, devicePixelRatioF()));
    p.restore();

    p.setFont(font);
    p.setPen(tone);
    // The label is inset 2 px on each side and elided at the right when it is wider than that.
    const QRectF labelRect(2, top + iconSize + 4, width() - 4, labelHeight);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(destination_.label, Qt::ElideRight, int(labelRect.width())));
  }

 private:
  FloatingNavDestination destination_;
  HoverLift* lift_;
  QVariantAnimation* scaleAnim_;
  double scale_ = 1.0;
};

// The dock's drop shadow, 10 below the bar and blurred by about 28: concentric rounded shapes
// whose opacity adds up to the theme's figure (32 % with the dark theme, 8 % with the light one).
class DockShadow : public QWidget {
 public:
  // The shadow widget extends 40 px past the bar on every side. That covers the 10 px drop plus
  // the widest layer's 14 px half-spread.
  static constexpr int kMargin = 40;

  explicit DockShadow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

  // Matches the bar's geometry grown by kMargin, and copies its visibility.
  void follow(const QWidget* bar) {
    setGeometry(bar->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin));
    setVisible(bar->isVisible());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    const QRectF bar = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin).translated(0, 10);
    QColor shadow = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
    const double strength = c.isDark() ? 0.32 : 0.08;
    constexpr int steps = 14;
    p.setPen(Qt::NoPen);
    // Draws layers from the widest (i = 14, weight 1/15) to the narrowest (i = 1, weight 14/15).
    // Each layer's alpha is strength × weight² × 3 / 14; with the dark theme the innermost layer
    // is about 0.06. The overlapping layers add up, so the shadow is darkest near the bar.
    for (int i = steps; i >= 1; --i) {
      const double spread = 28.0 * i / steps;
      const double weight = 1.0 - double(i) / (steps + 1);
      shadow.setAlphaF(std::min(1.0, strength * weight * weight * 3.0 / steps));
      p.setBrush(shadow);
      p.drawRoundedRect(bar.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), kRadius + spread / 2,
                        kRadius + spread / 2);
    }
  }
};

FloatingBottomNav::FloatingBottomNav(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("floatingBottomNav"));
  setAttribute(Qt::WA_TranslucentBackground);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 0, 8, 0);
  row_->setSpacing(0);
  // Without a parent there is no shadow, and shadow_ stays null. Every later use checks for that.
  if (parent) shadow_ = new DockShadow(parent);
}

void FloatingBottomNav::setModel(int selectedIndex, QList<FloatingNavDestination> destinations,
                                 std::function<void(int)> onSelect) {
  onSelect_ = std::move(onSelect);
  selected_ = selectedIndex;
  // The items are rebuilt when the destinations differ or no items exist yet. Old items are
  // removed with deleteLater. The new items already get their selection at construction, hence the
  // return.
  if (destinations != destinations_ || items_.isEmpty()) {
    destinations_ = std::move(destinations);
    for (FloatingNavItem* item : items_) item->deleteLater();
    items_.clear();
    for (int i = 0; i < destinations_.size(); ++i) {
      auto* item = new FloatingNavItem(destinations_.at(i), i == selected_, this);
      item->setObjectName(QStringLiteral("dockItem%1").arg(i));
      connect(item, &ModelCheckedButton::requested, this, [this, i] { select(i); });
      row_->addWidget(item, 1);
      items_ << item;
    }
    return;
  }
  // The destinations are unchanged, so only the selection moves.
  for (int i = 0; i < items_.size(); ++i) items_.at(i)->setSelected(i == selected_);
}

void FloatingBottomNav::select(int position) {
  // Clicking the selected item, or having no callback, does nothing.
  if (position == selected_ || !onSelect_) return;
  onSelect_(position);
}

bool FloatingBottomNav::event(QEvent* e) {
  // The base handles the event first, so the geometry and visibility copied afterwards are already
  // up to date. stackUnder keeps the shadow directly beneath the bar after each change.
  const bool handled = QWidget::event(e);
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
      if (shadow_) {
        static_cast<DockShadow*>(shadow_)->follow(this);
        shadow_->stackUnder(this);
      }
      break;
    default:
      break;
  }
  return handled;
}

void FloatingBottomNav::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = colors(this).surface;
  // The pill is 88 % opaque, so content behind the dock shows through slightly.
  fill.setAlphaF(0.88);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
