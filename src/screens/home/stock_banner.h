/*
 * Declares the two banner kinds and the banner's interface. The text set on the banner also serves
 * as its accessible name. A banner starts tappable, with tappable_ true, until setTappable(false)
 * turns that off.
 */
#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class AppIcon;
class QLabel;

// A tappable strip that points at products needing attention (warning or error colours).
class StockBanner : public QFrame {
  Q_OBJECT
 public:
  enum class Kind { lowStock, expiring };
  StockBanner(Kind kind, std::function<void()> onTap, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;
  void setTappable(bool tappable);

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void changeEvent(QEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void restyle();

  Kind kind_;
  std::function<void()> onTap_;
  AppIcon* icon_;
  QLabel* label_;
  AppIcon* arrow_;
  bool tappable_ = true;
};
