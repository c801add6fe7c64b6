#pragma once

// Colours of the theme in force for the small painted widgets of the sync errors list and the
// conflict sheet. They are looked up when the widgets paint, so a change of theme needs no code
// of their own.

#include <QColor>
#include <QWidget>

// A colour of the theme in force, chosen when painting.
using ThemeColor = QColor (*)(const QWidget* context);

namespace SyncColors {
QColor surface(const QWidget* w);
QColor onSurface(const QWidget* w);
QColor muted(const QWidget* w);
QColor primary(const QWidget* w);
QColor outlineVariant(const QWidget* w);
QColor error(const QWidget* w);
QColor errorContainer(const QWidget* w);
QColor warning(const QWidget* w);
QColor warningContainer(const QWidget* w);
QColor info(const QWidget* w);
QColor success(const QWidget* w);
}  // namespace SyncColors
