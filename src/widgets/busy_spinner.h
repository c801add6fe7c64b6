/*
 * Declares a fixed-size spinner whose diameter, stroke width and colour come from its owner; it
 * animates itself only while visible.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A circular progress indicator turning without end.
class BusySpinner : public QWidget {
  Q_OBJECT
 public:
  explicit BusySpinner(int diameter, qreal stroke, QWidget* parent = nullptr);
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  QTimer* timer_;
  qreal stroke_;
  int angle_ = 0;
  QColor color_;
};
