#pragma once

#include "platform/provider_container.h"
#include "router/app_router.h"
#include "router/app_routes.h"
#include "services/shell_services.h"

// The application's one router: the route table and the redirect over the stored session.
inline const Provider<AppRouter> routerProvider{
    "router", [](ProviderContainer& c) {
      auto& services = c.read(shellServicesProvider);
      StoredSessionReader reader = services.readStoredSession;
      return std::make_shared<AppRouter>(AppRoutes::routerConfig(c, std::move(reader)));
    }};
