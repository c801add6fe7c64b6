#pragma once

#include <QWidget>

// Four empty rounded boxes where the figures will stand, in the figures' arrangement.
class StatsPlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit StatsPlaceholder(QWidget* parent = nullptr);
  void setDesktop(bool desktop);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool desktop_ = false;
};
