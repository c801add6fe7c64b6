#pragma once

#include <QString>
#include <QWidget>

#include "screens/sync/sync_colors.h"

// An icon inside a rounded, tinted square.
class IconTile : public QWidget {
  Q_OBJECT
 public:
  // `fillAlpha` tints the fill from `fill` (1.0 draws it as it is).
  IconTile(QString icon, int iconSize, int boxSize, ThemeColor iconColor, ThemeColor fill, qreal fillAlpha = 1.0,
           int radius = 10, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  int iconSize_;
  ThemeColor iconColor_;
  ThemeColor fill_;
  qreal fillAlpha_;
  int radius_;
};
