#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

#include "database/app_database.h"
#include "repositories/database_providers.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "support/demo/demo_store.h"
#include "support/fake_server.h"
#include "support/test_env.h"

// The world a service, sync or screen test runs in: a real database file in a temporary
// directory, the fake server behind every HTTP client, an in-memory secure store, a manual
// clock, and a provider container wired to all of them.
struct AppWorld {
  struct Options {
    bool demoRoutes = false;  // serve the demo business; otherwise the test scripts the routes
    std::chrono::milliseconds timeout = std::chrono::seconds(30);  // connect and receive, as the app
    // How long the database waits for a file another connection holds.
    std::chrono::milliseconds busyTimeout = AppDatabase::defaultBusyTimeout;
  };

  AppWorld() : AppWorld(Options{}) {}
  explicit AppWorld(Options options);
  ~AppWorld();
  AppWorld(const AppWorld&) = delete;
  AppWorld& operator=(const AppWorld&) = delete;

  // Read by the server's threads, so made before the server and dropped after it.
  DemoStore demo;
  TempDir dir;
  QString path = dir.file(QStringLiteral("zorvek.db"));
  FakeServer server;
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::unique_ptr<ProviderContainer> container;
  ScopedManualClock clock{QDateTime::currentDateTime()};
  std::chrono::milliseconds timeout;
  std::chrono::milliseconds busyTimeout;  // for the next open()

  // A fresh container over the same file and store (the process restarted).
  void open();
  // Points a container's clients at the fake server and its store at `store`.
  static void wire(ProviderContainer& container, FakeServer& server, std::shared_ptr<SecureStore> store,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  AppDatabase& db() { return container->read(appDatabaseProvider); }
  // One forced pass of the sync engine, awaited to the end of the series it joins.
  void syncOnce();
  // From now on every request loses its connection before the server acts on it, as when the
  // network is gone; the retry a failed pass arms stays armed (on the still clock it would fire
  // at once). Routes set later answer again.
  void goOffline();

  // Signs the demo owner in on the demo server and stores the session as the app keeps it.
  void signInAsDemoOwner();

  // The ids of a local table and of one of the demo server's collections ("products",
  // "customers", "orders"), sorted.
  QStringList localIds(const QString& table);
  QStringList demoIds(const QString& collection);
  // Empty when the local table holds exactly the demo collection's ids; otherwise what differs.
  QString differenceFromDemo(const QString& table, const QString& collection);
  // The tables a pull fills, each with its demo collection.
  QString differenceFromDemo();
};

// Fails the test with the difference when the local copy is not the demo server's data.
#define ZORVEK_VERIFY_MATCHES_DEMO(world)                     \
  do {                                                        \
    const QString difference_ = (world).differenceFromDemo(); \
    QVERIFY2(difference_.isEmpty(), qPrintable(difference_)); \
  } while (false)
