#pragma once

#include <QFont>
#include <QString>

// One text style: size in logical pixels, weight (100..900), letter spacing in logical pixels and
// line height as a multiple of the size. Styles carry no colour.
struct AppTextStyle {
  double size = 14;
  int weight = 400;
  double letterSpacing = 0;
  double height = 1.0;

  QFont font() const;
  // The line box height the style asks for, in logical pixels.
  int lineHeightPx() const;
  AppTextStyle withWeight(int w) const {
    AppTextStyle s = *this;
    s.weight = w;
    return s;
  }
  AppTextStyle withSize(double px) const {
    AppTextStyle s = *this;
    s.size = px;
    return s;
  }
};

// The fifteen text styles of the interface, all in Plus Jakarta Sans (the platform font stands in
// when the typeface could not be loaded). Each call builds a fresh value.
class AppTypography {
 public:
  static inline const QString fontFamily = QStringLiteral("Plus Jakarta Sans");

  static AppTextStyle displayLarge() { return {57, 800, -0.25, 1.12}; }
  static AppTextStyle displayMedium() { return {45, 800, 0, 1.16}; }
  static AppTextStyle displaySmall() { return {36, 700, 0, 1.22}; }
  static AppTextStyle headlineLarge() { return {32, 700, 0, 1.25}; }
  static AppTextStyle headlineMedium() { return {28, 700, 0, 1.29}; }
  static AppTextStyle headlineSmall() { return {24, 600, 0, 1.33}; }
  static AppTextStyle titleLarge() { return {22, 600, 0, 1.27}; }
  static AppTextStyle titleMedium() { return {16, 600, 0.15, 1.5}; }
  static AppTextStyle titleSmall() { return {14, 600, 0.1, 1.43}; }
  static AppTextStyle bodyLarge() { return {16, 400, 0.5, 1.5}; }
  static AppTextStyle bodyMedium() { return {14, 400, 0.25, 1.43}; }
  static AppTextStyle bodySmall() { return {12, 400, 0.4, 1.33}; }
  static AppTextStyle labelLarge() { return {14, 600, 0.1, 1.43}; }
  static AppTextStyle labelMedium() { return {12, 500, 0.5, 1.33}; }
  static AppTextStyle labelSmall() { return {11, 500, 0.5, 1.45}; }
};
