/*
 * Overrides three providers in a container: the database opens the given file, the API client
 * targets the fake server's base URL with five-second timeouts, and the connectivity monitor is a
 * fake that reports no connection.
 */
#include "local_world.h"

#include <chrono>
#include <memory>

#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "services/api_client.h"
#include "services/connectivity_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/fake_server.h"

void useLocalFileAndServer(ProviderContainer& c, const QString& databaseFile, const FakeServer& server) {
  c.overrideProvider(appDatabaseProvider,
                     [databaseFile](ProviderContainer&) { return std::make_shared<AppDatabase>(databaseFile); });
  c.overrideWithValue(apiClientOptionsProvider,
                      std::make_shared<ApiClient::Options>(
                          ApiClient::Options{server.baseUrl(), std::chrono::seconds(5), std::chrono::seconds(5)}));
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  // A single kind, none, so the fake monitor reports the container as offline.
  monitor->kinds = {ConnectionKind::none};
  c.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
}
