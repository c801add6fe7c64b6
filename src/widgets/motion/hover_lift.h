#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// Tracks the pointer over a widget that paints itself and animates a lift value (0 at rest, 1
// hovered); the widget reads `lift()` in its paint event (raise by a few pixels, deepen its
// shadow). Installs itself as an event filter on the widget.
class HoverLift : public QObject {
  Q_OBJECT
 public:
  explicit HoverLift(QWidget* target);
  double lift() const { return value_; }
  // How far a fully lifted item rises, in logical pixels.
  static constexpr double distance = 3.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void animateTo(double target);

  QPointer<QWidget> target_;
  QVariantAnimation* anim_;
  double value_ = 0.0;
};
