#pragma once

// The product pages in a window of their own: the screen world (tests/support/screen_world.h) over
// the home fixture (a signed-in session over a real database file and the fake server), and a
// router whose table holds "/home" (a blank page), a blank "/elsewhere", the three product routes
// and the bulk import with the real screens.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "app/app_routes.h"
#include "database/query.h"
#include "platform/detach.h"
#include "widgets/app_toast.h"
#include "home/home_fixture.h"
#include "providers/inventory_provider.h"
#include "providers/setup_checklist_provider.h"
#include "repositories/inventory_repository.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/inventory/product_detail_screen.h"
#include "screens/inventory/product_form_screen.h"
#include "support/db_job.h"
#include "support/screen_world.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"

struct ProductScreensWorld : ScreenWorldOn<HomeFixture> {

  // Signs in as `role` with `permissions` (an owner holds every key), in English or Swahili.
  explicit ProductScreensWorld(const QString& role = QStringLiteral("owner"), const QStringList& permissions = {},
                               bool swahili = false) {
    clock->timeScale = 0.0;  // the pages' waits (retries, debounces) pass at once
    RouterConfig config;
    auto blank = [](const RouteState&) -> QWidget* { return new QWidget; };
    config.routes.push_back({"/home", blank});
    config.routes.push_back({"/elsewhere", blank});
    // The application's own product routes, in their order.
    for (RouteDefinition& route : AppRoutes::routeTable(*container))
      if (route.path.startsWith(QStringLiteral("/inventory/products/")) || route.path == Routes::bulkImport())
        config.routes.push_back(std::move(route));
    config.initialLocation = "/home";
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));

    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"}});
    server.onJson("GET", "/api/v1/inventory/products", 200, home_test::itemsOf({}));
    server.onJson("GET", "/api/v1/inventory/categories", 200,
                  home_test::itemsOf({category("cat-drinks", "Drinks"), category("cat-food", "Food & Groceries")}));
    server.onJson("GET", "/api/v1/onboarding/status", 200,
                  QJsonObject{{"items", QJsonArray{}}, {"required_total", 0}, {"required_done", 0}});
    QJsonObject answer = session_test::loginAnswer(session_test::Account{"t-1", "u-1", role});
    QJsonObject user = answer.value("user").toObject();
    user["permissions"] = QJsonArray::fromStringList(permissions);
    answer["user"] = user;
    server.onJson("POST", "/api/v1/auth/login", 200, answer);
    if (!session_test::await(auth().login(QStringLiteral("u-1@example.co.tz"), QStringLiteral("siri-1234"))))
      throw std::runtime_error("sign-in failed");
    settleSync();

    show(router().navigator(), 1300, swahili);
    router().start();
    QVERIFY(waitUntil([this] { return router().location() == "/home"; }));
  }
  ~ProductScreensWorld() {
    // Loads and saves still out end before the server and the database go.
    ProviderContainer& c = *container;
    waitUntil([&c] {
      return !(c.isCreated(productFormProvider) && c.read(productFormProvider).state().isLoading) &&
             !(c.isCreated(inventoryProvider) && c.read(inventoryProvider).state().isLoading) &&
             !(c.isCreated(dashboardProvider) && c.read(dashboardProvider).state().isLoading) &&
             !(c.isCreated(setupChecklistProvider) && c.read(setupChecklistProvider).state().isLoading) &&
             !c.read(syncEngineProvider).isFlushing();
    });
    close();
  }

  static QJsonObject category(const QString& id, const QString& name) {
    return QJsonObject{{"id", id}, {"name", name}, {"tenant_id", "t-1"}};
  }

  ProductFormNotifier& productForm() { return container->read(productFormProvider); }
  InventoryNotifier& inventory() { return container->read(inventoryProvider); }
  InventoryRepository& repository() { return container->read(inventoryRepositoryProvider); }

  int depth() { return router().navigator()->depth(); }
  OverlayHost* overlays() { return OverlayHost::of(window.get()); }

  // The first shown widget of that name in any window (a sheet's, or the page on top's).
  template <class T = QWidget>
  T* find(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
      for (T* w : top->findChildren<T*>(name))
        if (w->isVisible()) return w;
    return nullptr;
  }
  QString text(const QString& name) {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QString();
  }

  std::vector<SyncQueueData> queue() {
    return session_test::await(
        session_test::job(db(), [](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY \"id\""); }));
  }
  std::optional<LocalProduct> localRow(const QString& id) {
    return session_test::await(
        session_test::job(db(), [id](DbJobContext& c) { return query::selectByKey<LocalProduct>(c, id); }));
  }
  // A product made on the device and not yet sent, with the given opening stock.
  Product unsentProduct(const QString& name, double stock) {
    OrderedJsonObject map{
        {"name", name},       {"unit", "pcs"},     {"selling_price", 1200.0},     {"cost_price", 800.0},
        {"reorder_level", 5}, {"is_active", true}, {"expiry_date", QJsonValue()}, {"initial_quantity", stock}};
    return session_test::await(repository().createProduct(std::move(map)));
  }
};
