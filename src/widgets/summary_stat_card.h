#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// A figure tile for a row of totals above a list: icon, value, optional subtitle and label on a
// coloured surface. Cards of a row share its width equally (add them with stretch 1) and enter
// one after another; the entrance plays once, not again when the figures change.
class SummaryStatCard : public QWidget {
  Q_OBJECT
 public:
  struct Data {
    int index = 0;
    QString label;
    QString value;
    std::optional<QString> subtitle;
    QString icon;
    QColor backgroundColor;
    QColor iconColor;
    QColor valueColor;
    QColor labelColor;
    std::function<void()> onTap;

    // Whether `other` looks the same on screen (its position and tap aside).
    bool sameFace(const Data& other) const;
  };

  explicit SummaryStatCard(Data data, QWidget* parent = nullptr);

  const Data& data() const { return data_; }
  // New figures; the entrance is not replayed. Figures that look as before cost no repaint.
  void setData(Data data);
  // The entrance's progress (0 hidden, 1 in place).
  double entrance() const { return entrance_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void startEntrance();
  void startRipple(QPointF at);
  int contentHeight() const;

  Data data_;
  bool entranceStarted_ = false;
  double entrance_ = 0.0;
  QElapsedTimer entranceClock_;
  QVariantAnimation* entranceAnim_ = nullptr;
  QVariantAnimation* rippleAnim_ = nullptr;
  QPointF rippleCentre_;
  double ripple_ = 0.0;
  bool pressed_ = false;
};
