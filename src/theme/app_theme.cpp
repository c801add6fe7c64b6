/*
 * Turns a colour scheme, a page background and status colours into one theme value. buildTheme
 * copies the three inputs, derives a QPalette from the scheme and background, and builds the style
 * sheet from the same three, so palette and sheet agree. lightTheme and darkTheme differ only in
 * the scheme, background and status colours they pass. readableOnSurfaces runs a tone through
 * readableOn once per surface.
 */
#include "theme/app_theme.h"

#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"

namespace {
QPalette buildPalette(const AppColorScheme& c, const QColor& background) {
  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Disabled text is onSurface at 38% alpha and a disabled selection is onSurface at 12%; every
    // other role is the same in all three groups.
    const bool off = group == QPalette::Disabled;
    const QColor text = off ? withAlpha(c.onSurface, 0.38) : c.onSurface;
    p.setColor(group, QPalette::Window, background);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, c.surface);
    p.setColor(group, QPalette::AlternateBase, c.surfaceContainerLow);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(group, QPalette::Button, c.surfaceContainerHighest);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, c.onError);
    p.setColor(group, QPalette::Highlight, off ? withAlpha(c.onSurface, 0.12) : c.primary);
    p.setColor(group, QPalette::HighlightedText, c.onPrimary);
    p.setColor(group, QPalette::ToolTipBase, c.inverseSurface());
    p.setColor(group, QPalette::ToolTipText, c.onInverseSurface());
    p.setColor(group, QPalette::Link, c.primary);
    p.setColor(group, QPalette::LinkVisited, c.onPrimaryContainer);
    p.setColor(group, QPalette::Light, c.surfaceContainerLowest);
    p.setColor(group, QPalette::Midlight, c.surfaceContainerHigh);
    p.setColor(group, QPalette::Mid, c.outlineVariant);
    p.setColor(group, QPalette::Dark, c.outline);
    p.setColor(group, QPalette::Shadow, c.shadow);
  }
  return p;
}
}  // namespace

QColor readableOnSurfaces(const AppColorScheme& c, const QColor& background, const QColor& tone) {
  // The surfaces of one theme share a polarity, so each step only moves the tone further the
  // same way and the result reads on all of them.
  QColor text = tone;
  // Six surfaces are checked; readableOn returns the tone unchanged where it already reads, so a
  // tone that reads on all of them comes back as given.
  for (const QColor& surface : {background, c.surface, c.surfaceContainerLow, c.surfaceContainer,
                                c.surfaceContainerHigh, c.surfaceContainerHighest})
    text = readableOn(text, surface);
  return text;
}

AppThemeData AppTheme::lightTheme() {
  return buildTheme(AppColorScheme::light(), QColor("#F8FAFC"), AppSemanticColors::light());
}

AppThemeData AppTheme::darkTheme() {
  return buildTheme(AppColorScheme::dark(), QColor("#020617"), AppSemanticColors::dark());
}

AppThemeData AppTheme::buildTheme(const AppColorScheme& scheme, const QColor& background,
                                  const AppSemanticColors& semantic) {
  AppThemeData t;
  t.colors = scheme;
  t.background = background;
  t.semanticColors = semantic;
  // The palette uses the page background as Window, while Base is the scheme's surface.
  t.palette = buildPalette(scheme, background);
  t.styleSheet = StyleSheetBuilder(scheme, background, semantic).build();
  return t;
}
