#pragma once

// The world of the start-up and signed-out tests: the fake server behind every client (release
// policy, sign-in, recovery, sync), an in-memory secure store, a database file of the test and
// a scripted connectivity monitor, all wired into one provider container.

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>

#include <memory>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "providers/app_update_provider.h"
#include "providers/auth_provider.h"
#include "providers/password_recovery_provider.h"
#include "repositories/database_providers.h"
#include "services/connectivity_service.h"
#include "services/session_signals.h"
#include "sync/sync_engine.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_server.h"
#include "support/test_env.h"

struct ShellWorld {
  TempDir dir;
  FakeServer server;
  std::shared_ptr<InMemorySecureStore> store;
  std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

  // Offline unless the test gives other kinds; the release policy is current and a pull finds
  // nothing new until the test answers otherwise.
  explicit ShellWorld(QList<ConnectionKind> kinds = {ConnectionKind::none},
                      std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>())
      : store(std::move(secureStore)) {
    SessionSignals::instance().sessionExpired.setValue(false);
    SessionSignals::instance().upgradeRequired.setValue(std::nullopt);
    QSettings().clear();
    monitor->kinds = std::move(kinds);
    AppWorld::wire(*container, server, store);
    const QString file = dir.file(QStringLiteral("zorvek.db"));
    container->overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
    auto m = monitor;
    container->overrideProvider(connectivityMonitorProvider,
                                [m](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> { return m; });
    answerPolicy(QStringLiteral("current"));
    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    server.onJson("POST", "/api/v1/auth/forgot-password", 200, QJsonObject{{"message", "sent"}});
    server.onJson("POST", "/api/v1/auth/reset-password", 200, QJsonObject{{"message", "reset"}});
  }
  // Lets calls still out come back first: a container dies with no request in flight.
  ~ShellWorld() {
    waitUntil([this] {
      ProviderContainer& c = *container;
      return !(c.isCreated(appUpdateProvider) && c.read(appUpdateProvider).isCheckRunning()) &&
             !(c.isCreated(passwordRecoveryProvider) && c.read(passwordRecoveryProvider).state().isBusy) &&
             !(c.isCreated(syncEngineProvider) && c.read(syncEngineProvider).isFlushing()) &&
             !(c.isCreated(authProvider) && c.read(authProvider).state().isLoading);
    });
    container.reset();
  }

  ProviderContainer& c() { return *container; }

  // The release policy the server answers: "current", "optional" or "required".
  void answerPolicy(const QString& status) {
    server.onJson("GET", "/api/v1/mobile/version-policy", 200,
                  QJsonObject{{"status", status},
                              {"platform", "windows"},
                              {"installed_build", 1},
                              {"latest_version_name", "9.0.0"},
                              {"latest_build", 9000},
                              {"minimum_supported_build", status == "required" ? 9000 : 1},
                              {"title", "Update"},
                              {"message", "A new build"},
                              {"store_url", "https://downloads.zorvek.test/win"}});
  }

  // A session of `role` signed in through the server (stored, and the local data claimed for
  // it), as a previous run leaves it. The in-memory session state is the container's; a fresh
  // start restores from the store.
  void storeSession(const QString& role = QStringLiteral("owner"), bool mustChange = false) {
    const QJsonObject branch{{"id", "b-1"}, {"tenant_id", "t-1"}, {"name", "Kariakoo"}, {"code", "KAR"}};
    server.onJson("POST", "/api/v1/auth/login", 200,
                  QJsonObject{{"access_token", "access-1"},
                              {"refresh_token", "refresh-1"},
                              {"token_type", "bearer"},
                              {"must_change_password", mustChange},
                              {"tenant", QJsonObject{{"id", "t-1"}, {"name", "Duka"}, {"subdomain", "duka"}}},
                              {"user", QJsonObject{{"id", "u-1"}, {"name", "Asha"}, {"role", role}, {"tenant_id", "t-1"}}},
                              {"active_branch", branch},
                              {"branches", QJsonArray{branch}}});
    ProviderContainer previousRun;
    AppWorld::wire(previousRun, server, store);
    const QString file = dir.file(QStringLiteral("zorvek.db"));
    previousRun.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
    if (!awaitTask(previousRun.read(authProvider).login(QStringLiteral("asha@duka.co.tz"), QStringLiteral("siri-1234"))))
      throw std::runtime_error("the scripted sign-in failed");
  }

  int releaseChecks() const { return server.countOf("GET", "/api/v1/mobile/version-policy"); }
  int pulls() const { return server.countOf("GET", "/api/v1/sync/pull"); }

  // Recovery calls as the server received them: "forgot:<id>" and "reset:<id>|<otp>|<new>|<confirm>".
  QStringList recoveries() const {
    QStringList calls;
    for (const RecordedRequest& r : server.requests()) {
      const QJsonObject body = r.json().toObject();
      if (r.path == "/api/v1/auth/forgot-password") calls << "forgot:" + body.value("identifier").toString();
      if (r.path == "/api/v1/auth/reset-password")
        calls << "reset:" + QStringList{body.value("identifier").toString(), body.value("otp").toString(),
                                         body.value("new_password").toString(), body.value("confirm_password").toString()}
                                 .join('|');
    }
    return calls;
  }
  // Recovery calls fail with the server's `detail` from now on.
  void failRecovery(const QString& detail) {
    for (const char* path : {"/api/v1/auth/forgot-password", "/api/v1/auth/reset-password"})
      server.onJson("POST", path, 400, QJsonObject{{"detail", detail}});
  }
  void answerRecovery() {
    server.onJson("POST", "/api/v1/auth/forgot-password", 200, QJsonObject{{"message", "sent"}});
    server.onJson("POST", "/api/v1/auth/reset-password", 200, QJsonObject{{"message", "reset"}});
  }
};
