#pragma once

#include <QVector>
#include <QWidget>

class QVariantAnimation;

// Where a wizard stands: `stepCount` equal segments, each a muted track with a bar in the primary
// colour. Segments before `current` are full, the one at `current` is 60 % full, later ones are
// empty; `current` equal to `stepCount` fills them all. A change of the bars animates.
class StepProgressIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit StepProgressIndicator(int stepCount, int current = 0, int barHeight = 6, QWidget* parent = nullptr);

  void setCurrent(int current);
  int current() const { return current_; }
  int stepCount() const { return stepCount_; }
  // How full each segment is (0..1) once any animation has ended.
  QVector<double> fractions() const { return fractionsFor(current_); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVector<double> fractionsFor(int current) const;

  int stepCount_;
  int current_;
  int barHeight_;
  QVector<double> from_;
  QVariantAnimation* move_;
};
