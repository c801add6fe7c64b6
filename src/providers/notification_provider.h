#pragma once

// The signed-in user's notifications for the bell and the notifications screen.
//
//   auto& notifications = container.read(notificationProvider);
//   notifications.load();                               // never fails; errors end in the state
//   badge->setCount(notifications.state().unreadCount);

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/notification_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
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
  QCoro::Task<> load();

 private:
  // Shared with each load in flight, so its HTTP client outlives the request even when the
  // notifier goes first.
  std::shared_ptr<NotificationService> service_;
};

inline const Provider<NotificationNotifier> notificationProvider{
    "notificationProvider", [](ProviderContainer& c) {
      return std::make_shared<NotificationNotifier>(std::make_shared<NotificationService>(makeFeatureClient(c)));
    }};
