#pragma once

// The signed-in user's notifications for the bell and the notifications screen.
//
//   auto& notifications = container.read(notificationProvider);
//   notifications.load();                               // never fails; errors end in the state
//   badge->setCount(notifications.state().unreadCount);
//   co_await notifications.markRead(id);                 // replaces that item with the server's; throws
//
// The state belongs to the signed-in account: the provider's notifier follows the session and
// starts over (in place, so the views that hold it keep it) when the user or the business
// changes or the session ends; answers to the earlier account's requests are then dropped.

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/notification_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/account_scope.h"
#include "providers/auth_provider.h"
#include "services/notification_service.h"

struct NotificationState {
  QList<AppNotification> items;
  int unreadCount = 0;
  bool isLoading = false;
  std::optional<QString> errorMessage;

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<QList<AppNotification>> items{};
    std::optional<int> unreadCount{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
  };
  NotificationState copyWith(Changes changes) const;
};

class NotificationNotifier : public StateNotifier<NotificationState> {
  Q_OBJECT
 public:
  explicit NotificationNotifier(std::shared_ptr<NotificationService> service, QObject* parent = nullptr);

  // Fetches the list and counts the unread; a failure leaves its user text in the state.
  // Loads are not guarded: of overlapping ones, the last to answer sets the list.
  QCoro::Task<> load();
  // Replaces every item with that id by the server's answer and counts the unread again. Throws
  // the failure; the state's error text stays the load's.
  QCoro::Task<> markRead(QString id);
  // Every item read, none unread. Throws the failure.
  QCoro::Task<> markAllRead();

  // Called with the account key (see accountKey, AccountScope::business) now and after each
  // change of the session. A new key gives the initial state and drops whatever is still in flight.
  void setAccount(const QString& accountKey);

 private:
  bool isCurrent(quint64 generation) const { return generation == generation_; }
  // Signed out: nothing is asked of the server for a session that has ended.
  bool isSignedOut() const { return account_.isSignedOut(); }

  // Shared with each load in flight, so its HTTP client outlives the request even when the
  // notifier goes first.
  std::shared_ptr<NotificationService> service_;
  AccountMark account_;
  quint64 generation_ = 0;  // bumped by a change of account
};

// A notifier over the container's notification service that follows the container's session.
std::shared_ptr<NotificationNotifier> makeNotificationNotifier(ProviderContainer& c);

inline const Provider<NotificationNotifier> notificationProvider{"notificationProvider", makeNotificationNotifier};
