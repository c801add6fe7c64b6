#pragma once

#include <vector>

#include "platform/provider_container.h"
#include "router/app_router.h"
#include "router/session_redirect.h"

namespace AppRoutes {

// The route table, in matching order; pages read their providers from `container`.
std::vector<RouteDefinition> routeTable(ProviderContainer& container);

// The router's configuration: the table, "/" first, the redirect over `reader`, limit 5.
RouterConfig routerConfig(ProviderContainer& container, StoredSessionReader reader);

}  // namespace AppRoutes
