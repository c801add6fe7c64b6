#pragma once

// The pieces of the home tab: the figure placeholders, the stock banners, the quick-action
// tiles, one row of the recent orders and the notification bell.

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "models/sales_models.h"

class AppIcon;
class QLabel;
class QVariantAnimation;

namespace home_parts {

// "9:05 am", "12:00 pm", "12:30 am": the local time on the 12-hour clock.
QString orderTimeText(const QDateTime& time);
// The badge text of an unread count: none at 0, the number up to 99, "99+" from 100.
QString badgeText(int unread);
// "Good morning" before 12, "Good afternoon" from 12 to 16, "Good evening" from 17.
QString greetingFor(int hour, bool swahili);

}  // namespace home_parts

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

// A quick action: a rounded square in its accent colour with the icon, the label under it.
// Pressing shrinks the square to 92 % and deepens its fill; the action runs on the click.
class ActionTile : public QWidget {
  Q_OBJECT
 public:
  struct Action {
    QString icon;
    QString label;
    QColor accent;
    std::function<void()> onTap;
  };
  explicit ActionTile(Action action, QWidget* parent = nullptr);
  const Action& action() const { return action_; }
  void setLabel(const QString& label);
  bool isPressed() const { return pressed_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void setPressed(bool pressed);

  Action action_;
  bool pressed_ = false;
  double press_ = 0.0;  // 0 released .. 1 pressed, animated
  QVariantAnimation* anim_ = nullptr;
};

// One recent order: status dot, customer and total, number and time, status icon.
class RecentOrderRow : public QWidget {
  Q_OBJECT
 public:
  RecentOrderRow(const SaleOrder& order, bool swahili, std::function<void()> onTap, QWidget* parent = nullptr);
  QString titleText() const;
  QString subtitleText() const;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  std::function<void()> onTap_;
  QLabel* title_;
  QLabel* subtitle_;
};

// The bell in the title bar with the unread count on a badge.
class NotificationBell : public QToolButton {
  Q_OBJECT
 public:
  explicit NotificationBell(QWidget* parent = nullptr);
  void setUnread(int unread);
  QString badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  QString badge_;
};
