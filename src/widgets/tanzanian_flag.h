#pragma once

#include <QPixmap>

// The Tanzanian flag, drawn at `width` x `height` logical pixels for a screen of `dpr`: green and
// blue halves split by a black band edged in yellow, corner to corner. The badge in front of
// every phone field.
QPixmap tanzanianFlag(int width, int height, qreal dpr);
