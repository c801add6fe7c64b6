// The catalog tab: the products (a grid on a wide window, a list on a narrow one; empty;
// loading; the low-stock filter within a category) and the create sheet (both keys; services
// only). A local fake server seeds a database file of the preview's own.
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <memory>

#include "platform/detach.h"
#include "platform/provider_container.h"
#include "local_world.h"
#include "preview_registry.h"
#include "providers/inventory_provider.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/create_catalog_item_sheet.h"
#include "support/fake_server.h"
#include "support/scripted.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

using ScriptedInventory = Scripted<InventoryNotifier>;

// Built on first use and shared by every preview here.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

// Today shifted by days in ISO form; inDays(-3) is three days ago.
QString inDays(int days) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

// Cost price is 80% of price, so 1000 gives 800, and the SKU is the id behind SKU-, as SKU-p-1.
QJsonObject productJson(const char* id, const char* name, const char* unit, double price, double stock, int reorder,
                        const char* category, const QJsonValue& expiry = QJsonValue()) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"category_id", category},
                     {"sku", QString("SKU-") + id},
                     {"name", name},
                     {"unit", unit},
                     {"cost_price", price * 0.8},
                     {"selling_price", price},
                     {"reorder_level", reorder},
                     {"is_active", true},
                     {"stock_quantity", stock},
                     {"expiry_date", expiry}};
}

// A shop with every stock state: in stock, low, out, expired, expiring soon and sold by weight.
QJsonArray shopProducts() {
  // Stock against reorder level: p-2 holds 6 of 10, p-7 holds 0, p-11 holds 4 of 4; p-3 expired
  // three days ago and p-4 expires in 12; p-5 and p-9 hold fractions, 2.5 kg and 0.75 L.
  return {productJson("p-1", "Coca-Cola 500ml", "pcs", 1000, 48, 12, "cat-drinks"),
          productJson("p-2", "Maji ya Kilimanjaro 1.5L", "pcs", 1200, 6, 10, "cat-drinks"),
          productJson("p-3", "Maziwa Fresh 500ml", "pcs", 1300, 14, 4, "cat-drinks", inDays(-3)),
          productJson("p-4", "Mtindi wa Tanga Fresh 1L", "pcs", 2500, 8, 2, "cat-drinks", inDays(12)),
          productJson("p-5", "Maharage ya Njano", "kg", 3000, 2.5, 1, "cat-food"),
          productJson("p-6", "Mchele wa Mbeya Daraja la Kwanza (mfuko wa kilo 25)", "pcs", 62000, 3, 5, "cat-food"),
          productJson("p-7", "Sukari ya Kilombero 1kg", "pcs", 3200, 0, 5, "cat-food"),
          productJson("p-8", "Unga wa Ngano Azam 2kg", "pcs", 4800, 22, 6, "cat-food", inDays(200)),
          productJson("p-9", "Mafuta ya Kupikia 5L", "L", 28000, 0.75, 2, "cat-food"),
          productJson("p-10", "Sabuni ya Kufulia Omo 1kg", "pcs", 5500, 30, 6, "cat-home"),
          productJson("p-11", "Dawa ya Meno Whitedent", "pcs", 2800, 4, 4, "cat-home"),
          productJson("p-12", "Kiberiti (box 10)", "box", 1000, 60, 10, "cat-home")};
}

// Three categories, the count catalogWorld waits for.
QJsonArray shopCategories() {
  return {QJsonObject{{"id", "cat-drinks"}, {"name", "Vinywaji"}, {"tenant_id", "t-1"}},
          QJsonObject{{"id", "cat-food"}, {"name", "Food & Groceries"}, {"tenant_id", "t-1"}},
          QJsonObject{{"id", "cat-home"}, {"name", "Nyumbani"}, {"tenant_id", "t-1"}}};
}

// A session with `state` over a database file of this run, its catalog seeded from the local
// server with `products`; answers the inventory state, settled.
ScriptedInventory& catalogWorld(const PreviewContext& preview, const AuthState& state, const QJsonArray& products) {
  // Static, so the database file lasts for the run and every call reuses its path.
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  // Both routes are scripted before the session and inventory are installed.
  server().onJson("GET", "/api/v1/inventory/products", 200,
                  QJsonObject{{"items", products}, {"total", products.size()}});
  server().onJson("GET", "/api/v1/inventory/categories", 200,
                  QJsonObject{{"items", shopCategories()}, {"total", shopCategories().size()}});
  installScriptedSession(c).publish(state);
  // The inventory provider is replaced by a scripted notifier built on the real repository and
  // category creator, so a preview can publish states of its own, as catalog-loading does.
  auto& inventory = installScripted(c, inventoryProvider, [](ProviderContainer& container) {
    return std::make_shared<ScriptedInventory>(container.read(inventoryRepositoryProvider),
                                               container.readShared(categoryCreatorProvider));
  });
  // Up to 5 s until loading ends with 3 categories and as many products as given, e.g. 12 for
  // shopProducts and 0 for an empty list.
  waitUntil(
      [&inventory, n = products.size()] {
        return !inventory.state().isLoading && inventory.state().categoryCount == 3 &&
               inventory.state().productCount == n;
      },
      std::chrono::seconds(5));
  return inventory;
}

QWidget* catalogTab(const PreviewContext& preview, const QJsonArray& products,
                    const std::function<void(ScriptedInventory&)>& arrange = {}) {
  ScriptedInventory& inventory = catalogWorld(preview, scripted_session::owner(), products);
  // Runs after the world has settled and before the tab exists, so the tab opens on the arranged
  // state.
  if (arrange) arrange(inventory);
  return new CatalogTab(*preview.container);
}

QWidget* createSheet(const PreviewContext& preview, const AuthState& state) {
  catalogWorld(preview, state, shopProducts());
  auto* tab = new CatalogTab(*preview.container);
  // A zero-delay timer opens the sheet once the event loop runs, after the tab is returned; with
  // the tab as context the call is dropped if the tab is deleted first.
  QTimer::singleShot(0, tab, [tab, &c = *preview.container] {
    detach(CreateCatalogItemSheet::show(tab, c), QStringLiteral("preview create sheet"));
  });
  return tab;
}

}  // namespace

ZORVEK_PREVIEW("catalog-products") { return catalogTab(preview, shopProducts()); }
ZORVEK_PREVIEW("catalog-empty") { return catalogTab(preview, {}); }
ZORVEK_PREVIEW("catalog-loading") {
  return catalogTab(preview, shopProducts(), [](ScriptedInventory& inventory) {
    // Republishes the settled state with isLoading set, keeping the loaded products in the state.
    inventory.publish(inventory.state().copyWith({.isLoading = true}));
  });
}
ZORVEK_PREVIEW("catalog-low-stock") {
  return catalogTab(preview, shopProducts(), [](ScriptedInventory& inventory) {
    // Category first, then the low-stock view within it.
    inventory.filterByCategory(QStringLiteral("cat-food"));
    inventory.showLowStock();
  });
}
ZORVEK_PREVIEW("catalog-search") {
  return catalogTab(preview, shopProducts(), [](ScriptedInventory& inventory) { inventory.setSearchQuery("ma"); });
}
ZORVEK_PREVIEW("catalog-create-sheet") { return createSheet(preview, scripted_session::owner()); }
ZORVEK_PREVIEW("catalog-create-sheet-services") {
  // A staff member with inventory:view and services:manage, which gives the services-only sheet.
  return createSheet(preview, scripted_session::signedIn("staff", {"inventory:view", "services:manage"}));
}
