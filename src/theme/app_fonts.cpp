/*
 * Registers every .ttf and .otf file in the :/fonts resource directory with Qt's font database
 * once per process and caches what was found. The three queries call load() first, so they work in
 * whatever order they are called.
 */
#include "theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include "theme/app_typography.h"

namespace {
struct Loaded {
  bool done = false;
  bool interfaceFont = false;
  QString iconFamily;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}
}  // namespace

bool AppFonts::load() {
  Loaded& l = loaded();
  if (l.done) return l.interfaceFont;
  // Marked done before scanning, so a later call returns the cached answer even when nothing
  // registered.
  l.done = true;
  const QDir dir(QStringLiteral(":/fonts"));
  for (const QString& name : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.contains(AppTypography::fontFamily)) l.interfaceFont = true;
    // Overwritten on each match, so when there are several such files the last one scanned
    // supplies the icon family.
    if (name.startsWith(QLatin1String("MaterialIcons")) && !families.isEmpty()) l.iconFamily = families.first();
  }
  return l.interfaceFont;
}

bool AppFonts::interfaceFontLoaded() { return load(); }

bool AppFonts::iconFontLoaded() {
  load();
  return !loaded().iconFamily.isEmpty();
}

QString AppFonts::iconFamily() {
  load();
  return loaded().iconFamily;
}
