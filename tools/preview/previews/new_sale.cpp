// The new-sale screen of a signed-in owner over a small shop's local lists: fresh, with a cash
// cart (a low-stock product and a service), with a credit cart; and its two sheets.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "database/query.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/inventory_provider.h"
#include "providers/sales_provider.h"
#include "providers/services_provider.h"
#include "repositories/database_providers.h"
#include "screens/sales/new_sale/line_rows.h"
#include "screens/sales/new_sale/new_sale_screen.h"
#include "screens/sales/new_sale/quick_add_customer_sheet.h"
#include "screens/sales/new_sale/sale_success_sheet.h"
#include "support/db_job.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "widgets/overlay_host.h"
#include "widgets/searchable_dropdown.h"

namespace {

// Seeds one shop for tenant "t-1" in a single database job: four products with different stock and
// reorder levels, two services and one customer. Each table that received rows is then marked
// changed inside the same job.
void seedShop(AppDatabase& db) {
  dbJob(db, [](DbJobContext& c) {
    // Builds the SKU from the id, so "p-sugar" becomes "SKU-p-sugar". The reorder level is widened
    // to qint64 for the row.
    auto product = [&](const char* id, const char* name, const char* unit, double price, double stock, int reorder) {
      query::insert(c, LocalProductsCompanion{.id = QLatin1String(id),
                                              .tenantId = QStringLiteral("t-1"),
                                              .sku = QStringLiteral("SKU-") + QLatin1String(id),
                                              .name = QString::fromUtf8(name),
                                              .unit = QLatin1String(unit),
                                              .sellingPrice = price,
                                              .reorderLevel = qint64(reorder),
                                              .stockQuantity = stock});
    };
    // Sukari is stocked below its reorder level (4 against 5), which makes it the low-stock
    // product the cash and shared-stock previews pick.
    product("p-sugar", "Sukari 1kg", "kg", 3200, 4, 5);
    product("p-rice", "Mchele 1kg", "kg", 3500, 42, 10);
    // Soap is seeded with no stock at all (0 against a reorder level of 3).
    product("p-soap", "Sabuni ya kufulia", "pcs", 1500, 0, 3);
    product("p-water", "Maji 1.5L", "pcs", 1000, 120, 24);
    auto service = [&](const char* id, const char* name, double price) {
      query::insert(c, LocalServicesCompanion{.id = QLatin1String(id),
                                              .tenantId = QStringLiteral("t-1"),
                                              .name = QString::fromUtf8(name),
                                              .price = price});
    };
    // Services carry only a name and a price; they have no unit or stock.
    service("s-delivery", "Usafirishaji", 2000);
    service("s-repair", "Matengenezo ya simu", 15000);
    // This is the only customer seeded, so row 0 of the customer picker in the credit preview
    // comes from this list of one.
    query::insert(c, LocalCustomersCompanion{.id = QStringLiteral("c-neema"),
                                             .tenantId = QStringLiteral("t-1"),
                                             .name = QStringLiteral("Neema Kweka"),
                                             .phone = QStringLiteral("+255712345678")});
    c.markChanged("local_products");
    c.markChanged("local_services");
    c.markChanged("local_customers");
  });
}

// A signed-in owner over a database of its own; the lists are loaded before the picture.
NewSaleScreen* screenOverShop(const PreviewContext& preview) {
  // The directory is static, so it lasts for the whole run and is shared by every preview in this
  // file. Each call gets its own UUID-named database file, so previews never see each other's
  // rows.
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  const QString file = dir.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db");
  // The database provider is overridden before anything reads it. The factory captures the file
  // name by value, so it outlives this call.
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  // The owner session is published before the seeding and before the screen exists.
  installScriptedSession(c).publish(scripted_session::owner());
  // This read runs the override above, which creates the database at `file`, and then seeds it.
  seedShop(c.read(appDatabaseProvider));
  auto* screen = new NewSaleScreen(c);
  // Blocks until all three lists have loaded; without this the picture could show empty pickers.
  // No timeout is passed, so waitUntil's default applies.
  waitUntil([&c] {
    return !c.read(inventoryProvider).state().products.isEmpty() &&
           !c.read(servicesProvider).state().services.isEmpty() && !c.read(customerProvider).state().customers.isEmpty();
  });
  return screen;
}

// Picks the item at `row` in the picker named `picker` of the screen, as a person would.
void pick(NewSaleScreen* screen, const QString& picker, int index, int row) {
  // Pickers are found by object name. `index` chooses among several pickers of the same name, one
  // per line of the cart.
  const auto pickers = screen->findChildren<SearchableDropdownBase*>(picker);
  // An index past the last picker makes the pick do nothing.
  if (index >= pickers.size()) return;
  pickers[index]->openSheet();
  OverlayHost* host = OverlayHost::of(screen);
  // The row is chosen only if the screen has an overlay host whose top panel holds a SearchSheet.
  // Otherwise the pick silently does nothing.
  if (auto* sheet = host && host->topPanel() ? host->topPanel()->findChild<SearchSheet*>() : nullptr)
    sheet->choose(row);
}

// setText alone does not emit textEdited, which Qt reserves for user edits. It is emitted here so
// the screen reacts as it would to typing.
void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  emit field->textEdited(text);
}

// Opens `sheet` as a bottom sheet with 20-pixel corners over the overlay host of `over`. The task
// finishes when the host's open awaitable does.
QCoro::Task<> openSheet(QWidget* over, QWidget* sheet) {
  OverlayOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.cornerRadius = 20;
  auto opened = OverlayHost::of(over)->open(sheet, options);
  co_await std::move(opened);
}

// A customer-creating callback that ignores the JSON it gets and returns an empty Customer.
QCoro::Task<Customer> nobody(OrderedJsonObject) { co_return Customer{}; }

}  // namespace

// The screen as it first appears, with the lists loaded and nothing chosen.
ZORVEK_PREVIEW("new-sale") { return screenOverShop(preview); }

ZORVEK_PREVIEW("new-sale-cash") {
  NewSaleScreen* screen = screenOverShop(preview);
  // The zero-delay timer runs after the preview has returned the screen. With `screen` as its
  // context, it does not run if the screen is deleted first.
  QTimer::singleShot(0, screen, [screen] {
    // The service line is added before picking, so the service picker that the second pick looks
    // for exists.
    screen->findChild<QAbstractButton*>("addServiceButton")->click();
    pick(screen, "productPicker", 0, 3);  // Sukari, low stock
    pick(screen, "servicePicker", 0, 0);  // Usafirishaji
    // Sets the quantity of the first cart row, 2 units.
    type(screen->rows().first()->quantityField(), "2");
    screen->findChild<QAbstractButton*>("paymentChip_mobile_money")->click();
  });
  return screen;
}

ZORVEK_PREVIEW("new-sale-credit") {
  NewSaleScreen* screen = screenOverShop(preview);
  QTimer::singleShot(0, screen, [screen] {
    // Credit is chosen before the customer is picked.
    screen->findChild<QAbstractButton*>("creditSaleChoice")->click();
    pick(screen, "customerPicker", 0, 0);
    pick(screen, "productPicker", 0, 0);  // Maji
    type(screen->rows().first()->quantityField(), "12");
  });
  return screen;
}

// Two lines of Sukari (4 in stock) at 3 and 2, confirmed: the later line is refused with what
// the earlier one left.
ZORVEK_PREVIEW("new-sale-shared-stock") {
  NewSaleScreen* screen = screenOverShop(preview);
  QTimer::singleShot(0, screen, [screen] {
    pick(screen, "productPicker", 0, 3);  // Sukari, low stock
    // The second product line is added first, so that index 1 on the next line finds its picker.
    screen->findChild<QAbstractButton*>("addProductButton")->click();
    pick(screen, "productPicker", 1, 3);
    type(screen->rows().at(0)->quantityField(), "3");
    // Trace: 4 in stock; the first line takes 3, leaving 1, and the second line asks for 2, more
    // than the 1 left.
    type(screen->rows().at(1)->quantityField(), "2");
    screen->findChild<QAbstractButton*>("confirmSaleButton")->click();
  });
  return screen;
}

ZORVEK_PREVIEW("new-sale-success") {
  NewSaleScreen* screen = screenOverShop(preview);
  QTimer::singleShot(
      0, screen, [screen] { detach(openSheet(screen, new SaleSuccessSheet(48500)), QStringLiteral("preview sheet")); });
  return screen;
}

ZORVEK_PREVIEW("quick-add-customer") {
  NewSaleScreen* screen = screenOverShop(preview);
  QTimer::singleShot(0, screen, [screen] {
    // The sheet gets `nobody` as its create callback, so saving in the picture produces an empty
    // customer.
    detach(openSheet(screen, new QuickAddCustomerSheet(&nobody)), QStringLiteral("preview sheet"));
  });
  return screen;
}
