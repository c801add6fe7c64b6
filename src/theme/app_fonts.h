#pragma once

#include <QString>

// Registers the typefaces embedded in the build (":/fonts/"). A missing file is skipped: text
// then falls back to the platform font, icons to nothing.
class AppFonts {
 public:
  // Idempotent; answers whether the interface typeface is available.
  static bool load();
  static bool interfaceFontLoaded();
  static bool iconFontLoaded();
  static QString iconFamily();
};
