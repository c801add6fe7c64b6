/*
 * Builds the floating button at a fixed square size with a themed icon, and moves a button to its
 * parent's bottom-right corner; that placement is computed once per call and does not follow later
 * resizes.
 */
#include "widgets/floating_action_button.h"

#include <QPushButton>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"

namespace FloatingActionButton {

QPushButton* create(const QString& objectName, const QString& icon, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  setVariant(button, Variant::fab);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(kSize, kSize);
  // Rebuilt on each theme change so the icon takes the colour drawn on the primary fill.
  followTheme(button, [button, icon] { button->setIcon(AppIcons::icon(icon, colors(button).onPrimary)); });
  return button;
}

void placeInCorner(QPushButton* button) {
  const QWidget* parent = button->parentWidget();
  button->move(parent->width() - button->width() - kMargin, parent->height() - button->height() - kMargin);
}

}  // namespace FloatingActionButton
