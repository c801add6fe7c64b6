#include "widgets/row_look.h"

#include <QStyleOptionViewItem>
#include <QWidget>

#include "theme/app_semantic_colors.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/row_keys.h"

namespace {

// The washes are `rest` mixed with the theme's text colour: visible in both themes, where the
// container colours of the dark one are all but the surface itself.
constexpr double kHoverWash = 0.04;
constexpr double kFocusWash = 0.07;

}  // namespace

RowLook::RowLook(const QStyleOptionViewItem& option, const QWidget* view, const QColor& rest)
    : RowLook(option.state & QStyle::State_MouseOver, (option.state & QStyle::State_HasFocus) && view->hasFocus(),
              view, rest) {}

RowLook::RowLook(bool hovered, bool focused, const QWidget* view, const QColor& rest)
    : view_(view), fill_(rest), focused_(focused) {
  const QColor ink = colors(view).onSurface;
  if (focused) {
    fill_ = lerpColor(rest, ink, kFocusWash);
  } else if (hovered) {
    fill_ = lerpColor(rest, ink, kHoverWash);
  }
}

QColor RowLook::text(const QColor& tone) const { return readableOn(tone, fill_); }

void RowLook::paintRing(QPainter& painter, const QRectF& box, qreal radius) const {
  if (focused_) paintFocusRing(painter, box, radius, view_);
}
