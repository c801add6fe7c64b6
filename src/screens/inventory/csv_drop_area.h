#pragma once

#include <QAbstractButton>

class BusySpinner;
class QLabel;

// The upload card's drop area: an outlined box that a click, Space or Enter presses. It lays out
// an icon over a title and a line under it, or a spinner while a file is read; its height comes
// from what it holds (never below 140), so the texts wrap instead of running over the icon.
class CsvDropArea : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CsvDropArea(QWidget* parent = nullptr);

  // While busy the spinner stands in for the icon and the texts, and presses are ignored.
  void setBusy(bool busy);
  void showIcon(const QString& icon, const QColor& color);
  void setTexts(const QString& title, const QString& subtitle, bool titleStrong);

  QLabel* iconLabel() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

  static constexpr int minimumHeight = 140;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BusySpinner* spinner_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};
