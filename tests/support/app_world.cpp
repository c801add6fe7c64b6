/*
 * Builds a test's provider container over a temporary database file, the fake server and an
 * in-memory store, then offers helpers that drive it: signing in, forcing a sync pass, cutting the
 * network, and comparing local tables with the demo server's collections. open() swaps in a fresh
 * container over the same file and store. Each coroutine is run to its end with awaitTask, which
 * rethrows its failure into the test.
 */
#include "support/app_world.h"

#include <QJsonArray>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "sync/sync_engine.h"
#include "support/await_task.h"

namespace {

QCoro::Task<QStringList> readIds(AppDatabase& db, std::string sql) {
  // The lambda keeps its own copy of the SQL and reads only the first column of each row, as text.
  auto read = [sql](DbJobContext& c) {
    QStringList ids;
    SQLite::Statement st(c.db, sql);
    while (st.executeStep()) ids << QString::fromStdString(st.getColumn(0).getString());
    return ids;
  };
  co_return co_await db.run(std::move(read));
}

}  // namespace

AppWorld::AppWorld(Options options) : timeout(options.timeout), busyTimeout(options.busyTimeout) {
  // Demo routes go onto the server before open() wires the container to it.
  if (options.demoRoutes) installDemoRoutes(server, demo);
  open();
}

AppWorld::~AppWorld() {
  container.reset();  // its services still hold the client and the store
}

void AppWorld::wire(ProviderContainer& container, FakeServer& server, std::shared_ptr<SecureStore> store,
                    std::chrono::milliseconds timeout) {
  container.overrideWithValue(apiClientOptionsProvider, std::make_shared<ApiClient::Options>(
                                                            ApiClient::Options{server.baseUrl(), timeout, timeout}));
  container.overrideWithValue(secureStoreProvider, std::move(store));
}

void AppWorld::open() {
  // The old container is destroyed before the new one is built, so the two never exist side by
  // side over the same file.
  container.reset();
  container = std::make_unique<ProviderContainer>();
  wire(*container, server, store, timeout);
  // Copied so the factory holds the path and options itself rather than reading this world's
  // members.
  const QString file = path;
  AppDatabase::Options database;
  database.busyTimeout = busyTimeout;
  container->overrideProvider(appDatabaseProvider, [file, database](ProviderContainer&) {
    return std::make_shared<AppDatabase>(file, database);
  });
}

void AppWorld::syncOnce() {
  SyncEngine& engine = container->read(syncEngineProvider);
  awaitTask(engine.flush(true));
  // A flush asked for while a series runs (a sign-in's own pass) joins it and answers at once:
  // wait for the series, which now includes the forced pass, to end.
  if (!waitUntil([&engine] { return !engine.isFlushing(); }))
    throw std::runtime_error("the sync engine is still flushing");
}

void AppWorld::signInAsDemoOwner() {
  // A false login result becomes an exception, so the test stops at the sign-in.
  if (!awaitTask(container->read(authProvider).login(DemoStore::ownerEmail, DemoStore::ownerPassword)))
    throw std::runtime_error("the demo owner could not sign in");
}

QStringList AppWorld::localIds(const QString& table) {
  // The table name comes from the test, never from outside input.
  QStringList ids = awaitTask(readIds(db(), "SELECT \"id\" FROM \"" + table.toStdString() + "\""));
  // Sorted so the list comparison and the reported order do not depend on row order.
  std::sort(ids.begin(), ids.end());
  return ids;
}

QStringList AppWorld::demoIds(const QString& collection) {
  QStringList ids = demo.with([&](QJsonObject& data) {
    QStringList out;
    for (const QJsonValue& record : data.value(collection).toArray()) out << record.toObject().value("id").toString();
    return out;
  });
  std::sort(ids.begin(), ids.end());
  return ids;
}

QString AppWorld::differenceFromDemo(const QString& table, const QString& collection) {
  const QStringList local = localIds(table);
  const QStringList remote = demoIds(collection);
  // If local has [a, b, c] and remote [b, c, d], the report lists d as missing and a as not on the
  // server. Duplicate ids make the lists unequal but leave both brackets empty.
  if (local == remote) return {};
  QStringList missing, extra;
  for (const QString& id : remote)
    if (!local.contains(id)) missing << id;
  for (const QString& id : local)
    if (!remote.contains(id)) extra << id;
  return QStringLiteral("%1 against the demo's %2: missing [%3], not on the server [%4]")
      .arg(table, collection, missing.join(", "), extra.join(", "));
}

QString AppWorld::differenceFromDemo() {
  QStringList differences;
  for (const auto& [table, collection] :
       {std::pair{"local_products", "products"}, std::pair{"local_customers", "customers"},
        std::pair{"local_sale_orders", "orders"}}) {
    const QString difference = differenceFromDemo(QString::fromUtf8(table), QString::fromUtf8(collection));
    if (!difference.isEmpty()) differences << difference;
  }
  // One line per differing table. The result is empty when all three match.
  return differences.join('\n');
}

void AppWorld::goOffline() {
  clock->timeScale = 100.0;
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    // The pattern covers every path under /api/v1/ for the five listed methods.
    server.on(method, "^/api/v1/.*$", [](const RecordedRequest&) {
      FakeResponse lost;
      lost.dropConnection = true;
      return lost;
    });
  }
}
