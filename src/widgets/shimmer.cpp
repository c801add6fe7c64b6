/*
 * Draws loading skeletons: each canvas lists rounded shapes for a width through layoutFor, and
 * paintEvent fills their union with a gradient whose bright band is placed by a shared ticker's
 * clock. Canvases join the ticker when shown and leave when hidden or destroyed; while any is
 * registered and motion is not instant, one 16 ms timer repaints them all. The scroll bodies wrap
 * a page-sized canvas in a scroll area, and heightForWidth sizes each canvas from the same layout
 * arithmetic.
 */
#include "widgets/shimmer.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"

namespace {
// One timer for every visible skeleton; it runs only while one is shown.
class ShimmerTicker : public QObject {
 public:
  static ShimmerTicker& instance() {
    // Allocated once and never deleted, so a canvas destructor's remove() still finds it.
    static auto* t = new ShimmerTicker;
    return *t;
  }
  void add(QWidget* w) {
    widgets_.insert(w);
    // Under instant motion the timer stays off and phase() pins the band at the middle, so
    // skeletons draw still.
    if (!Motion::instant() && !timer_.isActive()) timer_.start();
  }
  void remove(QWidget* w) {
    widgets_.erase(w);
    // std::set ignores a duplicate insert and the erase of an absent widget, so a repeated show or
    // hide changes nothing.
    if (widgets_.empty()) timer_.stop();
  }
  double phase() const {
    if (Motion::instant()) return 0.5;
    const qint64 period = Motion::shimmerPeriod.count();
    // Example: with a 1500 ms period and 2250 ms elapsed, 2250 % 1500 = 750, so the phase is 0.5.
    return static_cast<double>(clock_.elapsed() % period) / static_cast<double>(period);
  }

 private:
  ShimmerTicker() {
    clock_.start();
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : widgets_) w->update();
    });
  }
  std::set<QWidget*> widgets_;
  QTimer timer_;
  QElapsedTimer clock_;
};

class DetailCanvas : public ShimmerCanvas {
 public:
  using ShimmerCanvas::ShimmerCanvas;
  // A detail page: a 110-high header, a short title bar, four 52-high rows, another short bar and
  // an 80-high block; the height is 542 at any width.
  Layout layoutFor(qreal width) const override {
    Layout l;
    const qreal x = 16, w = width - 32;
    qreal y = 16;
    y += box(l, x, y, w, 110, 12) + 20;
    y += box(l, x, y, 100, 12) + 12;
    for (int i = 0; i < 4; ++i) y += box(l, x, y, w, 52, 8) + 8;
    y += 12;
    y += box(l, x, y, 80, 12) + 12;
    y += box(l, x, y, w, 80, 12);
    l.height = y + 16;
    return l;
  }
};

class FormCanvas : public ShimmerCanvas {
 public:
  using ShimmerCanvas::ShimmerCanvas;
  // A form: a heading, then five pairs of an 80-wide label bar and a 50-high field, inset 24; 24 +
  // 27 + 5 × 85 + 24 = 500 high.
  Layout layoutFor(qreal width) const override {
    Layout l;
    const qreal x = 24, w = width - 48;
    qreal y = 24;
    y += box(l, x, y, 100, 11) + 16;
    for (int i = 0; i < 5; ++i) {
      y += box(l, x, y, 80, 11) + 8;
      y += box(l, x, y, w, 50) + 16;
    }
    l.height = y + 24;
    return l;
  }
};

class ReportCanvas : public ShimmerCanvas {
 public:
  using ShimmerCanvas::ShimmerCanvas;
  // A report: a 160-high chart block, a short bar and five 48-high rows, inset 16; 16 + 180 + 24 +
  // 280 + 16 = 516 high.
  Layout layoutFor(qreal width) const override {
    Layout l;
    const qreal x = 16, w = width - 32;
    qreal y = 16;
    y += box(l, x, y, w, 160, 12) + 20;
    y += box(l, x, y, 100, 12) + 12;
    for (int i = 0; i < 5; ++i) y += box(l, x, y, w, 48) + 8;
    l.height = y + 16;
    return l;
  }
};
}  // namespace

ShimmerCanvas::ShimmerCanvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// A skeleton destroyed while shown gets no hide event: leave the ticker here too.
ShimmerCanvas::~ShimmerCanvas() { ShimmerTicker::instance().remove(this); }

double ShimmerCanvas::phase() { return ShimmerTicker::instance().phase(); }

QSize ShimmerCanvas::sizeHint() const { return {360, heightForWidth(360)}; }

int ShimmerCanvas::heightForWidth(int w) const { return static_cast<int>(std::ceil(layoutFor(w).height)); }

void ShimmerCanvas::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ShimmerTicker::instance().add(this);
}

void ShimmerCanvas::hideEvent(QHideEvent* e) {
  ShimmerTicker::instance().remove(this);
  QWidget::hideEvent(e);
}

qreal ShimmerCanvas::box(Layout& l, qreal x, qreal y, qreal w, qreal h, qreal radius) {
  // A negative width on a very narrow canvas is clamped to 0; returning the height lets callers
  // chain y += box(...).
  l.shapes.push_back({QRectF(x, y, std::max<qreal>(0, w), h), radius});
  return h;
}

qreal ShimmerCanvas::listRow(Layout& l, qreal y, qreal width) {
  // 16 across, 10 down; a dot, a two-line text column, and an amount at the end.
  const qreal rowHeight = 10 + 30 + 10;
  const qreal mid = y + rowHeight / 2;
  box(l, 16, mid - 4, 8, 8, 4);
  const qreal textX = 16 + 8 + 14;
  const qreal amountX = width - 16 - 64;
  // Example at width 360: the text column starts at 38, the amount at 280, so the text is 226 wide
  // and its second line min(120, 226) = 120; the row takes 50.
  const qreal textW = amountX - 16 - textX;
  box(l, textX, y + 10, textW, 13);
  box(l, textX, y + 10 + 13 + 6, std::min<qreal>(120, std::max<qreal>(0, textW)), 11);
  box(l, amountX, mid - 6.5, 64, 13);
  return rowHeight;
}

qreal ShimmerCanvas::divider(Layout& l, qreal y, qreal width) { return box(l, 38, y, width - 38, 1, 0); }

void ShimmerCanvas::paintEvent(QPaintEvent*) {
  const Layout l = layoutFor(width());
  QPainterPath mask;
  for (const Shape& s : l.shapes) mask.addRoundedRect(s.rect, s.radius, s.radius);

  const auto& c = colors(this);
  const QColor base = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
  const QColor highlight = c.outlineVariant;
  // The band travels from just left of the skeleton to just right of it.
  const qreal w = std::max(1, width());
  // start runs from -w at phase 0 to +w at phase 1; the highlight sits midway at start + w/2, so
  // it moves from -w/2 to 1.5w, off both edges (at phase 0.5 it is at the centre).
  const qreal start = (phase() * 2.0 - 1.0) * w;
  QLinearGradient g(QPointF(start, 0), QPointF(start + w, 0));
  g.setColorAt(0.0, base);
  g.setColorAt(0.35, base);
  g.setColorAt(0.5, highlight);
  g.setColorAt(0.65, base);
  g.setColorAt(1.0, base);
  g.setSpread(QGradient::PadSpread);

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(mask, g);
}

ShimmerListBody::ShimmerListBody(int itemCount, QWidget* parent) : ShimmerCanvas(parent), itemCount_(itemCount) {
  setObjectName("shimmerListBody");
}

ShimmerCanvas::Layout ShimmerListBody::layoutFor(qreal width) const {
  Layout l;
  qreal y = 8;
  // Dividers go only between rows: 8 items give 8 + 8 × 50 + 7 × 1 = 415; zero items leave a
  // height of 8.
  for (int i = 0; i < itemCount_; ++i) {
    y += listRow(l, y, width);
    if (i + 1 < itemCount_) y += divider(l, y, width);
  }
  l.height = y;
  return l;
}

ShimmerCanvas::Layout ShimmerInlineList::layoutFor(qreal width) const {
  Layout l;
  qreal y = 8;
  // Three rows and two dividers: 8 + 150 + 2 + 8 = 168 high.
  for (int i = 0; i < 3; ++i) {
    y += listRow(l, y, width);
    if (i < 2) y += divider(l, y, width);
  }
  l.height = y + 8;
  return l;
}

ShimmerCanvas::Layout ShimmerDropdownList::layoutFor(qreal width) const {
  Layout l;
  qreal y = 0;
  // Each row is 42 high with a 14-high bar centred at y + 14; five rows make 210.
  for (int i = 0; i < 5; ++i) y += box(l, 16, y + 14, width - 32, 14) + 28;
  l.height = y;
  return l;
}

ShimmerScrollBody::ShimmerScrollBody(ShimmerCanvas* canvas, QWidget* parent) : QScrollArea(parent), canvas_(canvas) {
  // A resizable widget follows the viewport width, and with the horizontal bar off only vertical
  // scrolling remains.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  setWidget(canvas_);
}

ShimmerDetailBody::ShimmerDetailBody(QWidget* parent) : ShimmerScrollBody(new DetailCanvas, parent) {
  setObjectName("shimmerDetailBody");
}

ShimmerFormBody::ShimmerFormBody(QWidget* parent) : ShimmerScrollBody(new FormCanvas, parent) {
  setObjectName("shimmerFormBody");
}

ShimmerReportBody::ShimmerReportBody(QWidget* parent) : ShimmerScrollBody(new ReportCanvas, parent) {
  setObjectName("shimmerReportBody");
}
