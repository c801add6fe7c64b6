/*
 * Builds a ProviderContainer wired for update tests: an in-memory secure store, an ApiClient aimed
 * at a local FakeServer, fixed version info, and a URL launcher that records each URL into opened
 * and reports success. Both the constructor and the destructor reset upgradeRequired on
 * SessionSignals, and the constructor also clears QSettings, so no case inherits another's block
 * or cache. goOffline and goOnline replace the server on the same port to mimic losing and
 * regaining the network.
 */
#pragma once

#include <QJsonObject>
#include <QSettings>
#include <QUrl>

#include <memory>
#include <vector>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "providers/app_update_provider.h"
#include "services/api_client.h"
#include "services/session_signals.h"
#include "support/fake_server.h"
#include "support/test_env.h"

// A container whose release check talks to a fake server, as build 37 of version 1.4.2, with a
// URL launcher that only records what it was asked to open.
struct UpdateFixture {
  std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
  std::shared_ptr<std::vector<QUrl>> opened = std::make_shared<std::vector<QUrl>>();
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

  explicit UpdateFixture(QString buildNumber = QStringLiteral("37")) {
    container->overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<InMemorySecureStore>()));
    QSettings().clear();
    SessionSignals::instance().upgradeRequired.setValue(std::nullopt);
    const QString base = server->baseUrl();
    // The factory captures the base URL by value and builds the client with 5-second durations.
    container->overrideProvider(apiClientProvider, [base](ProviderContainer& c) {
      return std::make_shared<ApiClient>(ApiClient::Options{base, std::chrono::seconds(5), std::chrono::seconds(5)},
                                         c.read(secureStorageProvider));
    });
    container->overrideWithValue(appVersionInfoProvider,
                                 std::make_shared<AppVersionInfo>(AppVersionInfo{QStringLiteral("1.4.2"), buildNumber}));
    // The lambda captures a copy of the shared pointer rather than this, so the launcher's record
    // stays alive as long as the launcher holds it.
    auto opened = this->opened;
    container->overrideWithValue(urlLauncherProvider, std::make_shared<UrlLauncher>([opened](const QUrl& url) {
                                   opened->push_back(url);
                                   return true;
                                 }));
  }
  ~UpdateFixture() {
    // The container is destroyed first, before the signal reset and before the server member.
    container.reset();
    SessionSignals::instance().upgradeRequired.setValue(std::nullopt);
  }

  AppUpdateNotifier& notifier() { return container->read(appUpdateProvider); }

  // The policy answer of "/mobile/version-policy".
  void answerPolicy(const QJsonObject& policy, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    FakeResponse response = FakeResponse::json(200, policy);
    response.delay = delay;
    server->onResponse("GET", "/api/v1/mobile/version-policy", response);
  }
  // The server goes away: requests fail to connect, as with no network.
  void goOffline() {
    // The port is kept before the server goes away, so goOnline can restart on the address the
    // client was built with.
    port = server->port();
    server.reset();
  }
  // A fresh server on the same address, with no routes yet.
  void goOnline() { server = std::make_unique<FakeServer>(port); }
  int port = 0;
  // Returns 0 while offline. After goOnline it counts only requests to the new server.
  int checksSent() const { return server ? server->countOf("GET", "/api/v1/mobile/version-policy") : 0; }
};

// installed_build is always 37 and the version name always 1.5.0. Title and message come from the
// arguments: ("optional", 40, 30) gives "Update optional" and "Get build 40".
inline QJsonObject policyJson(const QString& status, int latestBuild, int minimumBuild,
                              const QString& storeUrl = QStringLiteral("https://downloads.zorvek.test/win")) {
  return QJsonObject{{"status", status},
                     {"platform", "windows"},
                     {"installed_build", 37},
                     {"latest_version_name", "1.5.0"},
                     {"latest_build", latestBuild},
                     {"minimum_supported_build", minimumBuild},
                     {"title", "Update " + status},
                     {"message", "Get build " + QString::number(latestBuild)},
                     {"store_url", storeUrl}};
}
