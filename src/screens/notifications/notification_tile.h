#pragma once

#include <QFrame>

#include <functional>

#include "models/notification_models.h"

class QLabel;
class NotificationAvatar;

// One notification of the list: a round avatar with the kind's icon, the kind's title (the
// server's own for an unknown kind), the message and how long ago it came. Unread ones stand
// out (primary avatar, bold title). On a desktop-wide window the tile is a bordered card.
// Click, Return or Space runs `onTap`.
class NotificationTile : public QFrame {
  Q_OBJECT
 public:
  NotificationTile(AppNotification notification, bool asCard, std::function<void()> onTap, QWidget* parent = nullptr);

  const AppNotification& notification() const { return notification_; }
  // Its texts again: in the language chosen, and how long ago from now.
  void relabel();
  QString title() const;
  bool isCard() const { return asCard_; }

  // The title shown for a notification: the kind's own text, else the server's title.
  static QString titleFor(const AppNotification& notification, bool swahili);
  // The icon of a kind: its own for "product_expired", the stock banner's for the other expiry
  // kind and for unknown kinds, the reports icon for the daily report.
  static QString iconFor(const AppNotification& notification);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  AppNotification notification_;
  bool asCard_;
  std::function<void()> onTap_;
  NotificationAvatar* avatar_;
  QLabel* title_;
  QLabel* body_;
};
