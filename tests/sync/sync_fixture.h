#pragma once

// What the sync tests share: the test world (tests/support/app_world.h) with a signed-in session
// in its secure store, an empty pull scripted, and helpers over the sync queue.

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QUuid>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "database/daos/sales_dao.h"
#include "database/daos/sync_dao.h"
#include "database/query.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "repositories/sync_repository.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/fake_server.h"
#include "support/log_capture.h"
#include "support/test_env.h"

namespace sync_test {

// Awaits a task in a test; a failure of the task is rethrown here.
template <class T>
T await(QCoro::Task<T>&& task) {
  return awaitTask(std::move(task));
}
template <class T>
T await(ServerCall<T>&& call) {
  return await(std::move(call).unguarded());
}
// The error text of a task that must fail, or an empty text when it did not.
inline QString failureOf(QCoro::Task<void>&& task) {
  try {
    await(std::move(task));
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("?") : QString::fromUtf8(e.what());
  }
  return {};
}

// A database job as a task (the worker answers with its own awaiter).
template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

}  // namespace sync_test

struct SyncFixture : AppWorld {
  SyncFixture() {
    clock->timeScale = 0.02;  // the 5 s retry timer waits 100 ms
    signIn();
    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
  }

  void signIn(const QString& branch = QStringLiteral("b1")) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    store->setValue(QStringLiteral("refresh_token"), QStringLiteral("refresh-1"));
    store->setValue(QStringLiteral("active_branch"),
                    QString::fromUtf8(QJsonDocument(QJsonObject{{"id", branch}, {"name", "Main"}}).toJson(QJsonDocument::Compact)));
  }

  SyncDao& syncDao() { return container->read(syncDaoProvider); }
  SalesDao& salesDao() { return container->read(salesDaoProvider); }
  SyncEngine& engine() { return container->read(syncEngineProvider); }
  SyncRepository& repository() { return container->read(syncRepositoryProvider); }
  void flush(bool force = false) { sync_test::await(engine().flush(force)); }

  // Stores a queued write without raising the enqueue event; answers its row id.
  qint64 queue(const QString& entityType, const QString& method, const QString& endpoint, QJsonObject body,
               const QString& localId, std::optional<QString> branch = QStringLiteral("b1"),
               std::optional<QDateTime> nextRetryAt = std::nullopt) {
    if (method == "POST") body.insert(QStringLiteral("_local_id"), localId);
    const QDateTime now = clock->now();
    SyncQueueCompanion row{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                           .branchId = branch,
                           .entityType = entityType,
                           .entityLocalId = localId,
                           .httpMethod = method,
                           .endpoint = endpoint,
                           .payloadJson = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                           .createdAt = now,
                           .nextRetryAt = nextRetryAt.value_or(now)};
    return sync_test::await(sync_test::job(db(), [row](DbJobContext& c) {
      query::insert(c, row);
      return qint64(c.db.getLastInsertRowid());
    }));
  }

  std::vector<SyncQueueData> rows() {
    return sync_test::await(sync_test::job(db(), [](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY \"id\""); }));
  }
  SyncQueueData row(qint64 id) {
    for (const auto& r : rows())
      if (r.id == id) return r;
    throw std::runtime_error("no such queue row");
  }
  void exec(const std::string& sql) {
    sync_test::await(sync_test::job(db(), [sql](DbJobContext& c) { c.db.exec(sql); }));
  }
  qint64 scalar(const std::string& sql) {
    return sync_test::await(sync_test::job(db(), [sql](DbJobContext& c) { return qint64(c.db.execAndGet(sql).getInt64()); }));
  }
  QString text(const std::string& sql) {
    return sync_test::await(sync_test::job(db(), [sql](DbJobContext& c) {
      SQLite::Statement st(c.db, sql);
      if (!st.executeStep() || st.isColumnNull(0)) return QString();
      return QString::fromStdString(st.getColumn(0).getString());
    }));
  }

  // The requests of one method and path, with their bodies as objects.
  std::vector<RecordedRequest> sent(const QString& method, const QString& path) {
    return server.requestsTo(method, QStringLiteral("/api/v1") + path);
  }
};
