#pragma once

// The notifications tests' world: the fake server behind the clients, a scripted session, a
// router whose pages are blanks, and writers of the server's notification records.

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <memory>

#include "providers/notification_provider.h"
#include "router/router_provider.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/scripted_session.h"
#include "widgets/motion/motion.h"

namespace notifications_test {

struct Note {
  QString id;
  QString type = QStringLiteral("daily_report");
  bool read = false;
  QJsonValue resourceId = QJsonValue::Null;
  QString title = QStringLiteral("From the server");
};

inline QJsonObject json(const Note& n) {
  return QJsonObject{{"id", n.id},
                     {"tenant_id", "t-1"},
                     {"user_id", "asha@duka.co.tz"},
                     {"type", n.type},
                     {"title", n.title},
                     {"body", "Body of " + n.id},
                     {"resource_type", n.resourceId.isNull() ? QJsonValue() : QJsonValue("record")},
                     {"resource_id", n.resourceId},
                     {"is_read", n.read},
                     {"read_at", QJsonValue()},
                     {"created_at", "2026-12-14T07:00:00Z"}};
}

inline QJsonObject page(const QList<Note>& notes) {
  QJsonArray items;
  for (const Note& n : notes) items.append(json(n));
  return QJsonObject{{"items", items}, {"total", items.size()}};
}

}  // namespace notifications_test

struct NotificationsWorld : AppWorld {
  ScriptedAuthNotifier& session = installScriptedSession(*container);
  std::unique_ptr<QWidget> window;

  NotificationsWorld() {
    session.publish(scripted_session::owner());
    RouterConfig config;
    for (const char* path : {"/home", "/notifications", "/inventory/products/:id", "/daily-reports/:id"})
      config.routes.push_back({path, [](const RouteState&) -> QWidget* { return new QWidget; }});
    config.initialLocation = QStringLiteral("/notifications");
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    container->read(routerProvider).start();
  }
  ~NotificationsWorld() {
    window.reset();
    // Nothing of the notifier still waits on the server when it goes.
    waitUntil([this] { return !notifier().state().isLoading; });
  }

  NotificationNotifier& notifier() { return container->read(notificationProvider); }
  const NotificationState& state() { return notifier().state(); }
  void serve(const QList<notifications_test::Note>& notes) {
    server.onJson("GET", "/api/v1/notifications", 200, notifications_test::page(notes));
  }
  void load() { awaitTask(notifier().load()); }

  // Shows `page` alone in a window `width` wide.
  template <class Page>
  Page* show(Page* page, int width = 1300) {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    window->resize(width, 800);
    window->show();
    return page;
  }
  QString location() { return container->read(routerProvider).location(); }
  QString openedId() {
    const RouteState* state = container->read(routerProvider).currentState();
    return state ? state->pathParameters.value(QStringLiteral("id")) : QString();
  }
};
