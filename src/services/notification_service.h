#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

#include "platform/server_call.h"
#include "models/notification_models.h"
#include "services/api_client.h"

// The signed-in user's notifications on the server. HTTP client errors pass unchanged
// (callers turn them into texts with ApiError::message).
class NotificationService {
 public:
  struct Page {
    QList<AppNotification> items;
    qint64 total = 0;
  };

  explicit NotificationService(std::shared_ptr<ApiClient> client);

  // The newest 50, read or not.
  ServerCall<Page> list();
  // The notification as the server holds it once marked read.
  ServerCall<AppNotification> markRead(QString id);
  ServerCall<> markAllRead();

 private:
  std::shared_ptr<ApiClient> client_;
};

inline const Provider<NotificationService> notificationServiceProvider{
    "notificationServiceProvider",
    [](ProviderContainer& c) { return std::make_shared<NotificationService>(c.readShared(apiClientProvider)); }};
