#pragma once

#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <vector>

// Loading skeletons: grey placeholder shapes under one highlight band that sweeps from left to
// right every 1.5 s while shown. Each skeleton is one painted widget (no child per shape); all
// visible skeletons share one ticker, so their bands move in step.
class ShimmerCanvas : public QWidget {
  Q_OBJECT
 public:
  struct Shape {
    QRectF rect;
    qreal radius = 6;
  };
  struct Layout {
    std::vector<Shape> shapes;
    qreal height = 0;
  };

  explicit ShimmerCanvas(QWidget* parent = nullptr);
  ~ShimmerCanvas() override;

  // The shapes for a given width (also what a test inspects).
  virtual Layout layoutFor(qreal width) const = 0;
  // Where the band is now: 0 (left edge) .. 1 (right edge).
  static double phase();

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

  // Building blocks: each appends shapes at `y` and answers the height it took.
  static qreal box(Layout& l, qreal x, qreal y, qreal w, qreal h, qreal radius = 6);
  static qreal listRow(Layout& l, qreal y, qreal width);
  static qreal divider(Layout& l, qreal y, qreal width);
};

class ShimmerListBody : public ShimmerCanvas {
  Q_OBJECT
 public:
  explicit ShimmerListBody(int itemCount = 8, QWidget* parent = nullptr);
  Layout layoutFor(qreal width) const override;

 private:
  int itemCount_;
};

class ShimmerInlineList : public ShimmerCanvas {
  Q_OBJECT
 public:
  using ShimmerCanvas::ShimmerCanvas;
  Layout layoutFor(qreal width) const override;
};

class ShimmerDropdownList : public ShimmerCanvas {
  Q_OBJECT
 public:
  using ShimmerCanvas::ShimmerCanvas;
  Layout layoutFor(qreal width) const override;
};

// Skeletons of whole pages scroll when the window is too low for them.
class ShimmerScrollBody : public QScrollArea {
  Q_OBJECT
 public:
  ShimmerCanvas* canvas() const { return canvas_; }

 protected:
  ShimmerScrollBody(ShimmerCanvas* canvas, QWidget* parent);

 private:
  ShimmerCanvas* canvas_;
};

class ShimmerDetailBody : public ShimmerScrollBody {
  Q_OBJECT
 public:
  explicit ShimmerDetailBody(QWidget* parent = nullptr);
};

class ShimmerFormBody : public ShimmerScrollBody {
  Q_OBJECT
 public:
  explicit ShimmerFormBody(QWidget* parent = nullptr);
};

class ShimmerReportBody : public ShimmerScrollBody {
  Q_OBJECT
 public:
  explicit ShimmerReportBody(QWidget* parent = nullptr);
};
