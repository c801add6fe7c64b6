/*
 * Marks menu actions as destructive through a dynamic property. While Qt prepares each item's
 * style option, it recolours only those entries, in the theme's error colour made readable on the
 * menu surface.
 */
#include "widgets/action_menu.h"

#include <QStyleOptionMenuItem>

#include "theme/contrast.h"
#include "theme/theme_controller.h"

namespace {
constexpr char kDestructive[] = "destructive";
}

ActionMenu::ActionMenu(QWidget* parent) : QMenu(parent) {}

void ActionMenu::setDestructive(QAction* action) { action->setProperty(kDestructive, true); }

bool ActionMenu::isDestructive(const QAction* action) { return action && action->property(kDestructive).toBool(); }

QColor ActionMenu::destructiveTextColor() const {
  const auto& c = colors(this);
  return readableOn(c.error, c.surfaceContainer);
}

void ActionMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // Disabled destructive entries keep the style's disabled colours.
  if (!isDestructive(action) || !action->isEnabled()) return;
  const QColor red = destructiveTextColor();
  // Every text role is set, the highlighted one included, so the entry stays red whether it is
  // hovered or not.
  for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
    option->palette.setColor(role, red);
}
