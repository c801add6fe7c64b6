#pragma once

#include <QString>
#include <QWidget>

#include "screens/sync/sync_colors.h"

// A short bold word on a rounded tint of its colour.
class TintBadge : public QWidget {
  Q_OBJECT
 public:
  // The fill is `fill` at `fillAlpha` (1.0 draws it as it is).
  TintBadge(QString text, ThemeColor foreground, ThemeColor fill, qreal fillAlpha, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  ThemeColor foreground_;
  ThemeColor fill_;
  qreal fillAlpha_;
};
