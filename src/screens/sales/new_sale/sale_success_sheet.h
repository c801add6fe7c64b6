#pragma once

#include <QColor>
#include <QWidget>

#include <chrono>

class QLabel;
class QPainter;
class QPushButton;
class QVariantAnimation;

// Strokes the check mark of the success sheet up to a fraction of its length.
class CheckStrokePainter {
 public:
  CheckStrokePainter(double progress, QColor color) : progress_(progress), color_(std::move(color)) {}

  // Nothing at a progress of 0 or less; otherwise the path (0.28 w, 0.52 h) -> (0.44 w, 0.68 h)
  // -> (0.74 w, 0.36 h) from its start up to progress x its length, 3.6 wide, round caps and joins.
  void paint(QPainter& painter, const QSizeF& size) const;
  bool shouldRepaint(const CheckStrokePainter& previous) const {
    return previous.progress_ != progress_ || previous.color_ != color_;
  }

 private:
  double progress_;
  QColor color_;
};

// The sheet shown after a sale is recorded: a growing circle that then draws its check, the
// amount recorded (the stored order's total), "Record another" (closes with false) and "Go home"
// (closes with true).
class SaleSuccessSheet : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kCircleDuration{420};
  static constexpr std::chrono::milliseconds kCheckDuration{380};

  explicit SaleSuccessSheet(double amount, QWidget* parent = nullptr);

  double circleScale() const { return circleScale_; }
  double checkProgress() const { return checkProgress_; }
  double amount() const { return amount_; }
  QString messageText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  class Badge;
  void startCheck();
  void relabel();

  double amount_;
  double circleScale_ = 0.0;
  double checkProgress_ = 0.0;
  bool started_ = false;
  bool closed_ = false;
  QVariantAnimation* circleController_;
  QVariantAnimation* checkController_;
  Badge* badge_;
  QLabel* title_;
  QLabel* message_;
  QPushButton* again_;
  QPushButton* home_;
};
