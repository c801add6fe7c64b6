#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The application's pictures (logos and the illustrations of the intro slides and the sign-in
// hero) by their asset name, e.g. "assets/zorvek-red-logo.png" or
// "assets/images/sale_pos.webp". They are vector drawings embedded as resources under those
// names and rendered on demand, so they stay sharp at any size and device pixel ratio. Load them
// through appImage: its first call registers the resources (they live in a static library).
//
// `size` is in device-independent pixels. Empty: the drawing's own size. Otherwise the result
// is exactly `size`, the drawing scaled to cover it and centred (the overflow cut off), which is
// how every screen shows these pictures. A null pixmap is returned for an unknown name.
QPixmap appImage(const QString& assetName, const QSize& size = {}, qreal devicePixelRatio = 1.0);
