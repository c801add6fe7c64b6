#pragma once

#include <QColor>

// Contrast between two opaque colours, as the accessibility guidelines measure it: from 1 (the
// same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `tone` as text on `background`: unchanged when it already reads at `minimum`, otherwise the
// nearest tone of the same hue and saturation, darker on a light background (lighter on a dark
// one), that does. Status colours stay fills; their text takes this.
QColor readableOn(const QColor& tone, const QColor& background, double minimum = 4.5);
