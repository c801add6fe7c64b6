/*
 * Qt Test cases that drive the product detail screen through a ProductScreensWorld fixture, which
 * stubs server responses with onJson and seeds the local product store. Each test builds a world,
 * pushes the product route, polls with waitUntil until the page has loaded, then inspects info
 * rows, the status badge and buttons by object name. The cases cover a product never sent to the
 * server, one fetched from the server in English and Swahili, a failed fetch that is retried,
 * category and inactive display, missing permissions, archiving after an earlier save, and saving
 * from the edit form opened over the page.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include "catalog_screens/product_screens_world.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/status_badge.h"

namespace {

// The value shown in the info row `name`, or nothing when the row is left out.
std::optional<QString> row(QWidget* page, const QString& name) {
  // Rows are found by the object name "infoRow_" plus the key. An absent row gives nullopt, which
  // lets tests tell a left-out row from an empty one.
  auto* found = page->findChild<QWidget*>("infoRow_" + name);
  if (!found) return std::nullopt;
  // The loop returns on its first pass, so the first "infoValue" label wins. A row with no such
  // label falls through to an empty string, not nullopt.
  for (QLabel* label : found->findChildren<QLabel*>("infoValue")) return label->text();
  return QString();
}

// Both checks must hold: the provider must have a value for this page's id, and the name row must
// already be built. Rows are read only after the widgets exist, not just after the data arrives.
bool loaded(ProductScreensWorld& w, ProductDetailScreen* page) {
  return w.container->read(productDetailProvider, page->productId())->state().hasValue() &&
         page->findChild<QWidget*>("infoRow_name");
}

// Response body for the stubbed GET requests in fromTheServer and failedThenRetried.
QJsonObject serverProduct(const QString& id) {
  // No stock figure, no cost price, and a category the device does not know.
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"sku", "MAF-5"},
                     {"name", "Mafuta 5L"},
                     {"unit", "L"},
                     {"category_id", "cat-elsewhere"},
                     {"selling_price", 28000},
                     {"reorder_level", 2},
                     {"is_active", true}};
}

}  // namespace

class ProductDetailTest : public QObject {
  Q_OBJECT

 private slots:
  // The product exists only locally, with stock 12, so every value shown comes from the local row.
  void unsentLocalProduct() {
    ProductScreensWorld w;
    const Product made = w.unsentProduct("Sabuni", 12);
    auto* page = w.push<ProductDetailScreen>(Routes::product(made.id));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    // Stock is shown with one decimal place, so 12 becomes "12.0 pcs". No category was set, so
    // that row is left out entirely.
    QCOMPARE(row(page, "stockLabel"), std::optional<QString>("12.0 pcs"));
    QCOMPARE(row(page, "stock"), std::optional<QString>("12.0 pcs"));
    QCOMPARE(row(page, "cost"), std::optional<QString>("TZS 800"));
    QCOMPARE(row(page, "selling"), std::optional<QString>("TZS 1,200"));
    QCOMPARE(row(page, "reorder"), std::optional<QString>("5 pcs"));
    QCOMPARE(row(page, "expiry"), std::optional<QString>("None"));
    QVERIFY(!row(page, "category"));
    QCOMPARE(page->findChild<StatusBadge*>("productStatusBadge")->status(), QStringLiteral("active"));
    // No GET for the id proves the page did not ask the server about a product that was never
    // sent.
    QCOMPARE(w.server.countOf("GET", "/api/v1/inventory/products/" + made.id), 0);
  }

  // Each row pairs a language flag with the placeholder expected for missing values in that
  // language.
  void fromTheServer_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("none");
    QTest::newRow("en") << false << "N/A";
    QTest::newRow("sw") << true << "Haipo";
  }
  void fromTheServer() {
    QFETCH(bool, swahili);
    QFETCH(QString, none);
    // The third argument switches the UI to Swahili. The empty list leaves the owner's permissions
    // at the fixture's default.
    ProductScreensWorld w(QStringLiteral("owner"), {}, swahili);
    w.server.onJson("GET", "/api/v1/inventory/products/p-remote", 200, serverProduct("p-remote"));
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-remote"));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    // The missing stock figure fills both stock rows with the placeholder. The missing cost price
    // and the unknown category instead drop their rows, as the next two checks show.
    QCOMPARE(row(page, "stockLabel"), std::optional<QString>(none));
    QCOMPARE(row(page, "stock"), std::optional<QString>(none));
    QVERIFY(!row(page, "cost"));
    QVERIFY(!row(page, "category"));
    QCOMPARE(row(page, "selling"), std::optional<QString>("TZS 28,000"));
  }

  void failedThenRetried() {
    ProductScreensWorld w;
    w.server.onJson("GET", "/api/v1/inventory/products/p-x", 404, QJsonObject{{"detail", "Product not found"}});
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-x"));
    QVERIFY(page);
    // The 404 stub makes the load fail, so the failure panel shows with a non-empty error message.
    QVERIFY(waitUntil([&] { return page->findChild<QWidget*>("productDetailFailed")->isVisible(); }));
    QVERIFY(!page->findChild<QLabel*>("productDetailError")->text().isEmpty());
    // The later stub is what the retry receives, as the successful load and the "Mafuta 5L" name
    // that follow show.
    w.server.onJson("GET", "/api/v1/inventory/products/p-x", 200, serverProduct("p-x"));
    QTest::mouseClick(page->findChild<QAbstractButton*>("productDetailRetry"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    QCOMPARE(row(page, "name"), std::optional<QString>("Mafuta 5L"));
  }

  // Known category shown by name; an inactive product has its badge and no archive button.
  void categoryAndInactive() {
    ProductScreensWorld w;
    // The test waits for both categories to load first, so that 'cat-drinks' can resolve to its
    // name "Drinks".
    QVERIFY(waitUntil([&] { return w.inventory().state().categories.size() == 2; }));
    // The final false makes the product inactive, as the badge checks below confirm.
    w.localProduct("p-old", 0, 4, 900, std::nullopt, false);
    // The category id is written straight into the local table row.
    w.exec("UPDATE local_products SET category_id = 'cat-drinks' WHERE id = 'p-old'");
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-old"));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    QCOMPARE(row(page, "category"), std::optional<QString>("Drinks"));
    QCOMPARE(page->findChild<StatusBadge*>("productStatusBadge")->status(), QStringLiteral("inactive"));
    QCOMPARE(page->findChild<StatusBadge*>("productStatusBadge")->label(), QStringLiteral("Inactive"));
    QVERIFY(!page->findChild<QWidget*>("productDetailArchive"));
    QVERIFY(page->findChild<QWidget*>("productDetailEdit"));
  }

  void withoutTheKey() {
    // A staff user with only view and record permissions gets neither the edit button nor the
    // archive button.
    ProductScreensWorld w(QStringLiteral("staff"), {"inventory:view", "inventory:record"});
    w.localProduct("p-1", 10, 4, 900);
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-1"));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    QVERIFY(!page->findChild<QWidget*>("productDetailEdit"));
    QVERIFY(!page->findChild<QWidget*>("productDetailArchive"));
  }

  // A save made before the page opened does not close it; the page's own archive does.
  void archiveAfterAnEarlierSave() {
    ProductScreensWorld w;
    w.unsentProduct("Sabuni", 3);
    // This save completes before the page is pushed. The page must stay open through the cancel
    // below and leave only after its own archive.
    const Product earlier = session_test::await(w.productForm().createProduct(OrderedJsonObject{{"name", "Chumvi"},
                                                                        {"unit", "pcs"},
                                                                        {"selling_price", 500.0},
                                                                        {"cost_price", 300.0},
                                                                        {"reorder_level", 0},
                                                                        {"is_active", true},
                                                                        {"expiry_date", QJsonValue()}}));
    QVERIFY(!earlier.id.isEmpty());
    w.localProduct("p-1", 10, 4, 900);
    // The PUT answer marks the product inactive and raises the price to 1800. It carries no stock
    // figure.
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 200,
                    QJsonObject{{"id", "p-1"},
                                {"tenant_id", "t-1"},
                                {"sku", "S"},
                                {"name", "Product p-1"},
                                {"unit", "pcs"},
                                {"selling_price", 1800},
                                {"is_active", false}});
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-1"));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));

    // Cancelling sends nothing.
    QVERIFY(waitUntil([&] { return w.find<QAbstractButton>("productDetailArchive"); }));
    QTest::mouseClick(w.find<QAbstractButton>("productDetailArchive"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QAbstractButton>("confirmationCancel"); }));
    QCOMPARE(w.text("confirmationMessage"),
             QStringLiteral(
                 "Are you sure you want to archive \"Product p-1\"? It will no longer appear in active listings."));
    QTest::mouseClick(w.find<QAbstractButton>("confirmationCancel"), Qt::LeftButton);
    // Overlay depth 0 means the confirmation has closed. The PUT count of 0 shows that cancelling
    // sent nothing.
    QVERIFY(waitUntil([&] { return w.overlays()->depth() == 0; }));
    QCOMPARE(w.server.countOf("PUT", "/api/v1/inventory/products/p-1"), 0);

    QTest::mouseClick(w.find<QAbstractButton>("productDetailArchive"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.find<QAbstractButton>("confirmationConfirm"); }));
    QTest::mouseClick(w.find<QAbstractButton>("confirmationConfirm"), Qt::LeftButton);
    // Confirming sends exactly one PUT and navigates to /home.
    QVERIFY(waitUntil([&] { return w.router().location() == "/home"; }));
    QCOMPARE(w.server.countOf("PUT", "/api/v1/inventory/products/p-1"), 1);
    // The server's answer is stored over the local row, which keeps the device's stock.
    QCOMPARE(w.localRow("p-1")->isActive, false);
    QCOMPARE(w.localRow("p-1")->sellingPrice, 1800.0);
    // Stock stays at the locally seeded 10 even though the server answer has no stock figure.
    QCOMPARE(w.localRow("p-1")->stockQuantity, 10.0);
  }

  // A save in the edit form over the page closes both; a failed one shows one toast.
  void editFormOverThePage() {
    ProductScreensWorld w;
    w.localProduct("p-1", 10, 4, 900);
    // The first PUT fails with 500, so the first submit should raise exactly one error toast.
    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 500, QJsonObject{{"detail", "boom"}});
    // /elsewhere sits below the detail page, so after a successful save the router should return
    // there.
    w.push(QStringLiteral("/elsewhere"));
    auto* page = w.push<ProductDetailScreen>(Routes::product("p-1"));
    QVERIFY(page);
    QVERIFY(waitUntil([&] { return loaded(w, page); }));
    QVERIFY(waitUntil([&] { return w.find<QAbstractButton>("productDetailEdit"); }));
    QTest::mouseClick(w.find<QAbstractButton>("productDetailEdit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == Routes::editProduct("p-1"); }));
    auto* form = qobject_cast<ProductFormScreen*>(w.router().navigator()->top()->page.data());
    QVERIFY(form && form->isEditing());
    // Pending events are processed so the form can fill its fields before the name is read.
    QCoreApplication::processEvents();
    QCOMPARE(form->findChild<QLineEdit*>("productNameField")->text(), QStringLiteral("Product p-1"));

    // Clearing the toasts first means the count reflects only this submission.
    w.toasts.clear();
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.toasts.count() == 1; }));
    QVERIFY(waitUntil([&] { return !w.productForm().state().isLoading; }));
    QCoreApplication::processEvents();
    // Waiting until loading ends and processing events once more checks that no second toast
    // follows the first.
    QCOMPARE(w.toasts.count(), 1);

    w.server.onJson("PUT", "/api/v1/inventory/products/p-1", 200,
                    QJsonObject{{"id", "p-1"},
                                {"tenant_id", "t-1"},
                                {"sku", "S"},
                                {"name", "Product p-1"},
                                {"unit", "pcs"},
                                {"selling_price", 1800}});
    QTest::mouseClick(form->findChild<QAbstractButton*>("productFormSubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.router().location() == "/elsewhere"; }));
    // Depth 2 back at /elsewhere shows that the form and the detail page were both removed.
    QCOMPARE(w.depth(), 2);
  }
};

ZORVEK_TEST(ProductDetailTest);
#include "test_product_detail.moc"
