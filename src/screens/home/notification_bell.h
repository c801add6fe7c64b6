#pragma once

#include <QString>
#include <QToolButton>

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
