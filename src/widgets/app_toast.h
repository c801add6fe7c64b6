#pragma once

#include <QPointer>

#include <optional>
#include <QString>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// Shows `message` as a toast at the top of the window that holds `context`: error colours when
// `isError`, the theme's notice colours otherwise. One toast at a time: a newer one replaces
// the one still shown. Without a window (no context) nothing is shown.
void showAppToast(QWidget* context, const QString& message, bool isError = false);

// The toast itself: an overlay child of the window, dismissed by its timer or by swiping it up.
class AppToast : public QWidget {
  Q_OBJECT
 public:
  // The toast on screen now (not one that is leaving), if any.
  static AppToast* current();

  QString message() const;
  bool isError() const { return isError_; }
  bool isLeaving() const { return leaving_; }
  void dismiss();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  friend void showAppToast(QWidget*, const QString&, bool);
  AppToast(QWidget* host, const QString& message, bool isError);
  void place();
  void enter(int delayMs);
  void animate(double from, double to, int ms, bool thenDelete);

  int heightFor(int width) const;

  QString message_;
  QTimer* timer_;
  QVariantAnimation* anim_ = nullptr;
  bool isError_;
  bool leaving_ = false;
  double shown_ = 0.0;  // 0 hidden above, 1 in place
  double drag_ = 0.0;   // upward drag in pixels
  std::optional<double> pressY_;
};
