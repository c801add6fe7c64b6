#pragma once

// The audit tests' world: a screen world with a scripted owner session, a router whose other
// pages are blanks, and a scripted "/audit-logs" that pages through `count` generated entries
// (each answer may be held back or failed by the test).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "providers/audit_log_provider.h"
#include "router/router_provider.h"
#include "support/await_task.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"

namespace audit_test {

// One entry in the server's form; `changes` is JSON text written in the order to keep.
inline QByteArray entryJson(int n, const QByteArray& changes = "null", const QString& action = "update") {
  return QStringLiteral(R"({"id":"e-%1","tenant_id":"t-1","user_id":"u-1","user_name":"Asha","action":"%2",)"
                        R"("resource_type":"product","resource_id":"p-%1","summary":"Entry %1","changes":)")
             .arg(n)
             .arg(action)
             .toUtf8() +
         changes + R"(,"ip_address":"10.0.0.1","user_agent":"Agent","created_at":"2024-03-05T09:00:00Z"})";
}

inline QByteArray pageJson(int from, int to, int total) {
  QByteArray items;
  for (int n = from; n < to; ++n) {
    if (n > from) items += ',';
    items += entryJson(n);
  }
  return "{\"items\":[" + items + "],\"total\":" + QByteArray::number(total) + "}";
}

inline FakeResponse raw(QByteArray body, int status = 200) {
  FakeResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

}  // namespace audit_test

struct AuditWorld : ScreenWorld {
  ScriptedAuthNotifier& session = installScriptedSession(*container);
  // How many entries the scripted server holds, and what it does with the next answers.
  std::atomic<int> count = 120;
  // The total the server claims, when it miscounts (-1: the true count).
  std::atomic<int> claimedTotal = -1;
  std::atomic<bool> failNext = false;
  std::atomic<bool> holdNext = false;

  AuditWorld() {
    session.publish(scripted_session::owner());
    server.on("GET", "/api/v1/audit-logs", [this](const RecordedRequest& r) {
      const int skip = r.queryValue("skip").toInt();
      const int limit = r.queryValue("limit").toInt();
      const int total = count;
      FakeResponse answer = failNext.exchange(false)
                                ? FakeResponse::json(500, QJsonObject{{"detail", "Server down"}})
                                : audit_test::raw(audit_test::pageJson(skip, std::min(total, skip + limit),
                                                                       claimedTotal >= 0 ? int(claimedTotal) : total));
      if (holdNext.exchange(false)) answer.hang = true;
      return answer;
    });
  }
  ~AuditWorld() {
    close();
    server.releaseHangs();
    // Nothing of the notifier still waits on the server when it goes (a state reset by a change
    // of account stays "loading" until it is opened again).
    waitUntil([this] { return !state().isLoadingMore && (!state().isLoading || state().items.isEmpty()); },
              std::chrono::milliseconds(2000));
  }

  AuditLogNotifier& log() { return container->read(auditLogProvider); }
  const AuditLogState& state() { return log().state(); }
  std::vector<RecordedRequest> lists() const { return server.requestsTo("GET", "/api/v1/audit-logs"); }
  int listCount() const { return server.countOf("GET", "/api/v1/audit-logs"); }
  // Waits until `n` list requests were made and every page is in.
  bool settle(int n) {
    return waitUntil([this, n] { return listCount() >= n && !state().isLoading && !state().isLoadingMore; });
  }
  // The first read of the provider starts page one; waits for it.
  AuditLogNotifier& opened() {
    AuditLogNotifier& n = log();
    settle(1);
    return n;
  }
};
