#pragma once

// What the session tests share: a real database file, the fake server behind every HTTP client,
// the in-memory secure store, the preferences, and one provider container.

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "config/crash_reporting_config.h"
#include "platform/crash_reporter.h"
#include "database/tables/tables.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "providers/auth_provider.h"
#include "repositories/database_providers.h"
#include "services/session_signals.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "utils/api_error.h"
#include "support/await_task.h"
#include "support/crash_endpoint.h"
#include "support/fake_server.h"
#include "support/test_env.h"

namespace session_test {

// Awaits a task in a test; a failure of the task is rethrown here.
template <class T>
T await(QCoro::Task<T>&& task) {
  return awaitTask(std::move(task));
}
template <class T>
T await(ServerCall<T>&& call) {
  return await(std::move(call).unguarded());
}

// The user text a task fails with; empty when it succeeds.
template <class T>
QString failureText(QCoro::Task<T>&& task) {
  try {
    awaitTask(std::move(task));
  } catch (...) {
    return ApiError::message(std::current_exception());
  }
  return {};
}
template <class T>
QString failureText(ServerCall<T>&& call) {
  return failureText(std::move(call).unguarded());
}

template <class F>
auto job(AppDatabase& db, F body) -> QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> {
  co_return co_await db.run(std::move(body));
}

struct Account {
  QString tenantId;
  QString userId;
  QString role = QStringLiteral("owner");
  QString accessToken = QStringLiteral("access-1");
  QString refreshToken = QStringLiteral("refresh-1");
};

inline QJsonObject branchJson(const QString& id, const QString& name) {
  return QJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", name}, {"code", name.left(3).toUpper()}};
}

// A sign-in answer of the server for the account.
inline QJsonObject loginAnswer(const Account& a) {
  return QJsonObject{
      {"access_token", a.accessToken},
      {"refresh_token", a.refreshToken},
      {"token_type", "bearer"},
      {"must_change_password", false},
      {"tenant", QJsonObject{{"id", a.tenantId}, {"name", "Duka " + a.tenantId}, {"subdomain", a.tenantId}}},
      {"user", QJsonObject{{"id", a.userId},
                           {"name", "Asha " + a.userId},
                           {"email", a.userId + "@example.co.tz"},
                           {"role", a.role},
                           {"tenant_id", a.tenantId},
                           {"permissions", QJsonArray{"sales:view"}}}},
      {"active_branch", branchJson("b-1", "Kariakoo")},
      {"branches", QJsonArray{branchJson("b-1", "Kariakoo"), branchJson("b-2", "Mwenge")}},
  };
}

// An exception escaping a slot, delivered the way the application delivers every event (through
// the crash reporter's guard).
inline void escapeFromSlot(const QString& text) {
  QObject source;
  QObject::connect(&source, &QObject::objectNameChanged, &source,
                   [text] { throw std::runtime_error(text.toStdString()); });
  CrashReporter::instance().notifyGuarded([&] {
    source.setObjectName(QStringLiteral("fired"));
    return true;
  });
}

using ::CrashEndpoint;

}  // namespace session_test

struct SessionFixture {
  TempDir dir;
  QString path = dir.file(QStringLiteral("zorvek.db"));
  FakeServer server;
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::unique_ptr<ProviderContainer> container;

  explicit SessionFixture(std::optional<QString> databasePath = std::nullopt) {
    if (databasePath) path = *databasePath;
    SessionSignals::instance().sessionExpired.setValue(false);
    CrashReporter::instance().resetScope();
    QSettings().clear();
    openContainer();
  }

  // A fresh container over the same server, store and database file (the next start).
  void openContainer() {
    container.reset();
    container = std::make_unique<ProviderContainer>();
    AppWorld::wire(*container, server, store);
    const QString file = path;
    container->overrideProvider(appDatabaseProvider,
                                [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  }
  ~SessionFixture() {
    container.reset();
    CrashReporter::instance().resetScope();
  }

  AuthNotifier& auth() { return container->read(authProvider); }
  const AuthState& state() { return auth().state(); }
  AppDatabase& db() { return container->read(appDatabaseProvider); }

  // Answers the next sign-ins as this account.
  void serve(const session_test::Account& account) {
    server.onJson("POST", "/api/v1/auth/login", 200, session_test::loginAnswer(account));
  }
  // Signs in and lets the sync pass the sign-in starts in the background end.
  bool login(const session_test::Account& account, const QString& password = QStringLiteral("siri-1234")) {
    serve(account);
    const bool signedIn = session_test::await(auth().login(account.userId + "@example.co.tz", password));
    settleSync();
    return signedIn;
  }
  // Signs in, answering "Delete and sign in" should the device hold another business's unsent writes.
  // `settle`: waits for the sync pass the sign-in starts; a test whose earlier pass hangs on the
  // server settles after it has let that pass go.
  bool loginDeletingUnsentChanges(const session_test::Account& account, bool settle = true) {
    serve(account);
    bool signedIn = false;
    try {
      const AuthNotifier::SignInResult result =
          session_test::await(auth().signIn(account.userId + "@example.co.tz", QStringLiteral("siri-1234"), true));
      signedIn = result.outcome == AuthNotifier::SignInResult::Outcome::signedIn;
    } catch (...) {
    }
    if (settle) settleSync();
    return signedIn;
  }
  void settleSync() {
    SyncEngine& engine = container->read(syncEngineProvider);
    QVERIFY(waitUntil([&engine] { return !engine.isFlushing(); }));
  }

  // A queued write in the given status (data the account left on the device).
  void queueRow(int status, const QString& branch = QStringLiteral("b-1")) {
    exec(
        "INSERT INTO sync_queue (operation_id, branch_id, entity_type, entity_local_id, http_method, endpoint,"
        " payload_json, status, created_at, next_retry_at) VALUES (lower(hex(randomblob(16))), '" +
        branch.toStdString() + "', 'customer', 'c-1', 'POST', '/sales/customers', '{}', " + std::to_string(status) +
        ", 1765700000, 1765700000)");
  }
  void exec(const std::string& sql) {
    session_test::await(session_test::job(db(), [sql](DbJobContext& c) { c.db.exec(sql); }));
  }
  qint64 scalar(const std::string& sql) {
    return session_test::await(
        session_test::job(db(), [sql](DbJobContext& c) { return qint64(c.db.execAndGet(sql).getInt64()); }));
  }
  // Rows over every local table; `withOwnerMark` false leaves out the row naming the data's account.
  qint64 totalRows(bool withOwnerMark = true) {
    return session_test::await(session_test::job(db(), [withOwnerMark](DbJobContext& c) {
      qint64 n = 0;
      for (const TableInfo* table : allTables())
        n += c.db.execAndGet(std::string("SELECT count(*) FROM \"") + table->name + "\"").getInt64();
      if (!withOwnerMark)
        n -= c.db.execAndGet("SELECT count(*) FROM sync_meta WHERE entity GLOB 'data_owner:*'").getInt64();
      return n;
    }));
  }
  qint64 queueRows() { return scalar("SELECT count(*) FROM sync_queue"); }
};
