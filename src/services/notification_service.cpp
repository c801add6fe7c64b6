/*
 * Sends the notification requests straight through ApiClient without answer::expect, so any
 * answered status passes and only the client's own exceptions fail. list reads both items and
 * total from the same reply. markRead reads the notification that comes back.
 */
#include "services/notification_service.h"

#include <QJsonArray>

#include "services/expected_answer.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"
#include "utils/path_segment.h"

NotificationService::NotificationService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

ServerCall<NotificationService::Page> NotificationService::list() {
  QueryParams query;
  query.append({QStringLiteral("skip"), QStringLiteral("0")});
  query.append({QStringLiteral("limit"), QStringLiteral("50")});
  // unread_only false asks for read and unread notifications alike.
  query.append({QStringLiteral("unread_only"), QStringLiteral("false")});
  auto request = client_->get(QStringLiteral("/notifications"), std::move(query));
  const ApiResponse reply = co_await std::move(request);
  Page page;
  page.items = answer::itemsOf<AppNotification>(reply.data, "Notification list");
  // Reading total as an object member gives an undefined value when the body is not an object, and
  // itemsOf above already fails in that case.
  const QJsonValue total = reply.data.toObject().value(QStringLiteral("total"));
  // When total is missing or not a number, the count of items read is used, so 12 items give a
  // total of 12.
  page.total = total.isDouble() ? parseInt(total) : page.items.size();
  co_return page;
}

ServerCall<AppNotification> NotificationService::markRead(QString id) {
  // The id is one path segment whatever it holds ("/", "?", "#").
  const QString path = QStringLiteral("/notifications/") + pathSegment(id) + QStringLiteral("/read");
  auto request = client_->patch(path);
  const ApiResponse answer = co_await std::move(request);
  co_return AppNotification::fromJson(json::asObject(answer.data, "Notification"));
}

ServerCall<> NotificationService::markAllRead() {
  auto request = client_->post(QStringLiteral("/notifications/read-all"));
  // The reply is awaited only so that a failure propagates; its body is not read.
  co_await std::move(request);
}
