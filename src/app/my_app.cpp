#include "app/my_app.h"

#include <QEvent>
#include <QVBoxLayout>

#include "l10n/localization_scope.h"
#include "platform/provider_container.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/catalog/ai_suggest_sheet.h"
#include "screens/home/setup_checklist_card.h"
#include "screens/services/service_form_screen.h"
#include "services/connectivity_service.h"
#include "providers/app_update_provider.h"
#include "platform/secure_storage_service.h"
#include "sync/sync_engine.h"
#include "utils/sync_log.h"
#include "platform/detach.h"

MyApp::MyApp(ProviderContainer& container, UpdateGateFactory updateGate, QWidget* parent)
    : QWidget(parent), container_(container), localization_(new LocalizationScope(container, this)) {
  setObjectName("rootView");
  setWindowTitle(QStringLiteral("Zorvek"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* pages = container.read(routerProvider).navigator();
  layout->addWidget(updateGate ? updateGate(container, pages) : pages);
  // The checklist's "add service" step opens the service form, a page outside the route table.
  container.read(setupChecklistPagesProvider).openNewService = [&container](QWidget*) {
    ServiceFormScreen::open(container);
  };
  // Its AI buttons open the suggestions sheet over the card's window.
  container.read(setupChecklistPagesProvider).openAiSuggestions = [&container](QWidget* context,
                                                                               const QString& type) {
    detach(AiSuggestSheet::open(context, container, type), QStringLiteral("AI suggestions sheet"));
  };

  // The sync engine exists from here on; the connectivity service's first check answers after
  // this subscription, so a start with a connection counts as one reconnect.
  container.read(syncEngineProvider);
  auto& connectivity = container.read(connectivityServiceProvider);
  connect(&connectivity, &ConnectivityService::onReconnected, this,
          [this] { detach(onReconnected(), QStringLiteral("sync on reconnect")); });
}

MyApp::~MyApp() = default;

void MyApp::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow()) {
    wasInactive_ = true;
  } else if (wasInactive_) {
    wasInactive_ = false;
    detach(checkUpdateAndSync(), QStringLiteral("sync on resume"));
  }
}

QCoro::Task<> MyApp::checkUpdateAndSync() {
  co_await syncUnlessBlocked(QStringLiteral("app resumed — checking release policy"));
}

QCoro::Task<> MyApp::onReconnected() { co_await syncUnlessBlocked(QStringLiteral("reconnect — flushing")); }

QCoro::Task<> MyApp::syncUnlessBlocked(QString logLine) {
  QPointer<MyApp> self(this);
  syncLog(logLine);
  const bool required = co_await container_.read(appUpdateProvider).checkRequired();
  if (!self || required) co_return;
  // Without a session a pass does nothing but can be refused by the server, which would end
  // on sign-in from whatever signed-out page is shown.
  const bool signedIn = co_await container_.read(secureStorageProvider).isAuthenticated();
  if (!self || !signedIn) co_return;
  container_.read(syncEngineProvider).startForcedPass();
}

void attachSessionExpiredListener(ValueNotifier<bool>& flag, AppRouter& router) {
  watchNotifier(flag, &router, [&flag, &router] {
    if (!flag.value()) return;
    flag.setValue(false);
    router.goDetached(Routes::login());
  });
}
