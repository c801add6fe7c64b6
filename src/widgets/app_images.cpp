/*
 * Renders embedded SVG pictures to pixmaps of a requested size, scaled to cover the area and
 * centred. Each result is cached in QPixmapCache under its name, size and pixel ratio. The
 * resources are registered once, on the first cache miss, before any file is looked up.
 */
#include "widgets/app_images.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>

// The resources live in the static core library; without a reference from code the linker
// would drop them.
static void ensureAssetsRegistered() {
  static const bool done = [] {
    Q_INIT_RESOURCE(assets);
    return true;
  }();
  (void)done;
}

namespace {
QString resourcePath(const QString& assetName) {
  if (assetName.startsWith(QLatin1String(":/"))) return assetName;
  return QStringLiteral(":/") + assetName;
}
}  // namespace

QPixmap appImage(const QString& assetName, const QSize& size, qreal devicePixelRatio) {
  // A zero, negative, NaN or infinite ratio falls back to 1; the negated comparison is what
  // catches NaN.
  if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio)) devicePixelRatio = 1.0;
  const QString key = QStringLiteral("zorvek-asset:%1:%2x%3@%4")
                          .arg(assetName)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(devicePixelRatio);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;

  ensureAssetsRegistered();
  const QString path = resourcePath(assetName);
  if (assetName.isEmpty() || !QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  const QSizeF natural = renderer.viewBoxF().size();
  if (natural.isEmpty()) return {};
  const QSize logical = size.isEmpty() ? natural.toSize() : size;

  // The pixmap is allocated in device pixels, and its ratio is set only after painting, so the
  // cover scaling below works in device pixels.
  QPixmap pixmap(logical * devicePixelRatio);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover: the larger of the two scale factors, centred.
    const QSizeF target = QSizeF(pixmap.size());
    // Example: a 100×50 drawing into 80×80 scales by max(0.8, 1.6) = 1.6 to 160×80. It is placed
    // at x = −40, so 40 is cut from each side.
    const qreal scale = std::max(target.width() / natural.width(), target.height() / natural.height());
    const QSizeF drawn = natural * scale;
    const QRectF bounds((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    renderer.render(&painter, bounds);
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}
