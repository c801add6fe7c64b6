// The bulk import page: the grid with row errors, the upload mode with its column guide open, and
// the two result cards (complete; finished with errors). A local fake server and a database file
// of the preview's own give the grid its category names.
#include <QJsonArray>
#include <QJsonObject>

#include "local_world.h"
#include "preview_registry.h"
#include "platform/provider_container.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/bulk_import_screen.h"
#include "support/fake_server.h"
#include "support/scripted_session.h"
#include "support/test_env.h"

namespace {

// Shared by every preview in this file and built on first use.
FakeServer& server() {
  static FakeServer instance;
  return instance;
}

ProviderContainer& bulkWorld(const PreviewContext& preview) {
  // Static, so the database file lasts for the run and each call reuses its path.
  static TempDir dir;
  ProviderContainer& c = *preview.container;
  useLocalFileAndServer(c, dir.file(QStringLiteral("zorvek.db")), server());
  const QJsonArray categories{QJsonObject{{"id", "cat-drinks"}, {"name", "Drinks"}, {"tenant_id", "t-1"}},
                              QJsonObject{{"id", "cat-food"}, {"name", "Food & Groceries"}, {"tenant_id", "t-1"}}};
  // No products and two categories; total is taken from the array size, here 2.
  server().onJson("GET", "/api/v1/inventory/products", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
  server().onJson("GET", "/api/v1/inventory/categories", 200,
                  QJsonObject{{"items", categories}, {"total", categories.size()}});
  installScriptedSession(c).publish(scripted_session::owner());
  auto& inventory = c.read(inventoryProvider);
  // Waits up to 5 s for both categories to reach the inventory state, so the grid can show their
  // names.
  waitUntil([&inventory] { return inventory.state().categories.size() == 2; }, std::chrono::seconds(5));
  return c;
}

// Six rows with varied cells: an empty row, blanks, the text abc beside numbers, a category
// Pharmacy outside the two scripted, a date as 30/06/2027 beside one as 2027-06-30, 10.5 and an
// upper-case BOX.
QList<BulkGridRow> typedRows() {
  return {BulkGridRow::fromCells("Food & Groceries", "2500", "", "Mchele 5kg", "10", "3200", "40", "kg"),
          BulkGridRow::fromCells("", "", "", "Sabuni ya Kipande", "", "", "", ""),
          BulkGridRow::fromCells("Drinks", "700", "2027-06-30", "Coca-Cola 500ml", "5", "abc", "", "pcs"),
          BulkGridRow{},
          BulkGridRow::fromCells("", "1200", "", "", "", "1500", "", "box"),
          BulkGridRow::fromCells("Pharmacy", "3000", "30/06/2027", "Paracetamol 500mg", "10.5", "5000", "20", "BOX")};
}

}  // namespace

ZORVEK_PREVIEW("bulk-import-grid-errors") {
  auto* page = new BulkImportScreen(bulkWorld(preview));
  page->showRows(typedRows());
  return page;
}

ZORVEK_PREVIEW("bulk-import-csv-guide") {
  auto* page = new BulkImportScreen(bulkWorld(preview));
  page->setMode(BulkImportScreen::Mode::csv);
  page->setGuideOpen(true);
  return page;
}

ZORVEK_PREVIEW("bulk-import-result-complete") {
  auto* page = new BulkImportScreen(bulkWorld(preview));
  // Three created and none failed, with no errors or refusals.
  page->showResult({.created = 3, .failed = 0, .errors = {}, .refused = {}});
  return page;
}

ZORVEK_PREVIEW("bulk-import-result-errors") {
  auto* page = new BulkImportScreen(bulkWorld(preview));
  // The second and third typed rows, each call to typedRows building a fresh list, under a result
  // of one created and two failed.
  page->showRows({typedRows()[1], typedRows()[2]});
  page->showResult({.created = 1,
                    .failed = 2,
                    .errors = {"Row 2 (Sukari 1kg): A product with this name already exists",
                               "Row 3: Cost price must be greater than 0"},
                    .refused = {}});
  return page;
}
