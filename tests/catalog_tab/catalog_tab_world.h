#pragma once

// The catalog tab in a window of its own: the screen world (tests/support/screen_world.h) over the
// inventory world, with a scripted session of the chosen permissions over a real database file
// that the fake server's catalog seeds, a clock fixed at 14 December 2026, 10:00, and a router
// whose pages are blank (so a test reads where a button led).

#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "app/app_routes.h"
#include "catalog/inventory_world.h"
#include "providers/inventory_provider.h"
#include "providers/locale_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/catalog/products_view.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "sync/sync_engine.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"

namespace catalog_tab {

inline QDateTime testNow() { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); }
inline QString inDays(int days) { return testNow().date().addDays(days).toString(Qt::ISODate); }
inline QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

inline QJsonObject product(const QString& id, const QString& name, double stock, int reorder, const QString& category,
                           const QJsonValue& expiry = QJsonValue(), const QString& unit = QStringLiteral("pcs")) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t1"},
                     {"category_id", category},
                     {"sku", "SKU-" + id},
                     {"name", name},
                     {"unit", unit},
                     {"selling_price", 1500.0},
                     {"reorder_level", reorder},
                     {"is_active", true},
                     {"stock_quantity", stock},
                     {"expiry_date", expiry}};
}

// A small shop, by name: drinks and food in every stock state.
inline QJsonArray shop() {
  return {product("p-beans", "Maharage", 2.5, 1, "cat-food", QJsonValue(), "kg"),
          product("p-milk", "Maziwa", 14, 4, "cat-drinks", inDays(-3)),
          product("p-rice", "Mchele", 3, 5, "cat-food"),
          product("p-yoghurt", "Mtindi", 8, 2, "cat-drinks", inDays(20)),
          product("p-soda", "Soda", 2, 12, "cat-drinks"),
          product("p-sugar", "Sukari", 0, 5, "cat-food")};
}
inline QJsonArray categories() {
  return {QJsonObject{{"id", "cat-drinks"}, {"name", "Vinywaji"}, {"tenant_id", "t1"}},
          QJsonObject{{"id", "cat-food"}, {"name", "Food & Groceries"}, {"tenant_id", "t1"}}};
}

}  // namespace catalog_tab

struct CatalogTabWorld : ScreenWorldOn<InventoryWorld> {
  ScriptedAuthNotifier* session = nullptr;
  CatalogTab* tab = nullptr;

  explicit CatalogTabWorld(const AuthState& state = scripted_session::owner(),
                           const QJsonArray& products = catalog_tab::shop()) {
    clock->set(catalog_tab::testNow());
    storeSession();
    server.onJson("GET", "/api/v1/inventory/products", 200, catalog_tab::items(products));
    server.onJson("GET", "/api/v1/inventory/categories", 200, catalog_tab::items(catalog_tab::categories()));
    server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"}});
    RouterConfig config;
    auto blank = [](const RouteState&) -> QWidget* { return new QWidget; };
    for (const char* path : {"/home", "/inventory/products/new", "/inventory/bulk-import", "/inventory/products/:id"})
      config.routes.push_back({QString::fromLatin1(path), blank});
    // The service form opens on the application's own route.
    for (RouteDefinition& route : AppRoutes::routeTable(*container))
      if (route.path == Routes::newService()) config.routes.push_back(std::move(route));
    config.initialLocation = QStringLiteral("/home");
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    router().start();
    session = &installScriptedSession(*container);
    session->publish(state);
  }
  ~CatalogTabWorld() {
    // Seeds and sync passes still out end before the server and the database go.
    ProviderContainer& c = *container;
    waitUntil([&c] {
      return !c.read(inventoryProvider).state().isLoading &&
             !(c.isCreated(syncEngineProvider) && c.read(syncEngineProvider).isFlushing());
    });
    close();
  }

  // Shows the tab alone in a window `width` wide and waits for the seeded catalog.
  CatalogTab* show(int width = 1300, bool swahili = false) {
    tab = ScreenWorldOn::show(new CatalogTab(*container), width, swahili);
    waitUntil([this] { return !inventory().state().isLoading && inventory().state().categoryCount > 0; });
    QCoreApplication::processEvents();
    return tab;
  }
  void resize(int width) {
    window->resize(width, 900);
    QCoreApplication::processEvents();
  }

  InventoryNotifier& inventory() { return container->read(inventoryProvider); }
  const InventoryState& state() { return inventory().state(); }
  ProductListView* list() { return find<ProductListView>("catalogProductList"); }

  // The names of the listed products, in list order.
  QStringList listed() {
    QStringList names;
    ProductGridModel* model = list()->gridModel();
    for (int row = 0; row < model->rowCount(); ++row)
      for (int column = 0; column < model->columns(); ++column)
        if (const Product* p = model->productAt(row, column)) names << p->name;
    return names;
  }
  // Where the card of `name` stands, or a card with row -1.
  ProductListView::Card cardOf(const QString& name) {
    ProductGridModel* model = list()->gridModel();
    for (int row = 0; row < model->rowCount(); ++row)
      for (int column = 0; column < model->columns(); ++column)
        if (const Product* p = model->productAt(row, column); p && p->name == name) return {row, column};
    return {};
  }
  void clickCard(const QString& name) {
    const QRect rect = list()->cardRect(cardOf(name));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  OverlayHost* overlays() { return OverlayHost::of(window.get()); }
  int sheets() { return overlays() ? overlays()->depth() : 0; }
  StockAdjustmentSheet* stockSheet() { return find<StockAdjustmentSheet>("stockAdjustmentSheet"); }
  void closeSheets() {
    while (sheets() > 0) overlays()->dismissTop();
    waitUntil([this] { return sheets() == 0 && !stockSheet(); });
  }
};
