#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class NotificationNotifier;
class NotificationTile;
class ProviderContainer;
class PullToRefreshArea;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The signed-in user's notifications, newest first, with "Mark all read" while any is unread.
// A tap marks an unread one read, then opens the product or daily report it is about. The list
// loads after the first frame and again when pulled; each new failure text shows as a toast.
class NotificationsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit NotificationsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The tiles on show, in list order.
  QList<NotificationTile*> tiles() const { return tiles_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void relabel();
  void onStateChanged();
  void render();
  void rebuildTiles();
  void goBack();
  QCoro::Task<> pullRefresh();
  QCoro::Task<> openNotification(QString id);

  ProviderContainer& container_;
  NotificationNotifier& notifications_;
  std::optional<QString> shownError_;
  bool started_ = false;
  bool asCards_ = false;
  QList<NotificationTile*> tiles_;

  QToolButton* back_;
  QLabel* title_;
  QPushButton* markAllRead_;
  QStackedWidget* states_;
  QScrollArea* scroll_;
  PullToRefreshArea* pull_;
  QWidget* empty_;
  QLabel* emptyText_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};
