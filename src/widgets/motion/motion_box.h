#pragma once

#include <QEasingCurve>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

// Holds one child and plays entrances and exits on it: fade, slide, scale, with an optional delay
// (staggered lists). While a move plays, the box paints a picture of the child and keeps the child
// out of sight, so nested widgets need no graphics effects. Sizes itself like its child.
class MotionBox : public QWidget {
  Q_OBJECT
 public:
  struct Move {
    double opacity = 0.0;  // opacity at the hidden end
    QPointF offset;        // offset at the hidden end (14 down: {0, 14})
    double scale = 1.0;    // scale about the centre at the hidden end
    std::chrono::milliseconds duration{250};
    std::chrono::milliseconds delay{0};
    QEasingCurve::Type curve = QEasingCurve::OutCubic;
  };

  explicit MotionBox(QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

  void enter(const Move& move);
  void exit(const Move& move);
  bool isPlaying() const { return playing_; }

  static Move fade(std::chrono::milliseconds d) { return {0.0, {}, 1.0, d, {}, QEasingCurve::OutCubic}; }
  static Move slideUp(std::chrono::milliseconds d, double distance = 14) {
    return {0.0, {0, distance}, 1.0, d, {}, QEasingCurve::OutCubic};
  }
  // The entrance of item `index` in a staggered row or list.
  static Move staggered(int index, std::chrono::milliseconds d);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int w) const override;

 signals:
  void finished();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void play(const Move& move, bool entering);
  void stop();

  QWidget* child_;
  QVariantAnimation* anim_ = nullptr;
  QPixmap picture_;
  Move move_;
  double value_ = 1.0;  // 1 = fully shown
  bool playing_ = false;
};
