#include "theme/chosen_look.h"

#include "theme/app_colors.h"
#include "theme/app_semantic_colors.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"

ChosenLook chosenLookOn(const AppColorScheme& c, const QColor& background, const QColor& accent) {
  // The surfaces of one theme share a polarity, so each step only moves the ink further the same
  // way and the result reads on the tint over all of them.
  QColor ink = accent;
  for (const QColor& surface : {background, c.surface, c.surfaceContainerLow, c.surfaceContainer,
                                c.surfaceContainerHigh, c.surfaceContainerHighest})
    ink = readableOn(ink, lerpColor(surface, accent, kChosenTint));
  return {withAlpha(accent, kChosenTint), accent, ink};
}

ChosenLook chosenLook(const QWidget* context, const QColor& accent) {
  return chosenLookOn(colors(context), appBackground(context), accent);
}
