#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "models/notification_models.h"
#include "widgets/page.h"

class LoadStates;
class NotificationNotifier;
class NotificationTile;
class PullToRefreshArea;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The signed-in user's notifications, newest first, with "Mark all read" while any is unread.
// A tap marks an unread one read, then opens the product or daily report it is about. The list
// loads after the first frame and again when pulled; each new load failure shows as a toast, a
// failed mark as the toast of its action.
class NotificationsScreen : public Page {
  Q_OBJECT
 public:
  explicit NotificationsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The tiles on show, in list order.
  QList<NotificationTile*> tiles() const { return tiles_; }

 protected:
  void onFirstShow() override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void relabel();
  void render();
  void rebuildTiles();
  void markAllRead();
  void open(const QString& id);
  QCoro::Task<> pullRefresh();

  NotificationNotifier& notifications_;
  bool asCards_ = false;
  bool widthKnown_ = false;
  QList<NotificationTile*> tiles_;
  // What the tiles show: they are built again only when it changes.
  QList<AppNotification> builtItems_;
  bool builtAsCards_ = false;

  QPushButton* markAllRead_;
  LoadStates* states_;
  QScrollArea* scroll_;
  PullToRefreshArea* pull_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
};
