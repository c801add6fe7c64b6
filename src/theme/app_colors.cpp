/*
 * Builds the two fixed colour schemes and the chart palettes from hex strings, plus an opacity
 * helper. light() and dark() fill every role of a fresh scheme returned by value, while
 * chartPalette hands out shared palettes whose first two entries repeat the matching scheme's
 * primary and secondary.
 */
#include "theme/app_colors.h"

namespace {
// Parses the string on every call, so light() and dark() rebuild each colour whenever they run.
QColor hex(const char* rgb) { return QColor(rgb); }
}  // namespace

AppColorScheme AppColorScheme::light() {
  AppColorScheme s;
  s.brightness = Brightness::light;
  s.primary = hex("#DC2626");
  s.onPrimary = hex("#FFFFFF");
  s.primaryContainer = hex("#FEE2E2");
  s.onPrimaryContainer = hex("#B91C1C");
  s.secondary = hex("#334155");
  s.onSecondary = hex("#FFFFFF");
  s.secondaryContainer = hex("#E2E8F0");
  s.onSecondaryContainer = hex("#0F172A");
  // error, onError and errorContainer repeat the primary, onPrimary and primaryContainer values,
  // so editing one set leaves the other unchanged.
  s.error = hex("#DC2626");
  s.onError = hex("#FFFFFF");
  s.errorContainer = hex("#FEE2E2");
  s.onErrorContainer = hex("#7F1D1D");
  s.surface = hex("#FFFFFF");
  s.onSurface = hex("#0F172A");
  s.surfaceContainerLowest = hex("#FFFFFF");
  s.surfaceContainerLow = hex("#F8FAFC");
  s.surfaceContainer = hex("#F1F5F9");
  s.surfaceContainerHigh = hex("#F1F5F9");
  s.surfaceContainerHighest = hex("#F1F5F9");
  s.onSurfaceVariant = hex("#64748B");
  s.outline = hex("#94A3B8");
  s.outlineVariant = hex("#E2E8F0");
  s.shadow = hex("#000000");
  s.scrim = hex("#000000");
  return s;
}

AppColorScheme AppColorScheme::dark() {
  AppColorScheme s;
  s.brightness = Brightness::dark;
  s.primary = hex("#F87171");
  s.onPrimary = hex("#450A0A");
  s.primaryContainer = hex("#7F1D1D");
  s.onPrimaryContainer = hex("#FEE2E2");
  s.secondary = hex("#CBD5E1");
  s.onSecondary = hex("#0F172A");
  s.secondaryContainer = hex("#334155");
  s.onSecondaryContainer = hex("#F1F5F9");
  s.error = hex("#F87171");
  s.onError = hex("#450A0A");
  s.errorContainer = hex("#7F1D1D");
  s.onErrorContainer = hex("#FEE2E2");
  s.surface = hex("#0F172A");
  s.onSurface = hex("#F8FAFC");
  s.surfaceContainerLowest = hex("#020617");
  s.surfaceContainerLow = hex("#0F172A");
  s.surfaceContainer = hex("#111C2F");
  s.surfaceContainerHigh = hex("#172033");
  s.surfaceContainerHighest = hex("#1E293B");
  s.onSurfaceVariant = hex("#CBD5E1");
  s.outline = hex("#64748B");
  s.outlineVariant = hex("#334155");
  s.shadow = hex("#000000");
  s.scrim = hex("#000000");
  return s;
}

// Function-local statics are built once on the first call and outlive every caller, so the
// returned reference stays valid; any brightness other than dark gets the light palette.
const ChartPalette& chartPalette(Brightness brightness) {
  static const ChartPalette light{hex("#DC2626"), hex("#334155"), hex("#16A34A"), hex("#D97706"),
                                  hex("#2563EB"), hex("#7C3AED"), hex("#0891B2"), hex("#DB2777")};
  static const ChartPalette dark{hex("#F87171"), hex("#CBD5E1"), hex("#4ADE80"), hex("#FBBF24"),
                                 hex("#60A5FA"), hex("#A78BFA"), hex("#22D3EE"), hex("#F472B6")};
  return brightness == Brightness::dark ? dark : light;
}

// color comes by value, so the caller's copy is untouched; for example, alpha 0.5 gives half
// opacity.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}
