#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "database/daos/unchecked_writes.h"
#include "inventory_world.h"
#include "platform/failure_of.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/sales_dao.h"
#include "providers/inventory_provider.h"
#include "sync/sync_engine.h"
#include "support/scripted_session.h"
#include "support/test_registry.h"
#include "utils/api_error.h"
#include "utils/quantity.h"

namespace {

QJsonObject productJson(const QString& id, const QString& name, double stock = 5, double price = 1000) {
  return QJsonObject{{"id", id},           {"tenant_id", "t1"},       {"sku", "SKU-" + id},
                     {"name", name},       {"unit", "pcs"},           {"selling_price", price},
                     {"reorder_level", 3}, {"stock_quantity", stock}, {"is_active", true}};
}

QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

QStringList namesOf(const QList<Product>& products) {
  QStringList names;
  for (const Product& p : products) names << p.name;
  return names;
}

// The catalog state of a signed-in owner whose server answers the seed's two reads as given.
struct CatalogWorld : InventoryWorld {
  ScriptedAuthNotifier* session = nullptr;

  explicit CatalogWorld(const QJsonArray& serverProducts = {}, const QJsonArray& serverCategories = {}) {
    storeSession();
    serve(serverProducts, serverCategories);
    session = &installScriptedSession(*container);
    session->publish(scripted_session::owner());
  }
  void serve(const QJsonArray& products, const QJsonArray& categories = {}) {
    server.onJson("GET", "/api/v1/inventory/products", 200, items(products));
    server.onJson("GET", "/api/v1/inventory/categories", 200, items(categories));
  }
  InventoryNotifier& inventory() { return container->read(inventoryProvider); }
  const InventoryState& state() { return inventory().state(); }
  size_t seeds() { return server.requestsTo("GET", "/api/v1/inventory/products").size(); }
};

}  // namespace

class InventoryStateTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty device: the first empty list starts one seed and the state stays loading until the
  // seeded rows arrive; the table emptied later starts none.
  void firstEmptyListSeedsOnce() {
    CatalogWorld w({productJson("p2", "Sukari"), productJson("p1", "Mchele", 2)},
                   {QJsonObject{{"id", "c1"}, {"name", "Vyakula"}, {"tenant_id", "t1"}}});
    QVERIFY(w.state().isLoading);
    QTRY_COMPARE(w.state().productCount, 2);
    QTRY_VERIFY(!w.state().isLoading);
    QTRY_COMPARE(w.state().products.size(), 2);
    QCOMPARE(w.state().products.first().name, QString("Mchele"));
    QCOMPARE(w.state().lowStockCount, 1);
    QTRY_COMPARE(w.state().categoryCount, 1);
    QCOMPARE(w.seeds(), size_t(1));

    w.job([](DbJobContext& c) {
      c.db.exec("DELETE FROM local_products");
      c.markChanged("local_products");
    });
    QTRY_COMPARE(w.state().productCount, 0);
    QVERIFY(!w.state().isLoading);
    QTest::qWait(20);
    QCOMPARE(w.seeds(), size_t(1));
  }

  // The server has no products (or cannot be reached): the seed writes nothing and loading ends
  // when it does, without a text.
  void seedThatBringsNothingEndsTheLoading_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("no products") << 200;
    QTest::newRow("server error") << 500;
  }
  void seedThatBringsNothingEndsTheLoading() {
    QFETCH(int, status);
    CatalogWorld w;
    if (status != 200)
      w.server.onJson("GET", "/api/v1/inventory/products", status, QJsonObject{{"detail", "Down for maintenance"}});
    (void)w.inventory();
    QTRY_VERIFY(!w.state().isLoading);
    QVERIFY(!w.state().errorMessage);
    QCOMPARE(w.state().productCount, 0);
  }

  // A refresh seeds again: with nothing new it ends the loading; a failure shows its text once
  // and leaves the rows.
  void refreshEndsLoadingOrShowsItsFailure() {
    CatalogWorld w({productJson("p1", "Mchele")});
    QTRY_COMPARE(w.state().productCount, 1);

    awaitTask(w.inventory().refresh());
    QVERIFY(!w.state().isLoading);
    QVERIFY(!w.state().errorMessage);

    w.server.onJson("GET", "/api/v1/inventory/categories", 500, QJsonObject{{"detail", "Database unavailable"}});
    awaitTask(w.inventory().refresh());
    QVERIFY(!w.state().isLoading);
    QCOMPARE(w.state().errorMessage, std::optional<QString>("Database unavailable"));
    QCOMPARE(w.state().productCount, 1);
    w.inventory().clearError();
    QVERIFY(!w.state().errorMessage);
  }

  // Filters narrow the list (category, stock, search together) and the counters keep counting
  // every product; the rows stay those of the old filters until the new ones' first page is read,
  // and say which filters they were read for.
  void filtersNarrowTheListAndCountersCountAll() {
    QJsonObject lowTablet = productJson("p1", "Tablet", 2);
    lowTablet["category_id"] = "c1";
    QJsonObject lowSoap = productJson("p2", "Sabuni", 1);
    lowSoap["category_id"] = "c2";
    QJsonObject fullTablet = productJson("p3", "Tablet kubwa", 50);
    fullTablet["category_id"] = "c1";
    QJsonObject xab = productJson("p4", "Chumvi", 40);
    xab["sku"] = "XAB-1";
    CatalogWorld w({lowTablet, lowSoap, fullTablet, xab});
    QTRY_COMPARE(w.state().productCount, 4);

    QTRY_COMPARE(w.state().products.size(), 4);

    w.inventory().filterByCategory(QString("c1"));
    w.inventory().showLowStock();
    QCOMPARE(w.state().products.size(), 4);  // not read yet
    QVERIFY(w.state().productsQuery != w.state().query());
    QTRY_COMPARE(namesOf(w.state().products), QStringList{"Tablet"});
    QVERIFY(w.state().productsQuery == w.state().query());
    QCOMPARE(w.state().lowStockCount, 2);
    QCOMPARE(toString(w.state().stockFilter), QString("ProductStockFilter.lowStock"));

    w.inventory().filterByCategory(std::nullopt);
    w.inventory().setStockFilter(ProductStockFilter::all);
    w.inventory().setSearchQuery("ab");
    QTRY_COMPARE(namesOf(w.state().products), QStringList({"Chumvi", "Sabuni", "Tablet", "Tablet kubwa"}));
    w.inventory().setSearchQuery("xab");  // the SKU, in another case
    QTRY_COMPARE(namesOf(w.state().products), QStringList{"Chumvi"});

    w.inventory().clearSearch();
    QTRY_COMPARE(w.state().products.size(), 4);
    QCOMPARE(w.state().productCount, 4);
  }

  // Left open overnight, the expiry counts are worked out again at midnight, without a write: a
  // product that expires in 31 days from today is "expiring soon" tomorrow, one that expires
  // today is expired tomorrow.
  void expiryCountsTurnWithTheDay() {
    QJsonObject later = productJson("p1", "Maziwa", 5);
    later["expiry_date"] = "2027-01-14";  // 31 days after 14 December
    QJsonObject today = productJson("p2", "Mkate", 5);
    today["expiry_date"] = "2026-12-14";
    CatalogWorld w({later, today});
    w.clock->set(QDateTime(QDate(2026, 12, 14), QTime(23, 50)));
    QTRY_COMPARE(w.state().productCount, 2);
    QCOMPARE(w.state().expiringCount, 1);
    QTRY_COMPARE(w.state().products.size(), 2);
    const auto expired = [&](const QString& name) {
      for (const Product& p : w.state().products)
        if (p.name == name) return p.isExpired(w.state().today);
      return false;
    };
    QVERIFY(!expired("Mkate"));
    const size_t seeds = w.seeds();
    w.clock->set(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 1)));
    QTRY_COMPARE(w.state().expiringCount, 2);
    QTRY_VERIFY(expired("Mkate"));
    QCOMPARE(w.seeds(), seeds);
  }

  // Beyond a page the rows come a page at a time, in name order, none twice; a stock write to a
  // row of a later page shows in place, and a new product takes its place among the rows read.
  void pagesFollowTheScrollAndWritesUpdateTheirRows() {
    CatalogWorld w;
    const int page = InventoryNotifier::kPageSize;
    const int n = page * 2 + 30;
    QStringList expected;
    for (int i = 0; i < n; ++i) {
      const QString name = QStringLiteral("Bidhaa %1").arg(i, 3, 10, QLatin1Char('0'));
      w.insertProduct(QStringLiteral("p%1").arg(i), name, 5);
      expected << name;
    }
    QTRY_COMPARE(w.state().products.size(), page);
    QVERIFY(w.state().hasMore);
    // The count is read apart from the rows and may come after them.
    QTRY_COMPARE(w.state().productCount, n);
    w.inventory().loadMore();
    w.inventory().loadMore();  // one page at a time
    QTRY_COMPARE(w.state().products.size(), page * 2);
    QVERIFY(w.state().hasMore);
    w.inventory().loadMore();
    QTRY_COMPARE(w.state().products.size(), n);
    QVERIFY(!w.state().hasMore);
    QCOMPARE(namesOf(w.state().products), expected);
    QCOMPARE(w.seeds(), size_t(0));

    OrderedJsonObject movement;
    movement.insert("product_id", "p150");
    movement.insert("movement_type", "in");
    movement.insert("quantity", 7);
    awaitTask(w.inventory().addStockMovement(movement));
    QTRY_COMPARE(w.state().products.at(150).stockQuantity, std::optional<double>(12));
    QCOMPARE(w.state().products.size(), n);

    w.insertProduct("p-new", "Bidhaa 100a", 1);
    QTRY_COMPARE(w.state().products.at(101).name, QString("Bidhaa 100a"));
    QCOMPARE(w.state().products.at(151).stockQuantity, std::optional<double>(12));
    QTRY_COMPARE(w.state().productCount, n + 1);
  }

  // Searches fold case in every script, not only ASCII, for products (name and SKU), for
  // customers (name and e-mail), for expenses (description) and for orders (customer's name).
  void searchFoldsCaseBeyondAscii_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("capital accent") << "ÉLIMU" << QStringList{"ÉLIMU KWA WOTE", "élimu ya msingi"};
    QTest::newRow("small accent") << "élimu kwa" << QStringList{"ÉLIMU KWA WOTE"};
    QTest::newRow("greek") << "ΩΜΈΓΑ" << QStringList{"Ωμέγα"};
    QTest::newRow("sharp s") << "STRAßE" << QStringList{"Straße"};
    QTest::newRow("ascii") << "CHAI" << QStringList{"Chai"};
    QTest::newRow("accent is not its base letter") << "elimu" << QStringList{};
    QTest::newRow("none") << "Ωμέγαξ" << QStringList{};
  }
  void searchFoldsCaseBeyondAscii() {
    QFETCH(QString, search);
    QFETCH(QStringList, found);
    const QStringList names{"élimu ya msingi", "ÉLIMU KWA WOTE", "Straße", "Ωμέγα", "Chai"};
    CatalogWorld w;
    for (int i = 0; i < names.size(); ++i) {
      w.insertProduct(QStringLiteral("p%1").arg(i), names[i], 5);
      const LocalCustomersCompanion customer{.id = QStringLiteral("c%1").arg(i),
                                             .tenantId = QStringLiteral("t1"),
                                             .name = names[i],
                                             .email = QStringLiteral("x%1@duka.co.tz").arg(i)};
      const LocalExpensesCompanion expense{.id = QStringLiteral("e%1").arg(i),
                                           .tenantId = QStringLiteral("t1"),
                                           .description = names[i],
                                           .amount = 1000};
      const LocalSaleOrdersCompanion order{.id = QStringLiteral("o%1").arg(i),
                                           .tenantId = QStringLiteral("t1"),
                                           .customerName = names[i],
                                           .status = QStringLiteral("completed"),
                                           .totalAmount = 1000};
      w.job([customer, expense, order](DbJobContext& c) {
        query::insert(c, customer);
        query::insert(c, expense);
        query::insert(c, order);
      });
    }
    QTRY_COMPARE(w.state().products.size(), names.size());
    w.inventory().setSearchQuery(search);
    QTRY_VERIFY(w.state().productsQuery == w.state().query());
    QCOMPARE(namesOf(w.state().products), found);

    SalesDao& sales = w.container->read(salesDaoProvider);
    QStringList customers;
    for (const LocalCustomer& c : awaitTask(sales.getCustomerPage(search, std::nullopt, 10))) customers << c.name;
    QCOMPARE(customers, found);

    const AccountingDao::ExpenseListQuery expenseSearch{.filter = {}, .search = search, .now = QDateTime::currentDateTime()};
    QStringList expenses;
    for (const LocalExpense& e : w.job([expenseSearch](DbJobContext& c) {
           return AccountingDao::expenseListPageIn(c, expenseSearch, std::nullopt, 10);
         }))
      expenses << e.description;
    expenses.sort();
    QStringList expected = found;
    expected.sort();
    QCOMPARE(expenses, expected);

    QStringList orders;
    for (const LocalSaleOrder& o : awaitTask(sales.getOrderPage({.search = search}, std::nullopt, 10)))
      orders << o.customerName.value_or(QString());
    orders.sort();
    QCOMPARE(orders, expected);
  }

  // A product's SKU is searched in any case; the e-mail of a customer too.
  void skuAndEmailFoldCase() {
    CatalogWorld w;
    w.insertProduct("p1", "Chai", 5);  // SKU "SKU-p1"
    const LocalCustomersCompanion customer{
        .id = QStringLiteral("c1"), .tenantId = QStringLiteral("t1"), .name = "Asha", .email = QStringLiteral("Ásha@Duka.co.tz")};
    w.job([customer](DbJobContext& c) { query::insert(c, customer); });
    QTRY_COMPARE(w.state().products.size(), 1);
    w.inventory().setSearchQuery("sku-P1");
    QTRY_VERIFY(w.state().productsQuery == w.state().query());
    QCOMPARE(namesOf(w.state().products), QStringList{"Chai"});
    SalesDao& sales = w.container->read(salesDaoProvider);
    QCOMPARE(awaitTask(sales.getCustomerPage(QString("áSHA@duka"), std::nullopt, 10)).size(), size_t(1));
  }

  // A search shown while a product changes follows the change at once: a name from the product
  // form's edit and a SKU from the pull are found, the old ones no more; a row re-keyed to the
  // server's id stays found, and a device row that gives way to the server's copy is found once.
  void changedProductsAreFoundByWhatTheyAreNow() {
    CatalogWorld w;
    w.insertProduct("p1", "Sukari Azam", 5);
    w.insertProduct("p2", "Mchele Kyela", 5);
    QTRY_COMPARE(w.state().products.size(), 2);
    auto search = [&](const QString& text) {
      w.inventory().setSearchQuery(text);
      QTRY_VERIFY(w.state().productsQuery == w.state().query());
    };
    auto ids = [&] {
      QStringList out;
      for (const Product& p : w.state().products) out << p.id;
      return out;
    };

    search("PISHORI");
    QVERIFY(w.state().products.isEmpty());
    Product edited = InventoryRepository::mapProduct(*w.product("p2"));
    edited.name = QStringLiteral("Mchele Pishori");
    awaitTask(w.repository().storeServerProduct(lastingSession(), edited));
    QTRY_COMPARE(namesOf(w.state().products), QStringList{"Mchele Pishori"});
    search("kyela");
    QVERIFY(w.state().products.isEmpty());

    search("bar-77");
    InventoryDao& dao = w.container->read(inventoryDaoProvider);
    LocalProductsCompanion pulled{.id = QStringLiteral("p1"),
                                  .tenantId = QStringLiteral("t1"),
                                  .sku = QStringLiteral("BAR-7788"),
                                  .name = QStringLiteral("Sukari Azam"),
                                  .unit = QStringLiteral("pcs"),
                                  .sellingPrice = 1000.0,
                                  .isActive = true,
                                  .stockQuantity = 5.0,
                                  .isDirty = false};
    awaitTask(dao.upsertProductsRespectingDirty(lastingSession(), {pulled}));
    QTRY_COMPARE(ids(), QStringList{"p1"});
    search("sku-p1");
    QVERIFY(w.state().products.isEmpty());

    search("pishori");
    awaitTask(dao.resolveProductLocalId("p2", "srv-2"));
    QTRY_COMPARE(ids(), QStringList{"srv-2"});

    search("sukari");
    pulled.id = QStringLiteral("srv-1");
    awaitTask(UncheckedWrites::upsertProducts(dao, {pulled}));
    QTRY_COMPARE(ids(), QStringList({"p1", "srv-1"}));
    awaitTask(dao.resolveProductLocalId("p1", "srv-1"));
    QTRY_COMPARE(ids(), QStringList{"srv-1"});
  }

  // The customer search the book and the sale's picker share: names and e-mail addresses in any
  // case, phone digits as typed; a page holds the first ones by name.
  void customerSearchRule() {
    CatalogWorld w;
    auto add = [&](const QString& id, const QString& name, const QString& phone, const QString& email) {
      const LocalCustomersCompanion customer{.id = id,
                                             .tenantId = QStringLiteral("t1"),
                                             .name = name,
                                             .phone = phone,
                                             .email = email.isEmpty() ? std::optional<QString>() : email};
      w.job([customer](DbJobContext& c) { query::insert(c, customer); });
    };
    add("1", "Amina Juma", "+255712000111", "amina@duka.co.tz");
    add("2", "Baraka Mushi", "+255754999888", {});
    add("3", "neema kweka", "0700 123 456", "NEEMA@mail.tz");
    SalesDao& sales = w.container->read(salesDaoProvider);
    auto ids = [&](const QString& q, int n = 10) {
      QStringList out;
      for (const LocalCustomer& c : awaitTask(sales.getCustomerPage(q, std::nullopt, n))) out << c.id;
      return out.join(',');
    };
    QCOMPARE(ids("999"), QString("2"));
    QCOMPARE(ids("NEEMA"), QString("3"));
    QCOMPARE(ids("DUKA.CO"), QString("1"));
    QCOMPARE(ids("mushi"), QString("2"));
    QCOMPARE(ids("0700 123"), QString("3"));
    QCOMPARE(ids("0700123"), QString());
    QCOMPARE(ids(""), QString("1,2,3"));
    QCOMPARE(ids("zzz"), QString());
    for (int i = 0; i < 20; ++i) add(QString::number(100 + i), "Mteja", "0", {});
    QCOMPARE(ids("mteja").count(',') + 1, 10);
  }

  // A category made on the server counts as soon as its create ends, is stored from the answer,
  // and the table's list then puts it in name order, once.
  void newCategoryCountsAtOnceAndIsStored() {
    CatalogWorld w({productJson("p1", "Mchele")},
                   {QJsonObject{{"id", "c2"}, {"name", "Vinywaji"}, {"tenant_id", "t1"}}});
    w.server.onJson("POST", "/api/v1/inventory/categories", 201,
                    QJsonObject{{"id", "c1"}, {"name", "Nafaka"}, {"tenant_id", "t1"}});
    QTRY_COMPARE(w.state().categoryCount, 1);
    const Category made = awaitTask(w.inventory().createCategory("Nafaka"));
    QCOMPARE(made.id, QString("c1"));
    QCOMPARE(w.state().categoryCount, 2);
    QCOMPARE(w.categories().size(), size_t(2));
    QTRY_COMPARE(w.state().categories.first().name, QString("Nafaka"));
    QCOMPARE(w.state().categoryCount, 2);
    QCOMPARE(w.server.countOf("GET", "/api/v1/sync/pull"), 0);
  }

  // Sign-out and another business: the state starts over (no filter of the old tenant, its seed
  // flag cleared), and the wiped table is seeded for the new account.
  void anotherAccountStartsFromTheInitialState() {
    CatalogWorld w({productJson("p1", "Mchele")});
    QTRY_COMPARE(w.state().productCount, 1);
    w.inventory().filterByCategory(QString("c-old"));
    w.inventory().setSearchQuery("mch");

    w.session->publish(AuthState{});
    awaitTask(w.db().wipeAllLocalData());
    QVERIFY(w.state().isLoading);
    QVERIFY(!w.state().selectedCategoryId);
    QCOMPARE(w.state().searchQuery, QString());
    QCOMPARE(w.state().productCount, 0);

    w.serve({productJson("q1", "Unga"), productJson("q2", "Mafuta")});
    AuthState other = scripted_session::owner();
    other.user->id = QStringLiteral("juma@duka.co.tz");
    other.tenant->id = QStringLiteral("t-2");
    w.session->publish(other);
    QTRY_COMPARE(w.state().productCount, 2);
    QCOMPARE(w.seeds(), size_t(2));
    QTRY_COMPARE(w.state().products.size(), 2);
  }
};
ZORVEK_TEST(InventoryStateTest);

class ProductFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Offline, a new product is written on the device, saved with its pending SKU, and a pass
  // starts that finds no connection; an archive of that product names an id the server does not
  // know and ends with a text.
  void offlineCreateSucceedsAndArchiveOfItFails() {
    InventoryWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    w.goOffline();
    ProductFormNotifier& form = w.container->read(productFormProvider);
    SyncEngine& engine = w.container->read(syncEngineProvider);
    QSignalSpy states(&form, &NotifierBase::changed);
    QSignalSpy saved(&form, &ProductFormNotifier::saved);
    const Product made = awaitTask(form.createProduct(OrderedJsonObject{{"name", " Chai "}, {"selling_price", 500.0}}));
    QCOMPARE(states.count(), 2);  // loading, then done
    QVERIFY(!form.state().isLoading);
    QVERIFY(made.sku.startsWith("PENDING-"));
    QCOMPARE(made.name, QString("Chai"));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.front().front().value<Product>().id, made.id);
    QVERIFY(waitUntil([&] {
      return !w.server.requestsTo("POST", "/api/v1/inventory/products").empty() && engine.hasRetryTimer() &&
             !engine.isFlushing();
    }));
    QCOMPARE(w.queue().size(), size_t(1));

    const QString localId = made.id;
    const std::exception_ptr failure = awaitTask(failureOf(form.archiveProduct(localId)));
    QVERIFY(failure);
    QVERIFY(!ApiError::message(failure).isEmpty());
    QVERIFY(!form.state().isLoading);
    QCOMPARE(saved.count(), 1);  // a failure is announced by its exception only
  }

  // An edit goes to the server and its answer is stored before the edit ends: the catalog shows
  // the new price with no pull. The device's stock stays (it counts sales not sent yet). An
  // archive takes the product off the list the same way.
  void editAndArchiveAreStoredFromTheAnswer() {
    InventoryWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    InventoryNotifier& inventory = w.container->read(inventoryProvider);
    QTRY_VERIFY(!inventory.state().isLoading && inventory.state().productCount > 0);
    const Product sugar = inventory.state().products.first();
    const int before = inventory.state().productCount;
    ProductFormNotifier& form = w.container->read(productFormProvider);
    // The sign-in's pass has pulled, so the stock set next is the device's own.
    SyncEngine& engine = w.container->read(syncEngineProvider);
    QVERIFY(waitUntil([&] { return !engine.isFlushing(); }));
    const double deviceStock = roundQuantity(sugar.stockQuantity.value_or(0) + 0.7);
    w.job([id = sugar.id, deviceStock](DbJobContext& c) {
      query::execute(c, "local_products", "UPDATE \"local_products\" SET \"stock_quantity\" = ? WHERE \"id\" = ?",
                     {deviceStock, id});
    });

    OrderedJsonObject edit = sugar.toJson();
    edit.insert("selling_price", sugar.sellingPrice + 250);
    const Product edited = awaitTask(form.updateProduct(sugar.id, edit));
    QCOMPARE(edited.sellingPrice, sugar.sellingPrice + 250);
    const std::optional<LocalProduct> stored = w.product(sugar.id);
    QVERIFY(stored);
    QCOMPARE(stored->sellingPrice, sugar.sellingPrice + 250);
    QCOMPARE(stored->stockQuantity, deviceStock);
    const auto priceShown = [&] {
      for (const Product& p : inventory.state().products)
        if (p.id == sugar.id) return p.sellingPrice;
      return -1.0;
    };
    QTRY_COMPARE(priceShown(), sugar.sellingPrice + 250);

    const Product archived = awaitTask(form.archiveProduct(sugar.id));
    QVERIFY(!archived.isActive);
    QTRY_COMPARE(inventory.state().productCount, before - 1);
  }

  // A save belongs to the account that started it: after a change of account it is neither
  // shown running nor announced.
  void anotherAccountDropsTheSave() {
    CatalogWorld w;
    ProductFormNotifier& form = w.container->read(productFormProvider);
    QSignalSpy saved(&form, &ProductFormNotifier::saved);
    auto saving = form.createProduct(OrderedJsonObject{{"name", "Chai"}, {"selling_price", 500.0}});
    QVERIFY(form.state().isLoading);
    w.session->publish(AuthState{});
    QVERIFY(!form.state().isLoading);
    awaitTask(std::move(saving));
    QVERIFY(!form.state().isLoading);
    QCOMPARE(saved.count(), 0);
  }
};
ZORVEK_TEST(ProductFormTest);

#include "test_inventory_state.moc"
