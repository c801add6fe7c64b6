/*
 * Maps icon names to glyphs of the icon font and renders them as text, into pixmaps, or into
 * QIcons with a faded disabled state. Each of these goes through glyph, so an unknown name draws
 * nothing.
 */
#include "widgets/app_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QtDebug>

#include "theme/app_fonts.h"

QString AppIcons::glyph(const QString& name) {
  const char32_t cp = codepoint(name);
  // A code point of 0 is treated as an unknown name.
  if (!cp) {
    // Painting asks again on every frame: say it once per name.
    static QSet<QString> reported;
    if (!reported.contains(name)) {
      reported.insert(name);
      qWarning("unknown icon name: %s", qPrintable(name));
    }
    return {};
  }
  return QString::fromUcs4(&cp, 1);
}

QFont AppIcons::font(int pixelSize) {
  QFont f(AppFonts::iconFamily());
  // Pixel sizes below 1 are raised to 1.
  f.setPixelSize(std::max(1, pixelSize));
  f.setHintingPreference(QFont::PreferNoHinting);
  // No font merging: a glyph missing from the icon font is not borrowed from another font.
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

QPixmap AppIcons::pixmap(const QString& name, int size, const QColor& color, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  const QString text = glyph(name);
  // Without a glyph or the loaded icon font, the pixmap stays fully transparent.
  if (text.isEmpty() || !AppFonts::iconFontLoaded()) return pm;
  QPainter p(&pm);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font(size));
  p.setPen(color);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
  return pm;
}

QIcon AppIcons::icon(const QString& name, const QColor& color, int size) {
  QIcon icon;
  // Rendered at the application's pixel ratio, or at 1 when there is no application object.
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  icon.addPixmap(pixmap(name, size, color, dpr), QIcon::Normal);
  QColor off = color;
  off.setAlphaF(0.38f);
  icon.addPixmap(pixmap(name, size, off, dpr), QIcon::Disabled);
  return icon;
}
