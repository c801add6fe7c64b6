/*
 * Drives the catalog tab end to end as the demo stock clerk: it signs in against the demo routes,
 * waits for the inventory notifier to load, and then places the tab in a plain window. It checks
 * that the three add and import controls are hidden. It then opens the stock adjustment sheet by
 * clicking the water product's card and saves a quantity. Finally it polls four things in turn:
 * the inventory state for the raised local count, the sheet closing, the demo server's JSON for
 * the recorded movement, and the sync engine going idle.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "catalog/inventory_world.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_grid_model.h"
#include "screens/catalog/product_list_view.h"
#include "screens/inventory/stock_adjustment_sheet.h"
#include "sync/sync_engine.h"
#include "support/test_registry.h"
#include "widgets/motion/motion.h"

class DemoStockClerkTest : public QObject {
  Q_OBJECT

 private slots:
  // The demo business's stock clerk reads the catalog without any way to add to it, and
  // receives stock from a card: the local stock rises and the movement waits for the server.
  void stockClerkReceivesStockFromACard() {
    InventoryWorld w(AppWorld::Options{.demoRoutes = true});
    ScopedInstantMotion instant;
    QVERIFY(
        awaitTask(w.container->read(authProvider).login(DemoStore::stockClerkEmail, DemoStore::stockClerkPassword)));
    InventoryNotifier& inventory = w.container->read(inventoryProvider);
    // At least one product must have loaded before the tab is built; otherwise the search for
    // prod-water below finds no row.
    QTRY_VERIFY(!inventory.state().isLoading && inventory.state().productCount > 0);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new CatalogTab(*w.container));
    window.resize(800, 900);
    window.show();
    // One pass of the event loop lets the shown window lay out before the visibility checks run.
    QCoreApplication::processEvents();
    // The check is relative to the window, so a control counts as shown only if neither it nor any
    // ancestor up to the window is hidden; QVERIFY2 reports which name failed.
    for (const char* name : {"catalogFab", "catalogAddProductIcon", "catalogBulkImportIcon"})
      QVERIFY2(!window.findChild<QWidget*>(name)->isVisibleTo(&window), name);

    auto* list = window.findChild<ProductListView*>("catalogProductList");
    ProductGridModel* model = list->gridModel();
    int row = -1;
    // Only column 0 of each row is scanned, and the last match wins; row stays -1 when no card
    // holds prod-water.
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->productAt(r, 0)->id == "prod-water") row = r;
    QVERIFY(row >= 0);
    // The optional quantity is dereferenced, so the demo water product must carry a stock
    // quantity.
    const double before = *model->productAt(row, 0)->stockQuantity;
    // Scrolling first puts the card inside the viewport, so a click at the centre of its rect
    // lands on it.
    list->scrollTo(model->index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect({row, 0}).center());
    StockAdjustmentSheet* sheet = nullptr;
    // The sheet only exists after the click, so the lookup is retried until it succeeds and the
    // pointer is kept.
    QTRY_VERIFY((sheet = window.findChild<StockAdjustmentSheet*>("stockAdjustmentSheet")));
    sheet->findChild<QLineEdit*>("stockQuantityField")->setText("10");
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("stockSave"), Qt::LeftButton);

    // The state is re-read on each call, so QTRY_COMPARE sees later updates; -1 stands for a
    // missing product or quantity.
    const auto stock = [&inventory] {
      for (const Product& p : inventory.state().products)
        if (p.id == "prod-water") return p.stockQuantity.value_or(-1);
      return -1.0;
    };
    // If before is 40, saving 10 must make it 50.
    QTRY_COMPARE(stock(), before + 10);
    QTRY_VERIFY(!window.findChild<StockAdjustmentSheet*>("stockAdjustmentSheet"));
    // Sent by the sync engine: the demo server records the clerk's movement.
    const auto received = [&w] {
      // Scans the demo server's stock_movements for a prod-water row by user-stock and returns its
      // quantity, or 0 while none has arrived.
      return w.demo.with([](QJsonObject& d) {
        for (const QJsonValue& m : d.value("stock_movements").toArray())
          if (m["product_id"] == "prod-water" && m["user_id"] == "user-stock") return m["quantity"].toDouble();
        return 0.0;
      });
    };
    QTRY_COMPARE(received(), 10.0);
    // The test ends only once the engine has stopped flushing, so no send is in flight when the
    // world and window are destroyed.
    QTRY_VERIFY(!w.container->read(syncEngineProvider).isFlushing());
  }
};

ZORVEK_TEST(DemoStockClerkTest);
#include "test_demo_stock_clerk.moc"
