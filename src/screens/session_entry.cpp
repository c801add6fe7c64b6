#include "screens/session_entry.h"

#include <QPointer>

#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "sync/sync_engine.h"

QCoro::Task<> enterRestoredSession(ProviderContainer* container, std::function<bool()> stillWanted) {
  // The notifier dies with the container: gone after the restore, nothing is left to enter.
  QPointer<AuthNotifier> auth = &container->read(authProvider);
  auto restoring = auth->checkAuthStatus();
  co_await std::move(restoring);
  if (!auth || (stillWanted && !stillWanted())) co_return;
  AppRouter& router = container->read(routerProvider);
  if (auth->state().isAuthenticated) {
    container->read(syncEngineProvider).startForcedPass();
    router.goDetached(auth->state().homeRoute());
  } else {
    router.goDetached(Routes::onboarding());
  }
}
