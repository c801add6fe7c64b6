#include "theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& tone, const QColor& background, double minimum) {
  // Measured as painted: a screen shows 8 bits a channel, and a shade that read at 4.5 with more
  // precision showed 4.49:1 (the stock sheet's chosen subtitle).
  const auto painted = [](const QColor& c) { return QColor::fromRgb(c.rgba()); };
  if (contrastRatio(painted(tone), painted(background)) >= minimum) return tone;
  const bool darken = luminance(background) > 0.18;
  const QColor hsl = tone.toHsl();
  const double hue = std::max(0.0, double(hsl.hslHueF()));  // grey has no hue
  const double saturation = hsl.hslSaturationF();
  const double start = hsl.lightnessF();
  // Lightness in small steps towards black (or white) until the text reads.
  for (int step = 1; step <= 100; ++step) {
    const double lightness = darken ? start * (1.0 - step / 100.0) : start + (1.0 - start) * step / 100.0;
    QColor candidate = QColor::fromHslF(float(hue), float(saturation), float(lightness), tone.alphaF());
    candidate = painted(candidate);
    if (contrastRatio(candidate, painted(background)) >= minimum) return candidate;
  }
  return darken ? QColor(Qt::black) : QColor(Qt::white);
}
