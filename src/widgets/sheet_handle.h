#pragma once

#include <QWidget>

// The small rounded bar at the top of a sheet that tells it can be pulled. Purely visual:
// mouse events pass through to the sheet.
class SheetHandle : public QWidget {
 public:
  explicit SheetHandle(QWidget* parent, QSize size = QSize(36, 4));

 protected:
  void paintEvent(QPaintEvent* event) override;
};
