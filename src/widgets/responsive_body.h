#pragma once

#include <QWidget>

// A page body: the child fills the full height, is at most `maxWidth` wide and stands at the
// top centre, so a wide window shows the page as a centred column.
class ResponsiveBody : public QWidget {
  Q_OBJECT
 public:
  ResponsiveBody(QWidget* child, int maxWidth, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  int maxWidth() const { return maxWidth_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  QWidget* child_;
  int maxWidth_;
};

// Content inside a scroll view: the child is at most `maxWidth` wide, keeps its own height
// for that width, and stands at the top centre.
class ResponsiveContent : public QWidget {
  Q_OBJECT
 public:
  ResponsiveContent(QWidget* child, int maxWidth, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* e) override;

 private:
  int childWidth(int available) const;
  int childHeight(int width) const;

  QWidget* child_;
  int maxWidth_;
};
