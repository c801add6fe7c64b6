/*
 * Answers where a page stands on the router's navigation stack and closes a page, using the router
 * only when the container has already created it. Without a router, a page counts as shown when it
 * is visible, and no page counts as on the stack or on top.
 */
#include "widgets/routed_page.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "router/routes.h"

namespace RoutedPage {

namespace {

AppRouter* routerOf(ProviderContainer& container) {
  return container.isCreated(routerProvider) ? &container.read(routerProvider) : nullptr;
}

}  // namespace

bool isOnStack(ProviderContainer& container, const QWidget* page) {
  AppRouter* router = routerOf(container);
  if (!router || !page) return false;
  for (const auto& entry : router->navigator()->entries())
    if (entry.page == page) return true;
  return false;
}

bool isShown(ProviderContainer& container, const QWidget* page) {
  if (!page) return false;
  if (!routerOf(container)) return page->isVisible();
  return isOnStack(container, page);
}

bool isTop(ProviderContainer& container, const QWidget* page) {
  AppRouter* router = routerOf(container);
  if (!router || !page) return false;
  const auto* top = router->navigator()->top();
  return top && top->page == page;
}

void close(ProviderContainer& container, QWidget* page) {
  AppRouter* router = routerOf(container);
  if (!router || !isOnStack(container, page)) return;
  // A top page is popped; when nothing can be popped, the app goes to home instead.
  if (isTop(container, page)) {
    if (router->canPop())
      router->pop();
    else
      router->goDetached(Routes::home());
    return;
  }
  // Pages stand over this one: leave once they are gone.
  QPointer<QWidget> guarded(page);
  // Held in a shared pointer so the lambda can disconnect itself; it disconnects once the page has
  // left the stack or been destroyed, or once the page is on top.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(router, &AppRouter::locationChanged, page, [&container, guarded, connection] {
    if (!guarded || !isOnStack(container, guarded)) {
      QObject::disconnect(*connection);
      return;
    }
    if (!isTop(container, guarded)) return;
    QObject::disconnect(*connection);
    // Not inside the navigation that is still being announced.
    QTimer::singleShot(0, guarded, [&container, guarded] { close(container, guarded); });
  });
}

}  // namespace RoutedPage
