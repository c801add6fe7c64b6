// Pictures of the notifications screen fed by a local fake server, so the real loading code
// runs: unread and read notifications of every kind, and the empty list.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "preview_registry.h"
#include "providers/notification_provider.h"
#include "screens/notifications/notification_tile.h"
#include "screens/notifications/notifications_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

// A function-local static: one fake server for every preview in this file, started on first use.
// Each preview registers its own route on it.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

// Builds one notification as the server sends it. A null `resourceId` makes both resource_type and
// resource_id JSON null; n4 does this. created_at is `minutesAgo` minutes before now in UTC; for
// example, 60 * 24 * 3 = 4320 minutes gives three days ago.
QJsonObject note(const char* id, const char* type, const char* title, const char* body, const char* resourceId,
                 bool read, qint64 minutesAgo) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"user_id", "asha@duka.co.tz"},
                     {"type", type},
                     {"title", title},
                     {"body", body},
                     {"resource_type", resourceId ? QJsonValue("product") : QJsonValue()},
                     {"resource_id", resourceId ? QJsonValue(resourceId) : QJsonValue()},
                     {"is_read", read},
                     {"created_at", QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODate)}};
}

QWidget* screen(const PreviewContext& preview, const QJsonArray& items) {
  ProviderContainer& c = *preview.container;
  // The route is set before the provider is read, so the first load gets these items. "total"
  // always equals the item count.
  server().onJson("GET", "/api/v1/notifications", 200, QJsonObject{{"items", items}, {"total", items.size()}});
  installScriptedSession(c).publish(scripted_session::owner());
  // The notification provider is rebuilt over an ApiClient pointed at the fake server, with
  // 5-second timeouts and an in-memory secure store.
  c.overrideProvider(notificationProvider, [](ProviderContainer&) {
    auto client = std::make_shared<ApiClient>(
        ApiClient::Options{server().baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)},
        SecureStorageService(std::make_shared<InMemorySecureStore>()));
    return std::make_shared<NotificationNotifier>(std::make_shared<NotificationService>(client));
  });
  auto* page = new NotificationsScreen(c);
  // A height of zero or less falls back to 800.
  page->resize(preview.width, preview.height > 0 ? preview.height : 800);
  page->show();
  // The picture is taken once the list has answered.
  auto& notifications = c.read(notificationProvider);
  // Waits, for at most 5 seconds, until loading has ended. A non-empty list must also have at
  // least one tile; an empty list needs only the end of loading.
  waitUntil([&] { return !notifications.state().isLoading && (items.isEmpty() || !page->tiles().isEmpty()); },
            std::chrono::seconds(5));
  return page;
}

}  // namespace

ZORVEK_PREVIEW("notifications") {
  return screen(
      preview,
      QJsonArray{note("n1", "product_expired", "Product expired",
                      "Mtindi 250ml expired yesterday. 4 left in stock at Kariakoo.", "prod-mtindi", false, 12),
                 note("n2", "daily_report", "Daily report",
                      "Yesterday's sales: TZS 1,284,500 from 23 orders; expenses TZS 86,000.", "report-14", false, 95),
                 note("n3", "product_expiring", "Product expiring soon",
                      "Maziwa 500ml expires in 5 days (12 in stock).", "prod-milk", true, 60 * 26),
                 note("n4", "stock_transfer", "Stock transfer received",
                      "20 cartons of Azam Cola 500ml arrived from Mwenge.", nullptr, true, 60 * 24 * 3),
                 note("n5", "daily_report", "Daily report", "Sales: TZS 12,500 from 4 orders.", "report-13", true,
                      60 * 24 * 8)});
}

// An empty items array with a total of 0.
ZORVEK_PREVIEW("notifications-empty") { return screen(preview, QJsonArray{}); }
