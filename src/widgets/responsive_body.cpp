/*
 * Two wrappers that centre one child horizontally and cap its width. ResponsiveBody gives the
 * child the full height and reports the child's hints capped at maxWidth. ResponsiveContent adds
 * height-for-width, so a scroll area sizes it by the height the child needs at the capped width.
 * Both re-apply the child's geometry when a layout request arrives.
 */
#include "widgets/responsive_body.h"

#include <QEvent>

#include <algorithm>

ResponsiveBody::ResponsiveBody(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
  setObjectName("responsiveBody");
  // Reparenting makes this widget own the child; it is placed by hand in resizeEvent, not by a
  // layout.
  child_->setParent(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ResponsiveBody::sizeHint() const {
  const QSize hint = child_->sizeHint();
  return {std::min(hint.width(), maxWidth_), hint.height()};
}

QSize ResponsiveBody::minimumSizeHint() const {
  const QSize hint = child_->minimumSizeHint();
  return {std::min(hint.width(), maxWidth_), hint.height()};
}

void ResponsiveBody::resizeEvent(QResizeEvent*) {
  const int w = std::min(width(), maxWidth_);
  // A 1200 px wide body with maxWidth 600 puts the child at x 300, 600 wide.
  child_->setGeometry((width() - w) / 2, 0, w, height());
}

bool ResponsiveBody::event(QEvent* e) {
  // The child's content changed size (a part shown or hidden, new margins): our hints follow it.
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    // resizeEvent ignores its argument, so calling it with null just re-applies the child's
    // geometry for the current size.
    resizeEvent(nullptr);
  }
  return QWidget::event(e);
}

ResponsiveContent::ResponsiveContent(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
  setObjectName("responsiveContent");
  child_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int ResponsiveContent::childWidth(int available) const { return std::min(available, maxWidth_); }

int ResponsiveContent::childHeight(int width) const {
  const int h = child_->hasHeightForWidth() ? child_->heightForWidth(width) : child_->sizeHint().height();
  // Never reports less than the child's minimum height, even when its height-for-width answer is
  // smaller.
  return std::max(h, child_->minimumSizeHint().height());
}

QSize ResponsiveContent::sizeHint() const {
  const int w = std::min(child_->sizeHint().width(), maxWidth_);
  return {w, childHeight(w)};
}

QSize ResponsiveContent::minimumSizeHint() const {
  const QSize hint = child_->minimumSizeHint();
  return {std::min(hint.width(), maxWidth_), hint.height()};
}

int ResponsiveContent::heightForWidth(int width) const { return childHeight(childWidth(width)); }

void ResponsiveContent::resizeEvent(QResizeEvent*) {
  const int w = childWidth(width());
  child_->setGeometry((width() - w) / 2, 0, w, childHeight(w));
}

bool ResponsiveContent::event(QEvent* e) {
  // The child's content changed size: our hint follows it.
  if (e->type() == QEvent::LayoutRequest) {
    updateGeometry();
    resizeEvent(nullptr);
  }
  return QWidget::event(e);
}
