#include "services/notification_service.h"

#include <QJsonArray>

#include "utils/json_helpers.h"
#include "utils/json_reader.h"

NotificationService::NotificationService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<NotificationService::Page> NotificationService::list() {
  QueryParams query;
  query.append({QStringLiteral("skip"), QStringLiteral("0")});
  query.append({QStringLiteral("limit"), QStringLiteral("50")});
  query.append({QStringLiteral("unread_only"), QStringLiteral("false")});
  const ApiResponse answer = co_await client_->get(QStringLiteral("/notifications"), query);
  const QJsonObject body = json::asObject(answer.data, "Notification list");
  Page page;
  for (const auto& element : json::requireArray(body, QStringLiteral("items"), "Notification list"))
    page.items << AppNotification::fromJson(json::objectElement(element, "Notification list"));
  const QJsonValue total = body.value(QStringLiteral("total"));
  page.total = total.isDouble() ? parseInt(total) : page.items.size();
  co_return page;
}
