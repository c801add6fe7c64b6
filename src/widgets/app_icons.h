#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The application's icon set: Material Icons glyphs addressed by their Material names ("home",
// "point_of_sale", "dark_mode"...), so every screen picks icons the same way. An unknown name
// draws nothing (and is reported once in the log).
class AppIcons {
 public:
  static char32_t codepoint(const QString& name);
  static bool contains(const QString& name);
  static QStringList names();

  // The glyph as text, for painting with `font`.
  static QString glyph(const QString& name);
  // The icon font at a size in logical pixels.
  static QFont font(int pixelSize);
  // A picture of the icon, `size` logical pixels square, at the given device pixel ratio.
  static QPixmap pixmap(const QString& name, int size, const QColor& color, qreal dpr = 1.0);
  // A QIcon for buttons and menus; disabled state drawn at 38 % of the colour.
  static QIcon icon(const QString& name, const QColor& color, int size = 24);
};
