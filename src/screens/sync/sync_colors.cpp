/*
 * Each function returns one field of the palette for the given widget: base colours come from
 * colors(), and warning, info and success from semanticColors().
 */
#include "screens/sync/sync_colors.h"

#include "theme/theme_controller.h"

namespace SyncColors {
QColor surface(const QWidget* w) { return colors(w).surface; }
QColor onSurface(const QWidget* w) { return colors(w).onSurface; }
// muted maps to onSurfaceVariant, not to a field of the same name.
QColor muted(const QWidget* w) { return colors(w).onSurfaceVariant; }
QColor primary(const QWidget* w) { return colors(w).primary; }
QColor outlineVariant(const QWidget* w) { return colors(w).outlineVariant; }
QColor error(const QWidget* w) { return colors(w).error; }
QColor errorContainer(const QWidget* w) { return colors(w).errorContainer; }
QColor warning(const QWidget* w) { return semanticColors(w).warning; }
QColor warningContainer(const QWidget* w) { return semanticColors(w).warningContainer; }
QColor info(const QWidget* w) { return semanticColors(w).info; }
QColor success(const QWidget* w) { return semanticColors(w).success; }
}  // namespace SyncColors
