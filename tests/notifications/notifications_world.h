#pragma once

// The notifications tests' world: a screen world (the fake server behind the clients, a window
// and the toasts it shows) with a scripted session, a router whose pages are blanks, and writers
// of the server's notification records.

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

#include "providers/notification_provider.h"
#include "router/router_provider.h"
#include "support/await_task.h"
#include "support/screen_world.h"
#include "utils/api_error.h"
#include "support/scripted_session.h"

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

// The user text a task fails with; empty when it succeeds.
inline QString failureText(QCoro::Task<> task) {
  try {
    awaitTask(std::move(task));
  } catch (...) {
    return ApiError::message(std::current_exception());
  }
  return {};
}

struct NotificationsWorld : ScreenWorld {
  ScriptedAuthNotifier& session = installScriptedSession(*container);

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
    close();
    // Nothing of the notifier still waits on the server when it goes.
    waitUntil([this] { return !notifier().state().isLoading; });
  }

  NotificationNotifier& notifier() { return container->read(notificationProvider); }
  const NotificationState& state() { return notifier().state(); }
  void serve(const QList<notifications_test::Note>& notes) {
    server.onJson("GET", "/api/v1/notifications", 200, notifications_test::page(notes));
  }
  void load() { awaitTask(notifier().load()); }

  QString location() { return container->read(routerProvider).location(); }
  QString openedId() {
    const RouteState* state = container->read(routerProvider).currentState();
    return state ? state->pathParameters.value(QStringLiteral("id")) : QString();
  }
};
