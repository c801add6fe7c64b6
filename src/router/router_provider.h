#pragma once

#include "platform/provider_container.h"
#include "router/app_router.h"

// The application's route table and the redirect over the stored session. Defined by the
// composition root (src/app/), which alone knows every screen.
RouterConfig applicationRouterConfig(ProviderContainer& container);

// The application's one router.
inline const Provider<AppRouter> routerProvider{
    "router", [](ProviderContainer& c) { return std::make_shared<AppRouter>(applicationRouterConfig(c)); }};
