#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "screens/sync/sync_colors.h"

// Plain text (never markup) wrapped in a rounded, tinted box; with a line limit, the last line
// shown ends in an ellipsis when the text is longer.
class TextPanel : public QWidget {
  Q_OBJECT
 public:
  TextPanel(QString text, ThemeColor foreground, ThemeColor background, QWidget* parent = nullptr);

  void setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
  }  // 0: no limit
  void setPadding(int padding) {
    padding_ = padding;
    updateGeometry();
  }
  void setCornerRadius(int radius) { radius_ = radius; }
  void setLineHeight(qreal factor) {
    lineHeight_ = factor;
    updateGeometry();
  }

  QString text() const { return text_; }
  // The lines drawn at `width` (the last one elided when clamped).
  QStringList visibleLines(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  ThemeColor foreground_;
  ThemeColor background_;
  int maxLines_ = 0;
  int padding_ = 12;
  int radius_ = 10;
  qreal lineHeight_ = 1.3;
};
