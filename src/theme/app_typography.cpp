/*
 * Turns a text style into an unhinted QFont and its line box height.
 */
#include "theme/app_typography.h"

#include <cmath>

QFont AppTextStyle::font() const {
  QFont f(AppTypography::fontFamily);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// Rounds up: 14 px at 1.43 is 20.02, so 21.
int AppTextStyle::lineHeightPx() const { return static_cast<int>(std::ceil(size * height)); }
