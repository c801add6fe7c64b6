/*
 * Checks what happens when a row created on the device under a local id receives its server id,
 * through the resolve calls of the sales, inventory, services and accounting DAOs and through
 * SyncDao's completeCreate. Each test builds its own DbFixture, seeds rows through the DAOs or
 * UncheckedWrites, runs the resolve step (sometimes twice) and reads the tables back with plain
 * SQL via column, scalar and text. Covered are child rows following their parent's new id, the
 * clearing of dirty or sync marks, finishing a half-done rekey, collisions with a server copy
 * already stored, and the rewriting of queued writes' endpoints and payloads.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/sync_dao.h"
#include "database/daos/unchecked_writes.h"
#include "database/query.h"
#include "db_fixture.h"
#include "support/test_registry.h"

namespace {

// local-1 is also a prefix of local-10 and of local-1x, which the queue test uses to show that
// only whole matches are rewritten.
const QString kLocal = QStringLiteral("local-1");
const QString kServer = QStringLiteral("srv-1");

// Customers start dirty, so a rekey can be seen to clear the mark.
LocalCustomersCompanion customer(const QString& id, const QString& name = QStringLiteral("Asha")) {
  return {.id = id, .tenantId = QStringLiteral("t1"), .name = name, .isDirty = true};
}

// Orders start with sync status 1; tests that need a synced order set 0 themselves.
LocalSaleOrdersCompanion order(const QString& id, const std::optional<QString>& customerId = std::nullopt) {
  return {.id = id, .tenantId = QStringLiteral("t1"), .customerId = customerId, .status = QStringLiteral("completed"),
          .totalAmount = 1000.0, .createdAt = QDateTime::currentDateTime(), .syncStatus = qint64(1)};
}

LocalSaleOrderItemsCompanion line(const QString& id, const QString& orderId) {
  return {.id = id, .saleOrderId = orderId, .productId = QStringLiteral("p1"), .quantity = 1.0, .unitPrice = 1000.0,
          .lineTotal = 1000.0};
}

// Every queued row shares the operation id op and the entity local id, so an operation id that
// changes after a rekey stands out.
SyncQueueCompanion queued(const QString& method, const QString& endpoint, const QString& payload) {
  const QDateTime now = QDateTime::currentDateTime();
  return {.operationId = QStringLiteral("op"), .entityType = QStringLiteral("x"), .entityLocalId = kLocal,
          .httpMethod = method, .endpoint = endpoint, .payloadJson = payload, .createdAt = now, .nextRetryAt = now};
}

// Joins column v of the inner query with '|' and splits the result back; with no rows, ifnull
// yields empty text and SkipEmptyParts an empty list. The inner query must name its column v, and
// a value containing '|' would be split.
QStringList column(DbFixture& f, const std::string& sql) {
  return f.text("SELECT ifnull(group_concat(v, '|'), '') FROM (" + sql + ")").split('|', Qt::SkipEmptyParts);
}

}  // namespace

class RekeyTest : public QObject {
  Q_OBJECT
 private slots:
  // o1 is synced (0) and o2 is not (1); after the rekey both follow the customer to srv-1 with
  // their sync status unchanged, while the customer becomes srv-1 with is_dirty 0.
  void customerMovesWithItsOrders() {
    DbFixture f;
    auto& sales = f.db->salesDao();
    DbFixture::await(sales.insertCustomer(customer(kLocal)));
    auto synced = order("o1", kLocal);
    synced.syncStatus = qint64(0);
    DbFixture::await(sales.insertOrder(synced));
    DbFixture::await(sales.insertOrder(order("o2", kLocal)));
    DbFixture::await(sales.resolveCustomerLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || is_dirty AS v FROM local_customers"), QStringList{"srv-1:0"});
    QCOMPARE(column(f, "SELECT customer_id || ':' || sync_status AS v FROM local_sale_orders ORDER BY id"),
             QStringList({"srv-1:0", "srv-1:1"}));
  }

  // Both lines follow the order to srv-1, and the order's sync status drops to 0.
  void orderMovesWithItsLinesAndSameIdOnlyClearsTheMark() {
    DbFixture f;
    auto& sales = f.db->salesDao();
    DbFixture::await(sales.insertOrder(order(kLocal)));
    DbFixture::await(sales.insertOrderItem(line("l1", kLocal)));
    DbFixture::await(sales.insertOrderItem(line("l2", kLocal)));
    DbFixture::await(sales.resolveOrderLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || sync_status AS v FROM local_sale_orders"), QStringList{"srv-1:0"});
    QCOMPARE(column(f, "SELECT id || ':' || sale_order_id AS v FROM local_sale_order_items ORDER BY id"),
             QStringList({"l1:srv-1", "l2:srv-1"}));

    DbFixture::await(sales.insertOrder(order("same")));
    // Resolving an id to itself keeps the id and only sets sync_status to 0.
    DbFixture::await(sales.resolveOrderLocalId("same", "same"));
    QCOMPARE(f.scalar("SELECT sync_status FROM local_sale_orders WHERE id = 'same'"), 0);
  }

  // Models a rekey that stopped after the order row moved: resolve must still move the line, then
  // find nothing left to do on the second call.
  void repeatCompletesAHalfDoneRekey() {
    DbFixture f;
    auto& sales = f.db->salesDao();
    // The order already carries the server id, its lines still the device id.
    auto moved = order(kServer);
    moved.syncStatus = qint64(0);
    DbFixture::await(sales.insertOrder(moved));
    DbFixture::await(sales.insertOrderItem(line("l1", kLocal)));
    DbFixture::await(sales.resolveOrderLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT sale_order_id AS v FROM local_sale_order_items"), QStringList{"srv-1"});
    DbFixture::await(sales.resolveOrderLocalId(kLocal, kServer));  // and once more: harmless
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_sale_order_items"), 1);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_sale_orders"), 1);
  }

  // The server's copy was pulled before the create's answer was handled.
  void orderCollisionKeepsTheServerCopy_data() {
    QTest::addColumn<bool>("serverHasLines");
    QTest::addColumn<QStringList>("lines");
    // If the server copy already has lines, only its line s1 survives and the device lines are
    // dropped; if it has none, l1 and l2 move onto it.
    QTest::newRow("server copy with lines") << true << QStringList{"s1"};
    QTest::newRow("server copy without lines") << false << QStringList({"l1", "l2"});
  }
  // The device order and a server copy with order number SO-7 exist side by side before the rekey.
  // Afterwards only srv-1 with SO-7 remains, no line points at local-1, and a second resolve
  // changes nothing.
  void orderCollisionKeepsTheServerCopy() {
    QFETCH(bool, serverHasLines);
    QFETCH(QStringList, lines);
    DbFixture f;
    auto& sales = f.db->salesDao();
    DbFixture::await(sales.insertOrder(order(kLocal)));
    DbFixture::await(sales.insertOrderItem(line("l1", kLocal)));
    DbFixture::await(sales.insertOrderItem(line("l2", kLocal)));
    auto copy = order(kServer);
    copy.syncStatus = qint64(0);
    copy.orderNumber = QStringLiteral("SO-7");
    DbFixture::await(UncheckedWrites::upsertOrders(sales, {copy}));
    if (serverHasLines) DbFixture::await(UncheckedWrites::upsertOrderItems(sales, {line("s1", kServer)}));

    DbFixture::await(sales.resolveOrderLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || ifnull(order_number, '-') AS v FROM local_sale_orders"),
             QStringList{"srv-1:SO-7"});
    QCOMPARE(column(f, "SELECT id AS v FROM local_sale_order_items WHERE sale_order_id = 'srv-1' ORDER BY id"), lines);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_sale_order_items WHERE sale_order_id = 'local-1'"), 0);
    DbFixture::await(sales.resolveOrderLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id AS v FROM local_sale_order_items ORDER BY id"), lines);
  }

  // The server row is stored clean under the name Asha. The rekey keeps it and drops the device
  // row named Asha (device), yet still moves that row's order o1 to srv-1.
  void customerCollisionKeepsTheServerRowAndMovesOrders() {
    DbFixture f;
    auto& sales = f.db->salesDao();
    DbFixture::await(sales.insertCustomer(customer(kLocal, "Asha (device)")));
    auto copy = customer(kServer, "Asha");
    copy.isDirty = false;
    DbFixture::await(sales.upsertCustomers(lastingSession(), {copy}));
    DbFixture::await(sales.insertOrder(order("o1", kLocal)));
    DbFixture::await(sales.resolveCustomerLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || name AS v FROM local_customers"), QStringList{"srv-1:Asha"});
    QCOMPARE(column(f, "SELECT customer_id AS v FROM local_sale_orders"), QStringList{"srv-1"});
  }

  // For products, services and expenses, a collision keeps the server row and deletes the device
  // row: the product keeps SKU-1 rather than the PENDING sku, and the expense ends with sync
  // status 0.
  void productServiceAndExpenseCollisionsDropTheDeviceRow() {
    DbFixture f;
    const LocalProductsCompanion product{.id = kLocal, .tenantId = QStringLiteral("t1"), .sku = QStringLiteral("PENDING-local-1"),
                                         .name = QStringLiteral("Soap"), .unit = QStringLiteral("pcs"),
                                         .sellingPrice = 500.0, .isDirty = true};
    auto serverProduct = product;
    serverProduct.id = kServer;
    serverProduct.sku = QStringLiteral("SKU-1");
    serverProduct.isDirty = false;
    DbFixture::await(UncheckedWrites::upsertProducts(f.db->inventoryDao(), {product, serverProduct}));
    DbFixture::await(f.db->inventoryDao().resolveProductLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || sku AS v FROM local_products"), QStringList{"srv-1:SKU-1"});

    const LocalServicesCompanion service{.id = kLocal, .tenantId = QStringLiteral("t1"), .name = QStringLiteral("Cut")};
    auto serverService = service;
    serverService.id = kServer;
    DbFixture::await(UncheckedWrites::upsertServices(f.db->servicesDao(), {service, serverService}));
    DbFixture::await(f.db->servicesDao().resolveServiceLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id AS v FROM local_services"), QStringList{"srv-1"});

    const LocalExpensesCompanion expense{.id = kLocal, .tenantId = QStringLiteral("t1"),
                                         .description = QStringLiteral("Rent"), .amount = 100.0, .syncStatus = qint64(1)};
    auto serverExpense = expense;
    serverExpense.id = kServer;
    serverExpense.syncStatus = qint64(0);
    DbFixture::await(f.db->accountingDao().upsertExpenses(lastingSession(), {expense, serverExpense}));
    DbFixture::await(f.db->accountingDao().resolveExpenseLocalId(kLocal, kServer));
    QCOMPARE(column(f, "SELECT id || ':' || sync_status AS v FROM local_expenses"), QStringList{"srv-1:0"});
  }

  // An expense changed on the device after its create was sent: while the change waits, no copy
  // from the server (a list stored before the create's answer came, a pull) overwrites the edit
  // or brings back the deleted row; once the change is accepted, the server's copies count again.
  void anExpenseChangedAfterItsCreateOutlivesTheServersCopies_data() {
    QTest::addColumn<QString>("change");
    // PUT leaves an edited device row at 6000; DELETE leaves no device row, as if the row had been
    // removed locally.
    QTest::newRow("edited") << "PUT";
    QTest::newRow("deleted") << "DELETE";
  }
  // Trace: queue row 1 is the POST create with _local_id local-1, and row 2 is the later PUT or
  // DELETE aimed at local-1. A server copy srv-1 at 4500 is stored before completeCreate(1, ...)
  // handles the answer. The device state then wins: srv-1 at 6000 for PUT, no rows for DELETE, and
  // row 2's endpoint names srv-1. A second list with srv-1 at 4500 is still ignored, while srv-2
  // is added. Only after markCompleted(2) does the server's srv-1 at 6000 land, in both cases.
  void anExpenseChangedAfterItsCreateOutlivesTheServersCopies() {
    QFETCH(QString, change);
    DbFixture f;
    auto& sync = f.db->syncDao();
    auto& accounting = f.db->accountingDao();
    const auto expense = [](const QString& id, double amount) {
      return LocalExpensesCompanion{.id = id, .tenantId = QStringLiteral("t1"), .description = QStringLiteral("Mafuta"),
                                    .amount = amount, .syncStatus = qint64(0)};
    };
    const auto amounts = [&f] {
      return column(f, "SELECT id || ':' || CAST(amount AS INTEGER) AS v FROM local_expenses ORDER BY id");
    };
    auto create = queued("POST", "/accounting/expenses", R"({"amount":4500,"_local_id":"local-1"})");
    auto later = queued(change, "/accounting/expenses/local-1", R"({"amount":6000})");
    // The chained assignment gives both queue rows the entity type expense.
    create.entityType = later.entityType = QStringLiteral("expense");
    DbFixture::await(sync.enqueue(create));
    DbFixture::await(sync.enqueue(later));
    // Only the PUT case has a device row; for DELETE it is already gone.
    if (change == "PUT") DbFixture::await(accounting.insertExpense(expense(kLocal, 6000)));
    // This list is stored before the create's answer is handled, while the device still knows the
    // expense only as local-1.
    DbFixture::await(accounting.upsertExpenses(lastingSession(), {expense(kServer, 4500)}));
    DbFixture::await(sync.completeCreate(1, "expense", kLocal, kServer));
    const QStringList onDevice = change == "PUT" ? QStringList{"srv-1:6000"} : QStringList{};
    QCOMPARE(amounts(), onDevice);
    QCOMPARE(f.text("SELECT endpoint FROM sync_queue WHERE id = 2"), QStringLiteral("/accounting/expenses/srv-1"));
    DbFixture::await(accounting.upsertExpenses(lastingSession(), {expense(kServer, 4500), expense("srv-2", 100)}));
    QCOMPARE(amounts(), onDevice + QStringList{"srv-2:100"});
    DbFixture::await(sync.markCompleted(2));
    DbFixture::await(accounting.upsertExpenses(lastingSession(), {expense(kServer, 6000)}));
    QCOMPARE(amounts(), QStringList({"srv-1:6000", "srv-2:100"}));
  }

  // Five rows, ids 1 to 5: row 3 is completed and rows 2 and 4 count as sent before the customer
  // local-1 is rekeyed to srv-1.
  void queuedWritesFollowTheNewId() {
    DbFixture f;
    auto& sync = f.db->syncDao();
    // The payload holds local-1x, never local-1 as a whole string, so only the endpoint's segment
    // should change.
    DbFixture::await(sync.enqueue(queued("PUT", "/sales/customers/local-1", R"({"name":"Asha","email":"local-1x"})")));
    DbFixture::await(sync.enqueue(queued(
        "POST", "/sales/orders", R"({"customer_id":"local-1","items":[{"product_id":"local-1"}],"_local_id":"o9"})")));
    DbFixture::await(sync.enqueue(queued("DELETE", "/sales/customers/local-1", "{}")));
    // local-10 in the endpoint and local-1 inside a longer note are near misses that must stay as
    // they are.
    DbFixture::await(sync.enqueue(queued("PUT", "/sales/customers/local-10", R"({"note":"local-1 is mentioned"})")));
    // The note's JSON value ends with local-1 after an escaped quote, but it is not local-1 as a
    // whole string.
    DbFixture::await(sync.enqueue(queued("PUT", "/sales/customers/c7", "{\"note\":\"say \\\"local-1\"}")));
    DbFixture::await(sync.markCompleted(3));
    f.exec("UPDATE sync_queue SET sent_at = 1 WHERE id IN (2, 4)");  // sent once, their answers lost
    DbFixture::await(f.db->salesDao().insertCustomer(customer(kLocal)));
    DbFixture::await(f.db->salesDao().resolveCustomerLocalId(kLocal, kServer));

    // query::select orders by id, so rows[i] holds queue id i + 1.
    const auto rows = DbFixture::await(f.db->run([](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY id"); }));
    // A sent write whose text changes goes under a new key; the others keep theirs.
    QVERIFY(rows[1].operationId != QStringLiteral("op") && !rows[1].operationId.isEmpty());
    // Row 1 was never sent, so it keeps op despite its rewritten endpoint; row 4 was sent but
    // nothing in it changed.
    for (const size_t unchanged : {0, 2, 3, 4}) QCOMPARE(rows[unchanged].operationId, QStringLiteral("op"));
    QCOMPARE(rows[0].endpoint, QStringLiteral("/sales/customers/srv-1"));
    QCOMPARE(rows[0].payloadJson, QStringLiteral(R"({"name":"Asha","email":"local-1x"})"));  // not a match: untouched
    // Whole strings only, the keys left in their order.
    QCOMPARE(rows[1].payloadJson,
             QStringLiteral(R"({"customer_id":"srv-1","items":[{"product_id":"srv-1"}],"_local_id":"o9"})"));
    QCOMPARE(rows[2].endpoint, QStringLiteral("/sales/customers/local-1"));  // completed rows stay as they were
    QCOMPARE(rows[3].endpoint, QStringLiteral("/sales/customers/local-10"));
    QCOMPARE(rows[3].payloadJson, QStringLiteral(R"({"note":"local-1 is mentioned"})"));
    QCOMPARE(rows[4].payloadJson, QStringLiteral("{\"note\":\"say \\\"local-1\"}"));  // the end of a longer string
  }

  // The product moves with its stock, sku and update time intact and loses its dirty mark. The
  // stored stock movement keeps product_id local-1, and only the queued movement's payload names
  // srv-1. A second resolve leaves a single product row.
  void productRekeyMovesOnlyTheRowAndQueuedMovements() {
    DbFixture f;
    auto& inventory = f.db->inventoryDao();
    const QDateTime at = localTime(2025, 5, 1, 9, 0, 0);
    DbFixture::await(UncheckedWrites::upsertProduct(inventory, {.id = kLocal,
                                                                .tenantId = QStringLiteral("t1"),
                                                                .sku = QStringLiteral("PENDING-local-1"),
                                                                .name = QStringLiteral("Soap"),
                                                                .unit = QStringLiteral("pcs"),
                                                                .sellingPrice = 500.0,
                                                                .stockQuantity = 4.0,
                                                                .updatedAt = at,
                                                                .isDirty = true}));
    DbFixture::await(inventory.insertMovement({.id = QStringLiteral("m1"), .tenantId = QStringLiteral("t1"),
                                               .productId = kLocal, .movementType = QStringLiteral("in"),
                                               .quantity = 4.0, .movedAt = at, .syncStatus = qint64(1)}));
    DbFixture::await(f.db->syncDao().enqueue(
        queued("POST", "/inventory/movements", R"({"_local_id":"m1","product_id":"local-1","quantity":4})")));
    DbFixture::await(inventory.resolveProductLocalId(kLocal, kServer));
    const auto p = DbFixture::await(inventory.getProductById(kServer));
    QVERIFY(p);
    QCOMPARE(p->stockQuantity, 4.0);
    QCOMPARE(p->sku, QStringLiteral("PENDING-local-1"));
    QCOMPARE(*p->updatedAt, at);
    QCOMPARE(p->isDirty, false);
    QCOMPARE(f.text("SELECT product_id FROM local_stock_movements"), kLocal);
    QVERIFY(f.text("SELECT payload_json FROM sync_queue").contains(R"("product_id":"srv-1")"));
    DbFixture::await(inventory.resolveProductLocalId(kLocal, kServer));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM local_products"), 1);
  }
};

ZORVEK_TEST(RekeyTest);

#include "test_rekey.moc"
