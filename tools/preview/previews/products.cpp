// The product pages: the form (new; edit with its field errors), the new-category sheet over it,
// the detail page (a local product; one only the server has, without stock or cost; an inactive
// one) and the stock adjustment sheet ("in", "out"). A local fake server and a database file of
// the preview's own feed the real loading code.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "platform/detach.h"
#include "platform/provider_container.h"
#include "local_world.h"
#include "preview_registry.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/product_detail_screen.h"
#include "screens/inventory/product_form_screen.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "theme/theme_controller.h"

namespace {

// The same pattern of one static fake server per file, shared by every preview below.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

// Cost, stock, category and expiry are QJsonValue, so a caller can send JSON null. `active`
// defaults to true and expiry defaults to null.
QJsonObject productJson(const char* id, const char* name, const char* unit, const QJsonValue& cost, double price,
                        const QJsonValue& stock, int reorder, const QJsonValue& category, bool active = true,
                        const QJsonValue& expiry = QJsonValue()) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"category_id", category},
                     {"sku", QString("SKU-") + id},
                     {"name", name},
                     {"unit", unit},
                     {"cost_price", cost},
                     {"selling_price", price},
                     {"reorder_level", reorder},
                     {"is_active", active},
                     {"stock_quantity", stock},
                     {"expiry_date", expiry}};
}

// The catalog the first list of the device is seeded with, and one product only the server has.
void serveCatalog() {
  const QJsonArray categories{QJsonObject{{"id", "cat-drinks"}, {"name", "Drinks"}, {"tenant_id", "t-1"}},
                              QJsonObject{{"id", "cat-food"}, {"name", "Food & Groceries"}, {"tenant_id", "t-1"}}};
  // p-old is the one inactive product, with no stock.
  const QJsonArray products{
      productJson("p-sugar", "Sukari 1kg", "kg", 2600, 3200, 12, 5, "cat-food", true, "2027-03-31"),
      productJson("p-soda", "Coca-Cola 500ml", "pcs", 700, 1000, 3, 5, "cat-drinks"),
      productJson("p-old", "Maziwa Fresh 500ml (old pack)", "pcs", 900, 1300, 0, 4, "cat-drinks", false)};
  server().onJson("GET", "/api/v1/inventory/products", 200,
                  QJsonObject{{"items", products}, {"total", products.size()}});
  server().onJson("GET", "/api/v1/inventory/categories", 200,
                  QJsonObject{{"items", categories}, {"total", categories.size()}});
  // p-remote is served only at its own path, never in the list. Its cost and stock are null, and
  // its category "cat-unknown" is not one of the two served categories.
  server().onJson(
      "GET", "/api/v1/inventory/products/p-remote", 200,
      productJson("p-remote", "Mafuta ya Kupikia 5L", "L", QJsonValue(), 28000, QJsonValue(), 2, "cat-unknown"));
}

// A signed-in owner over a database file of this run, the catalog seeded from the local server.
ProviderContainer& catalogWorld(const PreviewContext& preview) {
  // The directory is static, and every preview here uses the same file name "zorvek.db" inside it.
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  // The routes are registered after wiring and before the session is published.
  serveCatalog();
  installScriptedSession(c).publish(scripted_session::owner());
  auto& inventory = c.read(inventoryProvider);
  // Waits, for at most 5 seconds, for a category count of 2 and a product count of 2.
  waitUntil([&inventory] { return inventory.state().categories.size() == 2 && inventory.state().productCount == 2; },
            std::chrono::seconds(5));
  return c;
}

// Shows `page` once so it starts its loads, and waits for `ready`.
QWidget* started(QWidget* page, const PreviewContext& preview, const std::function<bool()>& ready) {
  // The height is never below 600, whatever the preview asks.
  page->resize(preview.width, std::max(600, preview.height));
  page->show();
  waitUntil(ready, std::chrono::seconds(5));
  // The page was shown only to start its loads, and it is hidden once `ready` holds.
  page->hide();
  // Shown again by the window that takes it.
  page->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
  return page;
}

// True once the form has started and lists the two categories.
std::function<bool()> formStarted(QWidget* form) {
  // Ready once the category combo holds at least 3 entries: the two categories plus one other
  // entry.
  return [form] { return form->findChild<QComboBox*>(QStringLiteral("productCategoryField"))->count() >= 3; };
}

// A linear search over the loaded products. It returns a default-constructed Product when the id
// is absent.
Product localProduct(ProviderContainer& c, const QString& id) {
  for (const Product& p : c.read(inventoryProvider).state().products)
    if (p.id == id) return p;
  return {};
}

QWidget* detailPage(const PreviewContext& preview, const QString& id) {
  ProviderContainer& c = catalogWorld(preview);
  auto* page = new ProductDetailScreen(c, id);
  // The id is captured by value. The page is ready once the detail provider for that id holds a
  // value.
  return started(page, preview, [&c, id] { return c.read(productDetailProvider, id)->state().hasValue(); });
}

QWidget* stockSheetOver(const PreviewContext& preview, const QString& type) {
  ProviderContainer& c = catalogWorld(preview);
  // This is a copy of the loaded product. If p-sugar were missing, its id would be empty.
  const Product sugar = localProduct(c, QStringLiteral("p-sugar"));
  auto* page = new ProductDetailScreen(c, sugar.id);
  started(page, preview, [&c, id = sugar.id] { return c.read(productDetailProvider, id)->state().hasValue(); });
  // The sheet opens one loop turn after `started` returns. It is filled a turn later, once it is
  // findable through the page's window.
  QTimer::singleShot(0, page, [page, &c, sugar, type] {
    detach(StockAdjustmentSheet::show(page, c, sugar), QStringLiteral("preview stock sheet"));
    QTimer::singleShot(0, page, [page, type] {
      if (auto* sheet = page->window()->findChild<StockAdjustmentSheet*>()) {
        // The movement tile is found by name, e.g. "movementType_in". A missing tile is skipped,
        // but the quantity of 24 is still set.
        if (auto* tile = sheet->findChild<QAbstractButton*>(QStringLiteral("movementType_") + type)) tile->click();
        sheet->findChild<QLineEdit*>(QStringLiteral("stockQuantityField"))->setText(QStringLiteral("24"));
        // A unit cost of 2500 is filled only for the "in" movement.
        if (type == QLatin1String("in"))
          sheet->findChild<QLineEdit*>(QStringLiteral("unitCostField"))->setText(QStringLiteral("2500"));
      }
    });
  });
  return page;
}

}  // namespace

ZORVEK_PREVIEW("product-form-new") {
  ProviderContainer& c = catalogWorld(preview);
  // std::nullopt opens the form for a new product.
  auto* form = new ProductFormScreen(c, std::nullopt);
  return started(form, preview, formStarted(form));
}

ZORVEK_PREVIEW("product-form-edit-errors") {
  ProviderContainer& c = catalogWorld(preview);
  Product product = localProduct(c, QStringLiteral("p-sugar"));
  product.unit = QStringLiteral("sack");  // made elsewhere: kept as an extra item
  auto* form = new ProductFormScreen(c, product);
  started(form, preview, formStarted(form));
  // A name of spaces only, a cost of 0 and a fractional reorder level are entered, then submitted,
  // so the picture shows what the form says of them.
  form->findChild<QLineEdit*>(QStringLiteral("productNameField"))->setText(QStringLiteral("   "));
  form->findChild<QLineEdit*>(QStringLiteral("productCostField"))->setText(QStringLiteral("0"));
  form->findChild<QLineEdit*>(QStringLiteral("productReorderField"))->setText(QStringLiteral("2.5"));
  form->findChild<QPushButton*>(QStringLiteral("productFormSubmit"))->click();
  return form;
}

ZORVEK_PREVIEW("new-category-sheet") {
  ProviderContainer& c = catalogWorld(preview);
  auto* form = new ProductFormScreen(c, std::nullopt);
  started(form, preview, formStarted(form));
  QTimer::singleShot(0, form, [form] {
    // The new-category sheet opens on one loop turn; its name field is looked up through the
    // window on the next.
    form->findChild<QAbstractButton*>(QStringLiteral("productNewCategory"))->click();
    QTimer::singleShot(0, form, [form] {
      if (auto* name = form->window()->findChild<QLineEdit*>(QStringLiteral("newCategoryName"))) {
        // The lowercase "drinks" is entered and return is emitted, against the served category
        // "Drinks".
        name->setText(QStringLiteral("drinks"));
        emit name->returnPressed();
      }
    });
  });
  return form;
}

ZORVEK_PREVIEW("product-detail-local") { return detailPage(preview, QStringLiteral("p-sugar")); }
ZORVEK_PREVIEW("product-detail-server") { return detailPage(preview, QStringLiteral("p-remote")); }
ZORVEK_PREVIEW("product-detail-inactive") { return detailPage(preview, QStringLiteral("p-old")); }
ZORVEK_PREVIEW("stock-sheet-in") { return stockSheetOver(preview, QStringLiteral("in")); }
ZORVEK_PREVIEW("stock-sheet-out") { return stockSheetOver(preview, QStringLiteral("out")); }
ZORVEK_PREVIEW("stock-sheet-adjustment") { return stockSheetOver(preview, QStringLiteral("adjustment")); }

ZORVEK_PREVIEW("product-expiry-picker") {
  ProviderContainer& c = catalogWorld(preview);
  auto* form = new ProductFormScreen(c, std::nullopt);
  started(form, preview, formStarted(form));
  QTimer::singleShot(0, form, [form] {
    // A Space key press is sent synchronously to the expiry field after the form has started.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(form->findChild<QLineEdit*>(QStringLiteral("productExpiryField")), &space);
  });
  return form;
}
