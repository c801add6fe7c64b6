#pragma once

#include <QPixmap>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

// Fades the current look of a widget out over whatever it shows next: call `over` right before
// changing the content (a page swap, a theme change). Paints a grabbed picture, so it works on
// any widget without graphics effects.
class CrossFade : public QWidget {
  Q_OBJECT
 public:
  static void over(QWidget* target, std::chrono::milliseconds duration);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  CrossFade(QWidget* target, QPixmap picture);
  QPixmap picture_;
  double opacity_ = 1.0;
};
