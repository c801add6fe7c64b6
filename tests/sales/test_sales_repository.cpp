/*
 * Tests the sales repository against a real local database and a scripted or demo HTTP server.
 * SalesRepositoryTest builds a fresh world per test with two products and two customers, calls the
 * repository's create, edit, delete, cache, read, watch and seed operations, then reads the order,
 * line, product, customer and sync-queue tables back through SalesWorld and checks each column.
 * SalesSessionTest runs whole flows against the demo server: writes made offline, a sync pass
 * while the network is gone, then routes reinstalled and another pass, after which the server's
 * records and the re-keyed local rows are compared. Amounts, stock and times are checked against
 * the seeded prices and the fixed clock kNow.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "database/daos/rekey.h"
#include "providers/sales_provider.h"
#include "repositories/inventory_repository.h"
#include "sync/sync_engine.h"
#include "sales_world.h"
#include "support/demo/demo_api.h"
#include "services/service_error.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

// Needed so OrderedJsonObject can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(OrderedJsonObject)

namespace {

// init sets the world's clock to this instant, so every created, updated, ordered and retry time
// written during a test equals it.
const QDateTime kNow(QDate(2026, 12, 15), QTime(23, 30));  // whole seconds, as rows keep them

// Keys go in a fixed order, and discount is added only when given, so the expected payload text
// can be rebuilt exactly.
OrderedJsonObject line(const QString& productId, double quantity, double unitPrice,
                       std::optional<double> discount = {}) {
  OrderedJsonObject l{{"product_id", productId}, {"quantity", quantity}, {"unit_price", unitPrice}};
  if (discount) l.insert("discount", *discount);
  return l;
}

// Flattens the ordered items into a plain JSON array, keeping their order.
QJsonArray lines(std::initializer_list<OrderedJsonObject> items) {
  QJsonArray out;
  for (const OrderedJsonObject& item : items) out.append(item.toObject());
  return out;
}

// The request's JSON text with "_local_id" as its last key.
QString withLocalId(const OrderedJsonObject& request, const QString& id) {
  // Works on a copy so the fetched request can still be compared on its own; the result is matched
  // against the queued payloadJson as text, so key order matters.
  OrderedJsonObject copy = request;
  copy.insert("_local_id", id);
  return QString::fromUtf8(copy.toJson());
}

// A missing JSON key reads as a null QString, which this maps to nullopt so it compares with an
// optional column; a non-null empty string stays a value.
std::optional<QString> text(const QString& value) {
  return value.isNull() ? std::nullopt : std::optional<QString>(value);
}

}  // namespace

// Each test runs on a new SalesWorld created in init and destroyed in cleanup, so no rows carry
// over between data rows.
class SalesRepositoryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SalesWorld> w;

 private slots:
  // The seeded figures the tests rely on: p1 at stock 10 (kg), p2 at stock 4 (pcs), c1 active and
  // c2 switched off, all for tenant "t1".
  void init() {
    w = std::make_unique<SalesWorld>();
    w->clock->set(kNow);
    w->storeSession();
    w->insertProduct("p1", "Sukari 1kg", "kg", 10);
    w->insertProduct("p2", "Mchele 5kg", "pcs", 4);
    w->insertCustomer("c1", "Asha Juma");
    w->insertCustomer("c2", "Baraka Ali", false);
  }
  // Dropping the world discards its database, so the next row starts from init's seed again.
  void cleanup() { w.reset(); }

  // The order row, its lines, the stock and the one queued write of a sale.
  void saleIsStoredWithItsQueuedWrite_data() {
    QTest::addColumn<OrderedJsonObject>("request");
    QTest::addColumn<QString>("saleType");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("paymentMethod");
    QTest::addColumn<QString>("customerName");
    // Worked total: p1 2 × 1500 = 3000, p2 1 × 3000 − 500 = 2500, so every row of this table
    // expects 5500.
    const QJsonArray twoLines = lines({line("p1", 2, 1500), line("p2", 1, 3000, 500)});
    QTest::newRow("cash") << OrderedJsonObject{{"customer_id", "c1"},
                                               {"sale_type", "cash"},
                                               {"payment_method", "cash"},
                                               {"items", twoLines},
                                               {"notes", "Asante"}}
                          << "cash"
                          << "completed"
                          << "cash"
                          << "Asha Juma";
    // A credit sale with a null payment method is stored as pending with no payment method.
    QTest::newRow("credit") << OrderedJsonObject{{"customer_id", "c1"},
                                                 {"sale_type", "credit"},
                                                 {"payment_method", QJsonValue()},
                                                 {"items", twoLines}}
                            << "credit"
                            << "pending" << QString() << "Asha Juma";
    // Without sale_type the sale is stored as cash and completed, and without customer_id there is
    // neither customer id nor name.
    QTest::newRow("no sale type") << OrderedJsonObject{{"payment_method", "mobile_money"}, {"items", twoLines}}
                                  << "cash"
                                  << "completed"
                                  << "mobile_money" << QString();
    // An unknown customer id is kept on the row, but no name can be looked up.
    QTest::newRow("unknown customer") << OrderedJsonObject{{"customer_id", "c9"},
                                                           {"sale_type", "cash"},
                                                           {"items", twoLines}}
                                      << "cash"
                                      << "completed" << QString() << QString();
    // A switched-off customer is treated like an unknown one: the id is kept, the name stays
    // empty.
    QTest::newRow("switched-off customer")
        << OrderedJsonObject{{"customer_id", "c2"}, {"sale_type", "cash"}, {"items", twoLines}} << "cash"
        << "completed" << QString() << QString();
  }
  void saleIsStoredWithItsQueuedWrite() {
    QFETCH(OrderedJsonObject, request);
    QFETCH(QString, saleType);
    QFETCH(QString, status);
    QFETCH(QString, paymentMethod);
    QFETCH(QString, customerName);
    // The spy is attached before the call so an enqueue signal sent during it is counted.
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    const SaleOrder made = awaitTask(w->repository().createOrder(request));

    const auto orders = w->orders();
    QCOMPARE(orders.size(), size_t(1));
    const LocalSaleOrder& o = orders[0];
    QCOMPARE(o.id, made.id);
    QCOMPARE(o.tenantId, QString("t1"));
    QCOMPARE(o.userId, std::optional<QString>("u1"));
    // The customer id is stored as sent, even when no customer matches it.
    QCOMPARE(o.customerId, text(request.value("customer_id").toString()));
    QCOMPARE(o.customerName, text(customerName));
    QCOMPARE(o.orderNumber, std::nullopt);
    QCOMPARE(o.saleType, saleType);
    QCOMPARE(o.status, status);
    QCOMPARE(o.subtotal, 5500.0);
    QCOMPARE(o.totalAmount, 5500.0);
    QCOMPARE(o.taxAmount, 0.0);
    QCOMPARE(o.paymentMethod, text(paymentMethod));
    QCOMPARE(o.paymentRef, std::nullopt);
    QCOMPARE(o.notes, std::nullopt);  // sent to the server only
    QCOMPARE(o.invoiceId, std::nullopt);
    QCOMPARE(o.orderedAt, std::optional<QDateTime>(kNow));
    QCOMPARE(o.createdAt, std::optional<QDateTime>(kNow));
    QCOMPARE(o.updatedAt, std::optional<QDateTime>(kNow));
    // A new local order is stored with sync status 1; a server copy later writes 0.
    QCOMPARE(o.syncStatus, 1);

    const auto stored = w->lines();
    QCOMPARE(stored.size(), size_t(2));
    // Lines are stored in request order, each pointing at the new order.
    QCOMPARE(stored[0].saleOrderId, made.id);
    QCOMPARE(stored[0].productName, std::optional<QString>("Sukari 1kg"));
    QCOMPARE(stored[0].productUnit, std::optional<QString>("kg"));
    QCOMPARE(stored[0].lineTotal, 3000.0);
    QCOMPARE(stored[0].discount, 0.0);
    QCOMPARE(stored[1].productId, std::optional<QString>("p2"));
    QCOMPARE(stored[1].discount, 500.0);
    QCOMPARE(stored[1].lineTotal, 2500.0);
    // Stock falls by each line's quantity: p1 10 − 2 = 8, p2 4 − 1 = 3.
    QCOMPARE(w->product("p1")->stockQuantity, 8.0);
    QCOMPARE(w->product("p2")->stockQuantity, 3.0);

    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].entityType, QString("sale_order"));
    QCOMPARE(queue[0].entityLocalId, made.id);
    QCOMPARE(queue[0].entityServerId, std::nullopt);
    QCOMPARE(queue[0].httpMethod, QString("POST"));
    QCOMPARE(queue[0].endpoint, QString("/sales/orders"));
    QCOMPARE(queue[0].branchId, std::optional<QString>("b1"));
    // The server keeps the sale's own time, however late it is sent.
    OrderedJsonObject sent = request;
    // ordered_at goes after the request's own keys as UTC ISO text of kNow, and withLocalId then
    // appends the local id after it.
    sent.insert("ordered_at", kNow.toUTC().toString(Qt::ISODate));
    QCOMPARE(queue[0].payloadJson, withLocalId(sent, made.id));
    QCOMPARE(queue[0].status, 0);
    QCOMPARE(queue[0].attemptCount, 0);
    QCOMPARE(queue[0].createdAt, kNow);
    // The retry time equals the creation time, so the write is due as soon as it is queued.
    QCOMPARE(queue[0].nextRetryAt, kNow);
    // QTRY lets the event loop run in case the signal is delivered later.
    QTRY_COMPARE(enqueued.count(), 1);

    // The returned order carries the same figures and line ids as the stored rows.
    QCOMPARE(made.status, status);
    QCOMPARE(made.saleType, saleType);
    QCOMPARE(made.customerName, text(customerName));
    QCOMPARE(made.paymentMethod, text(paymentMethod));
    QCOMPARE(made.totalAmount, 5500.0);
    QCOMPARE(made.subtotal, std::optional<double>(5500.0));
    QCOMPARE(made.taxAmount, std::optional<double>(0.0));
    QCOMPARE(made.createdAt, std::optional<QDateTime>(kNow));
    QVERIFY(made.items);
    QCOMPARE(made.items->size(), 2);
    QCOMPARE(made.items->at(0).id, stored[0].id);
    QCOMPARE(made.items->at(1).productName, std::optional<QString>("Mchele 5kg"));
    QCOMPARE(made.items->at(1).lineTotal, 2500.0);
  }

  // A sale's figures are stored to the cent where they are added up: 0.1 + 0.2 is
  // 0.30000000000000004 in doubles, and the row must hold 0.3. Compared exactly, as QCOMPARE
  // forgives the last bits of a double.
  void storedTotalIsRoundedToCents_data() {
    QTest::addColumn<OrderedJsonObject>("request");
    QTest::addColumn<double>("firstLine");
    QTest::addColumn<double>("total");
    // The first line is 0.1 on its own; the two lines add up to 0.30000000000000004 before
    // rounding.
    QTest::newRow("0.1 + 0.2") << OrderedJsonObject{{"items", lines({line("p1", 1, 0.1), line("p2", 1, 0.2)})}}
                               << 0.1 << 0.3;
    // 3 × 0.1 in doubles is 0.30000000000000004, and both the line and the total must hold 0.3.
    QTest::newRow("three at 0.1") << OrderedJsonObject{{"items", lines({line("p1", 3, 0.1)})}} << 0.3 << 0.3;
    // 0.7 − 0.4 in doubles is 0.29999999999999993, so the discount path must round the same way.
    QTest::newRow("0.7 less 0.4") << OrderedJsonObject{{"items", lines({line("p1", 1, 0.7, 0.4)})}} << 0.3 << 0.3;
  }
  void storedTotalIsRoundedToCents() {
    QFETCH(OrderedJsonObject, request);
    QFETCH(double, firstLine);
    QFETCH(double, total);
    const SaleOrder made = awaitTask(w->repository().createOrder(request));
    const LocalSaleOrder stored = w->orders().at(0);
    // Seventeen significant digits tell neighbouring doubles apart, so 0.3 and 0.30000000000000004
    // print differently.
    const auto exact = [](double value) { return QString::number(value, 'g', 17); };
    QCOMPARE(exact(stored.totalAmount), exact(total));
    QCOMPARE(exact(stored.subtotal), exact(total));
    QCOMPARE(exact(w->lines().at(0).lineTotal), exact(firstLine));
    QCOMPARE(exact(made.totalAmount), exact(total));
  }

  // Each line records what it sold; stock goes down per product line, never below 0, and only
  // for stored products.
  void linesRecordWhatTheySold() {
    const OrderedJsonObject service{
        {"service_id", "s1"}, {"service_name", "Kuchaji simu"}, {"quantity", 1}, {"unit_price", 500}};
    // Line totals: p2 5 × 3000 = 15000, service 500, p1 2 × 1500 = 3000, p1 3 × 1500 = 4500 and
    // unknown p9 700, 23700 in all.
    const OrderedJsonObject request{
        {"items", lines({line("p2", 5, 3000), service, line("p1", 2, 1500), line("p1", 3, 1500), line("p9", 1, 700)})}};
    const SaleOrder made = awaitTask(w->repository().createOrder(request));
    const auto stored = w->lines();
    QCOMPARE(stored.size(), size_t(5));
    QCOMPARE(stored[0].productName, std::optional<QString>("Mchele 5kg"));
    // A service line has no product id; its name comes from service_name and it has no unit.
    QCOMPARE(stored[1].productId, std::nullopt);
    QCOMPARE(stored[1].serviceId, std::optional<QString>("s1"));
    QCOMPARE(stored[1].productName, std::optional<QString>("Kuchaji simu"));
    QCOMPARE(stored[1].productUnit, std::nullopt);
    // An unknown product id is kept on the line, but name and unit stay empty and no product row
    // is created for it.
    QCOMPARE(stored[4].productId, std::optional<QString>("p9"));
    QCOMPARE(stored[4].productName, std::nullopt);
    QCOMPARE(stored[4].productUnit, std::nullopt);
    QCOMPARE(w->product("p2")->stockQuantity, 0.0);  // 5 sold of 4
    // p1: 10 − 2 − 3 = 5.
    QCOMPARE(w->product("p1")->stockQuantity, 5.0);  // lowered by each of its two lines
    // Still only p1 and p2: the sale of p9 added no product.
    QCOMPARE(w->products().size(), size_t(2));
    QCOMPARE(w->orders().at(0).totalAmount, 15000.0 + 500 + 3000 + 4500 + 700);
    QCOMPARE(made.items->at(1).productName, std::optional<QString>("Kuchaji simu"));
  }

  // A request the sale cannot read fails before anything is written.
  void unreadableSaleWritesNothing_data() {
    QTest::addColumn<OrderedJsonObject>("request");
    // The first line here is valid, so a bad line after a good one must still stop the whole sale.
    QTest::newRow("no quantity") << OrderedJsonObject{
        {"items", lines({line("p1", 1, 1500), OrderedJsonObject{{"product_id", "p2"}, {"unit_price", 3000}}})}};
    QTest::newRow("quantity as text") << OrderedJsonObject{
        {"items", lines({OrderedJsonObject{{"product_id", "p1"}, {"quantity", "2"}, {"unit_price", 1500}}})}};
    QTest::newRow("null unit price") << OrderedJsonObject{
        {"items", lines({OrderedJsonObject{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", QJsonValue()}}})}};
    QTest::newRow("discount as text") << OrderedJsonObject{
        {"items",
         lines({OrderedJsonObject{{"product_id", "p1"}, {"quantity", 2}, {"unit_price", 1}, {"discount", "x"}}})}};
    QTest::newRow("items not a list") << OrderedJsonObject{{"items", QJsonObject{{"product_id", "p1"}}}};
    QTest::newRow("line not a map") << OrderedJsonObject{{"items", QJsonArray{"p1"}}};
    // A numeric customer_id fails even with an empty item list.
    QTest::newRow("customer id a number") << OrderedJsonObject{{"customer_id", 7}, {"items", QJsonArray()}};
  }
  void unreadableSaleWritesNothing() {
    QFETCH(OrderedJsonObject, request);
    // awaitTask raises the task's failure here, so the type check must fail as JsonTypeError.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(w->repository().createOrder(request)));
    QVERIFY(w->orders().empty());
    QVERIFY(w->lines().empty());
    QVERIFY(w->queue().empty());
    // p1's stock is still its seeded 10.
    QCOMPARE(w->product("p1")->stockQuantity, 10.0);
  }

  // A refused queue row takes every other write of its job with it, and no one is told.
  void failedQueueInsertLeavesNothing_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("sale") << "sale";
    QTest::newRow("new customer") << "create";
    QTest::newRow("customer edit") << "update";
    QTest::newRow("customer delete") << "delete";
  }
  void failedQueueInsertLeavesNothing() {
    QFETCH(QString, write);
    const auto customersBefore = w->customers();
    // The trigger aborts every insert into sync_queue, so the queue row of each write fails; the
    // checks below show the job's other writes are undone with it.
    w->exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    auto attempt = [&] {
      SalesRepository& r = w->repository();
      if (write == "sale")
        awaitTask(r.createOrder(OrderedJsonObject{{"customer_id", "c1"}, {"items", lines({line("p1", 2, 1500)})}}));
      else if (write == "create")
        awaitTask(r.createCustomer(OrderedJsonObject{{"name", "Neema"}}));
      else if (write == "update")
        awaitTask(r.updateCustomer("c1", OrderedJsonObject{{"name", "Asha M."}, {"is_active", false}}));
      else
        awaitTask(r.deleteCustomer("c1"));
    };
    // Any std::exception is accepted, as the failure comes from the database.
    QVERIFY_THROWS_EXCEPTION(std::exception, attempt());
    QVERIFY(w->orders().empty());
    QVERIFY(w->lines().empty());
    QCOMPARE(w->product("p1")->stockQuantity, 10.0);
    // The whole customer table must equal the snapshot taken before the trigger existed.
    QCOMPARE(w->customers(), customersBefore);
    QVERIFY(w->queue().empty());
    // Runs pending events so a queued signal would have arrived before it is counted as zero.
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 0);
  }

  // A new customer: trimmed texts, unsynced, and its create queued with the device id.
  void newCustomerIsQueued() {
    QSignalSpy enqueued(&w->syncDao(), &SyncDao::onEnqueued);
    // Name and phone have spaces at both ends; address has none.
    const OrderedJsonObject request{{"name", "  Neema Said "}, {"phone", " 0712 000111 "}, {"address", "Mwenge"}};
    const Customer made = awaitTask(w->repository().createCustomer(request));
    const auto row = w->customer(made.id);
    QVERIFY(row);
    QCOMPARE(row->tenantId, QString("t1"));
    // Stored texts are trimmed: "  Neema Said " becomes "Neema Said".
    QCOMPARE(row->name, QString("Neema Said"));
    QCOMPARE(row->phone, std::optional<QString>("0712 000111"));
    QCOMPARE(row->email, std::nullopt);
    QCOMPARE(row->address, std::optional<QString>("Mwenge"));
    QCOMPARE(row->taxId, std::nullopt);
    // A new customer starts active and unsynced.
    QCOMPARE(row->isActive, true);
    QCOMPARE(row->isDirty, true);
    QCOMPARE(row->createdAt, std::optional<QDateTime>(kNow));
    QCOMPARE(row->updatedAt, std::optional<QDateTime>(kNow));
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].entityType, QString("customer"));
    QCOMPARE(queue[0].entityLocalId, made.id);
    QCOMPARE(queue[0].httpMethod, QString("POST"));
    QCOMPARE(queue[0].endpoint, QString("/sales/customers"));
    // The queued payload is the request as sent, spaces included, plus the local id.
    QCOMPARE(queue[0].payloadJson, withLocalId(request, made.id));
    QTRY_COMPARE(enqueued.count(), 1);
    QCOMPARE(made.name, QString("Neema Said"));
    QCOMPARE(made.phone, std::optional<QString>("0712 000111"));
    QCOMPARE(made.isActive, true);
    // The returned customer has no creation time, though the row has kNow.
    QCOMPARE(made.createdAt, std::nullopt);
    QCOMPARE(made.updatedAt, std::optional<QDateTime>(kNow));
  }

  // An edit writes the form as it stands (a cleared field becomes NULL) and queues the request
  // unchanged; a customer switched off leaves the active list at once.
  void customerEditIsQueuedUnchanged_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<OrderedJsonObject>("request");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("active");
    // The form has no phone, so the stored phone must become NULL.
    QTest::newRow("phone cleared") << "c1" << OrderedJsonObject{{"name", "Asha M. Juma"}, {"email", "asha@duka.tz"}}
                                   << "/sales/customers/c1" << true;
    QTest::newRow("switched off") << "c1"
                                  << OrderedJsonObject{{"name", "Asha M. Juma"},
                                                       {"email", "asha@duka.tz"},
                                                       {"is_active", false}}
                                  << "/sales/customers/c1" << false;
    // The id travels as one percent-encoded segment: "c 1/x?" becomes "c%201%2Fx%3F".
    QTest::newRow("id as one segment") << "c 1/x?"
                                       << OrderedJsonObject{{"name", "Asha M. Juma"}, {"email", "asha@duka.tz"}}
                                       << "/sales/customers/c%201%2Fx%3F" << true;
  }
  void customerEditIsQueuedUnchanged() {
    QFETCH(QString, id);
    QFETCH(OrderedJsonObject, request);
    QFETCH(QString, endpoint);
    QFETCH(bool, active);
    // The odd id needs its own customer row; c1 is already seeded.
    if (id != "c1") w->insertCustomer(id, "Asha Juma");
    // created_at is set to 100 seconds after the epoch so the check below shows the edit leaves it
    // alone.
    w->exec("UPDATE local_customers SET created_at = 100");
    auto watched = w->repository().watchCustomers();
    QTRY_VERIFY(watched->hasValue());
    // Only c1 is active at first (c2 is switched off), plus one for the odd-id customer.
    QCOMPARE(watched->value().size(), 1 + int(id != "c1"));

    const Customer result = awaitTask(w->repository().updateCustomer(id, request));
    const auto row = w->customer(id);
    QCOMPARE(row->name, QString("Asha M. Juma"));
    // A field missing from the form is written as NULL, not left as it was.
    QCOMPARE(row->phone, std::nullopt);
    QCOMPARE(row->email, std::optional<QString>("asha@duka.tz"));
    QCOMPARE(row->isActive, active);
    QCOMPARE(row->isDirty, true);
    QCOMPARE(row->tenantId, QString("t1"));
    QCOMPARE(row->createdAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(100)));
    QCOMPARE(row->updatedAt, std::optional<QDateTime>(kNow));
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].httpMethod, QString("PUT"));
    QCOMPARE(queue[0].endpoint, endpoint);
    QCOMPARE(queue[0].entityLocalId, id);
    // Unlike a create, the edit's payload is the request text with no local id added.
    QCOMPARE(queue[0].payloadJson, QString::fromUtf8(request.toJson()));
    QCOMPARE(result.id, id);
    QCOMPARE(result.name, QString("Asha M. Juma"));
    QCOMPARE(result.phone, std::nullopt);
    QCOMPARE(result.isActive, active);
    QCOMPARE(result.updatedAt, std::optional<QDateTime>(kNow));
    // Switching off c1 brings the active count from 1 to 0; with the odd id it goes 2 to 2.
    QTRY_COMPARE(watched->value().size(), int(active) + int(id != "c1"));
  }

  // A customer kept only by the edit's answer: the row is gone, so the form's values come back.
  void editOfAMissingCustomerAnswersTheForm() {
    // No customer c7 exists, yet the edit still answers and queues its write.
    const Customer result =
        awaitTask(w->repository().updateCustomer("c7", OrderedJsonObject{{"phone", "0755"}, {"is_active", false}}));
    QCOMPARE(result.id, QString("c7"));
    QCOMPARE(result.tenantId, QString("t1"));
    // The form had no name, so the answer's name is empty.
    QCOMPARE(result.name, QString());
    QCOMPARE(result.phone, std::optional<QString>("0755"));
    QCOMPARE(result.isActive, false);
    // No row is created for the missing customer.
    QVERIFY(!w->customer("c7"));
    QCOMPARE(w->queue().size(), size_t(1));
  }

  // Deleting only switches the customer off: the row stays with its name, marked unsynced, and a
  // DELETE with an empty body is queued.
  void deletedCustomerStaysInactive() {
    awaitTask(w->repository().deleteCustomer("c1"));
    const auto row = w->customer("c1");
    QVERIFY(row);
    QCOMPARE(row->isActive, false);
    QCOMPARE(row->isDirty, true);
    QCOMPARE(row->name, QString("Asha Juma"));
    QCOMPARE(row->updatedAt, std::optional<QDateTime>(kNow));
    const auto queue = w->queue();
    QCOMPARE(queue.size(), size_t(1));
    QCOMPARE(queue[0].httpMethod, QString("DELETE"));
    QCOMPARE(queue[0].endpoint, QString("/sales/customers/c1"));
    QCOMPARE(queue[0].entityType, QString("customer"));
    QCOMPARE(queue[0].payloadJson, QString("{}"));
  }

  // Orders newest first (undated last), customers active by name with capitals first; each list
  // comes again after a write.
  void watchedListsFollowTheTables() {
    // A lowercase name, to check that capitals sort first.
    w->insertCustomer("c3", "amina");
    // Raw rows: o-old created 1000 seconds after the epoch, o-undated with no creation time.
    w->exec(
        "INSERT INTO local_sale_orders (id, tenant_id, status, total_amount, created_at) VALUES "
        "('o-old', 't1', 'completed', 100, 1000), ('o-undated', 't1', 'pending', 50, NULL)");
    auto orders = w->repository().watchOrders();
    auto customers = w->repository().watchCustomers();
    QTRY_VERIFY(orders->hasValue() && customers->hasValue());
    QStringList ids;
    for (const SaleOrder& o : orders->value()) ids << o.id;
    QCOMPARE(ids, QStringList({"o-old", "o-undated"}));
    QStringList names;
    for (const Customer& c : customers->value()) names << c.name;
    // c2 is switched off, so only the two active customers are listed.
    QCOMPARE(names, QStringList({"Asha Juma", "amina"}));
    QCOMPARE(customers->value().at(0).phone, std::optional<QString>("0700"));

    const SaleOrder made =
        awaitTask(w->repository().createOrder(OrderedJsonObject{{"items", lines({line("p1", 1, 1500)})}}));
    // The new order, stamped kNow, is newest and goes first.
    QTRY_COMPARE(orders->value().size(), 3);
    QCOMPARE(orders->value().at(0).id, made.id);
    // The watched list carries no lines, only the order rows.
    QCOMPARE(orders->value().at(0).items, std::nullopt);
    QCOMPARE(orders->value().at(0).totalAmount, 1500.0);
    awaitTask(w->repository().createCustomer(OrderedJsonObject{{"name", "Zawadi"}}));
    QTRY_COMPARE(customers->value().size(), 3);
    // Capitals first puts "Zawadi" between "Asha Juma" and "amina".
    QCOMPARE(customers->value().at(1).name, QString("Zawadi"));
  }

  // A server copy overwrites the order row; its lines replace the stored ones only when it brought some.
  void cachedOrderKeepsLinesItCameWithout_data() {
    QTest::addColumn<int>("lineCount");  // -1: no list
    QTest::addColumn<QStringList>("storedLines");
    QTest::newRow("no list") << -1 << QStringList({"l1", "l2"});
    QTest::newRow("empty list") << 0 << QStringList({"l1", "l2"});
    QTest::newRow("one line") << 1 << QStringList({"srv-l1"});
  }
  void cachedOrderKeepsLinesItCameWithout() {
    QFETCH(int, lineCount);
    QFETCH(QStringList, storedLines);
    // A stored order with user, notes and two lines l1 and l2, marked unsynced, that the server
    // copy is written over.
    w->exec(
        "INSERT INTO local_sale_orders (id, tenant_id, user_id, status, total_amount, notes, sync_status) VALUES "
        "('o1', 't1', 'u1', 'pending', 4000, 'kept', 1);"
        "INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) VALUES "
        "('l1', 'o1', 1, 1000, 1000), ('l2', 'o1', 1, 3000, 3000)");
    SaleOrder copy;
    copy.id = "o1";
    copy.tenantId = "t1";
    copy.orderNumber = "ORD-0042";
    copy.saleType = "credit";
    copy.status = "completed";
    copy.totalAmount = 4000;
    copy.invoiceId = "inv-1";
    copy.orderedAt = kNow.addDays(-1);
    if (lineCount >= 0) {
      QList<SaleOrderItem> items;
      for (int i = 0; i < lineCount; ++i) {
        SaleOrderItem item;
        item.id = "srv-l1";
        // The server line names another order, yet it is stored under o1.
        item.saleOrderId = "elsewhere";
        item.productId = "p1";
        item.productName = "Sukari 1kg";
        item.quantity = 2;
        item.unitPrice = 2000;
        item.lineTotal = 4000;
        items << item;
      }
      copy.items = items;
    }
    awaitTask(w->repository().cacheServerOrder(lastingSession(), copy));
    const auto orders = w->orders();
    QCOMPARE(orders.size(), size_t(1));
    QCOMPARE(orders[0].status, QString("completed"));
    QCOMPARE(orders[0].orderNumber, std::optional<QString>("ORD-0042"));
    QCOMPARE(orders[0].invoiceId, std::optional<QString>("inv-1"));
    // The copy gives no subtotal, and the row then holds 0.
    QCOMPARE(orders[0].subtotal, 0.0);
    // A server copy is stored as synced.
    QCOMPARE(orders[0].syncStatus, 0);
    QCOMPARE(orders[0].userId, std::optional<QString>("u1"));  // not given: kept
    QCOMPARE(orders[0].notes, std::optional<QString>("kept"));
    QStringList ids;
    for (const auto& l : w->lines()) {
      ids << l.id;
      QCOMPARE(l.saleOrderId, QString("o1"));
    }
    // An empty list is treated like no list, so l1 and l2 stay; one line replaces both.
    QCOMPARE(ids, storedLines);
  }

  // The order with its lines in sale order; the device id of an order the server has since
  // accepted reads the order under its server id.
  void orderByIdComesWithItsLines_data() {
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("found");
    QTest::newRow("device id") << "device"
                               << "device";
    // Asking by the device id after the server accepted the order must still find it, now under
    // srv-9.
    QTest::newRow("accepted: device id") << "device after"
                                         << "srv-9";
    QTest::newRow("accepted: server id") << "srv-9"
                                         << "srv-9";
    QTest::newRow("unknown") << "o-none" << QString();
  }
  void orderByIdComesWithItsLines() {
    QFETCH(QString, ask);
    QFETCH(QString, found);
    // Total: p2 1 × 3000 + p1 2 × 1500 = 6000.
    const SaleOrder made = awaitTask(
        w->repository().createOrder(OrderedJsonObject{{"items", lines({line("p2", 1, 3000), line("p1", 2, 1500)})}}));
    if (ask != "device") {
      // The only queued row is this sale's create.
      const qint64 queued = w->queue().at(0).id;
      // Reports that create as accepted with server id "srv-9".
      awaitTask(w->syncDao().completeCreate(queued, "sale_order", made.id, "srv-9"));
    }
    // Both "device" rows ask with the id the sale was made under.
    const QString id = ask.startsWith("device") ? made.id : ask;
    const std::optional<SaleOrder> order = awaitTask(w->repository().getOrderById(id));
    QCOMPARE(order.has_value(), !found.isNull());
    if (!order) return;
    QCOMPARE(order->id, found == "device" ? made.id : found);
    QCOMPARE(order->totalAmount, 6000.0);
    QCOMPARE(order->notes, std::nullopt);
    QVERIFY(order->items);
    QCOMPARE(order->items->size(), 2);
    QCOMPARE(order->items->at(0).productName, std::optional<QString>("Mchele 5kg"));
    // Each line names the id the order came back under.
    QCOMPARE(order->items->at(0).saleOrderId, std::optional<QString>(order->id));
    QCOMPARE(order->items->at(1).productUnit, std::optional<QString>("kg"));
    QCOMPARE(order->items->at(1).quantity, 2.0);
  }

  // The seed writes the server's copies over local rows, unsynced or not; a failed read writes nothing.
  void seedStoresWhatTheServerSends_data() {
    QTest::addColumn<QJsonArray>("orders");
    QTest::addColumn<int>("customersStatus");
    QTest::addColumn<bool>("customersListed");
    QTest::addColumn<QStringList>("orderIds");
    QTest::addColumn<QStringList>("lineIds");
    QTest::addColumn<QStringList>("customerNames");
    // The server line names an order "other", yet it must be stored under o1.
    const QJsonObject serverLine{{"id", "srv-l1"},       {"sale_order_id", "other"},
                                 {"product_id", "p1"},   {"product_name", "Sukari 1kg"},
                                 {"product_unit", "kg"}, {"quantity", 2},
                                 {"unit_price", 2000},   {"discount", 0},
                                 {"line_total", 4000}};
    const QJsonObject withLine{{"id", "o1"},
                               {"tenant_id", "t1"},
                               {"status", "completed"},
                               {"total_amount", 4000},
                               {"order_number", "SO-0007"},
                               {"sale_type", "credit"},
                               {"invoice_id", "inv-1"},
                               {"ordered_at", "2026-12-14T09:00:00Z"},
                               {"items", QJsonArray{serverLine}}};
    const QJsonObject withoutLines{{"id", "o2"}, {"tenant_id", "t1"}, {"status", "pending"}, {"total_amount", 800}};
    const QStringList local({"c1 Asha Juma", "c2 Baraka Ali"});
    // Orders and customers both apply: o2 is added, o1's lines are replaced by srv-l1, o3 and l3
    // stay; c1 is overwritten, c5 added and c2 kept.
    QTest::newRow("orders and customers")
        << QJsonArray{withLine, withoutLines} << 200 << true << QStringList({"o1", "o2", "o3"})
        << QStringList({"l3", "srv-l1"}) << QStringList({"c1 Asha J. (server)", "c2 Baraka Ali", "c5 Zuhura"});
    // An empty order list leaves orders and lines as they were, while customers are still written.
    QTest::newRow("customers only") << QJsonArray{} << 200 << true << QStringList({"o1", "o3"})
                                    << QStringList({"l1", "l2", "l3"})
                                    << QStringList({"c1 Asha J. (server)", "c2 Baraka Ali", "c5 Zuhura"});
    // A failed customers read writes nothing at all, not even the order list that did arrive.
    QTest::newRow("customers fail") << QJsonArray{withLine} << 500 << true << QStringList({"o1", "o3"})
                                    << QStringList({"l1", "l2", "l3"}) << local;
    // An empty customer list writes nothing either, and c1 stays unsynced.
    QTest::newRow("empty lists") << QJsonArray{} << 200 << false << QStringList({"o1", "o3"})
                                 << QStringList({"l1", "l2", "l3"}) << local;
  }
  void seedStoresWhatTheServerSends() {
    QFETCH(QJsonArray, orders);
    QFETCH(int, customersStatus);
    QFETCH(bool, customersListed);
    QFETCH(QStringList, orderIds);
    QFETCH(QStringList, lineIds);
    QFETCH(QStringList, customerNames);
    // Every local row is marked unsynced beforehand, to show the seed overwrites such rows.
    w->exec(
        "INSERT INTO local_sale_orders (id, tenant_id, status, total_amount, sync_status) VALUES "
        "('o1', 't1', 'pending', 4000, 1), ('o3', 't1', 'completed', 100, 1);"
        "INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) VALUES "
        "('l1', 'o1', 1, 1000, 1000), ('l2', 'o1', 1, 3000, 3000), ('l3', 'o3', 1, 100, 100);"
        "UPDATE local_customers SET is_dirty = 1");
    const QJsonObject serverCustomer{
        {"id", "c1"}, {"tenant_id", "t1"}, {"name", "Asha J. (server)"}, {"phone", "0711"}, {"is_active", true}};
    const QJsonObject newCustomer{{"id", "c5"}, {"tenant_id", "t1"}, {"name", "Zuhura"}};
    w->server.onJson("GET", "/api/v1/sales/orders", 200, QJsonObject{{"items", orders}});
    const QJsonArray customers = customersListed ? QJsonArray{serverCustomer, newCustomer} : QJsonArray{};
    w->server.onJson(
        "GET", "/api/v1/sales/customers", customersStatus,
        customersStatus == 200 ? QJsonObject{{"items", customers}} : QJsonObject{{"message", "Server trouble"}});
    // The seed either finishes, which only a 200 customers answer allows, or fails with the
    // server's message.
    try {
      awaitTask(w->repository().seedFromService());
      QCOMPARE(customersStatus, 200);
    } catch (const ServiceException& e) {
      QCOMPARE(e.text(), QString("Server trouble"));
    }
    // The page sizes asked for: 100 orders and 500 customers.
    QCOMPARE(w->server.requestsTo("GET", "/api/v1/sales/orders").at(0).queryValue("limit"), QString("100"));
    QCOMPARE(w->server.requestsTo("GET", "/api/v1/sales/customers").at(0).queryValue("limit"), QString("500"));
    QStringList ids;
    for (const auto& o : w->rows<LocalSaleOrder>("ORDER BY \"id\"")) ids << o.id;
    QCOMPARE(ids, orderIds);
    ids.clear();
    for (const auto& l : w->rows<LocalSaleOrderItem>("ORDER BY \"id\"")) ids << l.id;
    QCOMPARE(ids, lineIds);
    ids.clear();
    for (const auto& c : w->rows<LocalCustomer>("ORDER BY \"id\"")) ids << c.id + " " + c.name;
    QCOMPARE(ids, customerNames);
    // When nothing was written, c1 and o1 keep their unsynced marks.
    if (customersStatus != 200 || !customersListed) {
      QCOMPARE(w->customer("c1")->isDirty, true);
      QCOMPARE(w->rows<LocalSaleOrder>("WHERE \"id\" = 'o1'").at(0).syncStatus, 1);
      return;
    }
    QCOMPARE(w->customer("c1")->isDirty, false);
    QCOMPARE(w->customer("c1")->phone, std::optional<QString>("0711"));
    QCOMPARE(w->customer("c2")->isDirty, true);  // not listed by the server: left as it was
    if (orders.isEmpty()) return;
    const auto o1 = w->rows<LocalSaleOrder>("WHERE \"id\" = 'o1'").at(0);
    QCOMPARE(o1.status, QString("completed"));
    QCOMPARE(o1.syncStatus, 0);
    QCOMPARE(o1.saleType, QString("credit"));
    QCOMPARE(o1.orderNumber, std::optional<QString>("SO-0007"));
    QCOMPARE(o1.invoiceId, std::optional<QString>("inv-1"));
    // The server sent no subtotal, and the row holds 0.
    QCOMPARE(o1.subtotal, 0.0);
    const auto line = w->rows<LocalSaleOrderItem>("WHERE \"id\" = 'srv-l1'").at(0);
    // The line is stored under o1 despite its own sale_order_id.
    QCOMPARE(line.saleOrderId, QString("o1"));
    QCOMPARE(line.productUnit, std::optional<QString>("kg"));
    QCOMPARE(line.lineTotal, 4000.0);
  }
};

ZORVEK_TEST(SalesRepositoryTest);

// What is written offline reaches the demo server once the network returns.
class SalesSessionTest : public QObject {
  Q_OBJECT

 private slots:
  // Made offline: a customer, a credit sale to it and an edit of it. Once online, the server
  // holds one customer and one sale that names the customer's server id, and so does the
  // local order, now under its server id.
  void offlineCustomerAndCreditSaleReachTheServer() {
    // A world served by demo routes, so the server keeps what it is sent.
    SalesWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    // A first pass before any offline write.
    w.syncOnce();
    // Returns each record of a demo collection whose given key equals the value.
    auto demoRecords = [&w](const char* collection, const QString& key, const QJsonValue& value) {
      return w.demo.with([&](QJsonObject& d) {
        QList<QJsonObject> found;
        for (const QJsonValue& r : d.value(collection).toArray())
          if (r.toObject().value(key) == value) found << r.toObject();
        return found;
      });
    };

    w.goOffline();
    const Customer customer =
        awaitTask(w.repository().createCustomer(OrderedJsonObject{{"name", "Mteja Mpya"}, {"phone", "0713 222333"}}));
    const SaleOrder sale =
        awaitTask(w.repository().createOrder(OrderedJsonObject{{"customer_id", customer.id},
                                                               {"sale_type", "credit"},
                                                               {"payment_method", QJsonValue()},
                                                               {"items", lines({line("prod-milk", 2, 1200)})}}));
    QCOMPARE(sale.customerName, std::optional<QString>("Mteja Mpya"));
    awaitTask(w.repository().updateCustomer(customer.id,
                                            OrderedJsonObject{{"name", "Mteja Mpya"}, {"email", "mteja@duka.tz"}}));
    // A pass while offline sends nothing, so the server has no such customer yet.
    w.syncOnce();
    QVERIFY(demoRecords("customers", "name", "Mteja Mpya").isEmpty());

    // Clearing the routes and installing the demo routes again restores the server.
    w.server.clearRoutes();  // online again
    installDemoRoutes(w.server, w.demo);
    w.syncOnce();

    const QList<QJsonObject> customers = demoRecords("customers", "name", "Mteja Mpya");
    QCOMPARE(customers.size(), 1);
    const QString customerId = customers[0].value("id").toString();
    // The server gave the customer its own id.
    QVERIFY(customerId != customer.id);
    QCOMPARE(customers[0].value("email").toString(), QString("mteja@duka.tz"));
    QCOMPARE(customers[0].value("phone"), QJsonValue());  // the edit sent the form without it
    const QList<QJsonObject> orders = demoRecords("orders", "customer_id", customerId);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].value("sale_type").toString(), QString("credit"));
    // 2 × 1200 = 2400.
    QCOMPARE(orders[0].value("total_amount").toDouble(), 2400.0);

    const std::optional<SaleOrder> local = awaitTask(w.repository().getOrderById(sale.id));
    QVERIFY(local);
    // Read by its device id, the local order now answers with the server's id.
    QCOMPARE(local->id, orders[0].value("id").toString());
    QCOMPARE(local->customerId, std::optional<QString>(customerId));
    QVERIFY(w.customer(customerId));
    // The customer row moved from the device id to the server id.
    QVERIFY(!w.customer(customer.id));
  }

  // The screen read a customer and a product made on this device; a sync pass then moved both to
  // the server's ids. The sale names them by the ids they have now: in its rows, its stock
  // change, its queued write and so on the server.
  void saleNamesRecordsBySyncedIds() {
    SalesWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    w.syncOnce();
    const Customer customer =
        awaitTask(w.repository().createCustomer(OrderedJsonObject{{"name", "Mteja Mpya"}, {"phone", "0713 222333"}}));
    const Product product =
        awaitTask(w.container->read(inventoryRepositoryProvider)
                      .createProduct(OrderedJsonObject{
                          {"name", "Unga 2kg"}, {"unit", "pcs"}, {"selling_price", 3200}, {"initial_quantity", 10}}));
    // This pass sends both creates, so they get server ids.
    w.syncOnce();
    // Reads the server id recorded for a device id; both are expected to have one after the pass.
    const QString customerId = w.job([id = customer.id](DbJobContext& c) { return *rekey::serverIdOf(c, id); });
    const QString productId = w.job([id = product.id](DbJobContext& c) { return *rekey::serverIdOf(c, id); });
    QVERIFY(customerId != customer.id && productId != product.id);

    w.goOffline();  // the sale stays on the device while its rows are read
    const SaleOrder sale = awaitTask(w.repository().createOrder(
        OrderedJsonObject{{"customer_id", customer.id},
                          {"sale_type", "credit"},
                          {"payment_method", QJsonValue()},
                          {"items", lines({line(product.id, 2, 3200), line(product.id, 1, 3200)})}}));
    // The form named the customer by its device id; the sale uses the server id.
    QCOMPARE(sale.customerId, std::optional<QString>(customerId));
    QCOMPARE(sale.customerName, std::optional<QString>("Mteja Mpya"));
    QCOMPARE(sale.items->at(0).productId, std::optional<QString>(productId));
    QCOMPARE(sale.items->at(0).productName, std::optional<QString>("Unga 2kg"));
    // Rows are read in insertion order, so the last row is this sale.
    const LocalSaleOrder row = w.orders().back();
    QCOMPARE(row.id, sale.id);
    QCOMPARE(row.customerId, std::optional<QString>(customerId));
    QCOMPARE(row.customerName, std::optional<QString>("Mteja Mpya"));
    for (const LocalSaleOrderItem& item : w.lines())
      if (item.saleOrderId == sale.id) QCOMPARE(item.productId, std::optional<QString>(productId));
    QCOMPARE(w.product(productId)->stockQuantity, 7.0);
    const QJsonObject queued = QJsonDocument::fromJson(w.queue().back().payloadJson.toUtf8()).object();
    QCOMPARE(queued.value("customer_id").toString(), customerId);
    // The second line's queued product id is the server id too.
    QCOMPARE(queued.value("items").toArray().at(1).toObject().value("product_id").toString(), productId);

    w.server.clearRoutes();  // online again
    installDemoRoutes(w.server, w.demo);
    w.syncOnce();
    const QJsonObject order = w.demo.with([&](QJsonObject& d) {
      for (const QJsonValue& o : d.value("orders").toArray())
        if (o.toObject().value("customer_id") == customerId) return o.toObject();
      return QJsonObject();
    });
    QCOMPARE(order.value("customer_name").toString(), QString("Mteja Mpya"));
    QCOMPARE(order.value("items").toArray().at(0).toObject().value("product_id").toString(), productId);
    QCOMPARE(awaitTask(w.repository().getOrderById(sale.id))->customerName, std::optional<QString>("Mteja Mpya"));
  }

  // Editing and deleting a customer by the id the form read, after a sync pass moved it.
  void customerChangesNameTheSyncedId() {
    SalesWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    w.syncOnce();
    const Customer customer = awaitTask(w.repository().createCustomer(OrderedJsonObject{{"name", "Mteja Mpya"}}));
    w.syncOnce();
    const QString serverId = w.job([id = customer.id](DbJobContext& c) { return *rekey::serverIdOf(c, id); });

    // The edit is made with the device id the form read.
    const Customer edited = awaitTask(
        w.repository().updateCustomer(customer.id, OrderedJsonObject{{"name", "Mteja Mpya"}, {"email", "m@duka.tz"}}));
    // The answer comes back under the server id.
    QCOMPARE(edited.id, serverId);
    QCOMPARE(w.customer(serverId)->email, std::optional<QString>("m@duka.tz"));
    // The queued PUT goes to the server id's path.
    QCOMPARE(w.queue().back().endpoint, "/sales/customers/" + serverId);
    awaitTask(w.repository().deleteCustomer(customer.id));
    QCOMPARE(w.customer(serverId)->isActive, false);
    QCOMPARE(w.queue().back().endpoint, "/sales/customers/" + serverId);
    w.syncOnce();
    // The last queued write was sent and marked completed.
    QCOMPARE(w.queue().back().status, int(SyncQueueStatus::completed));
  }

  // Made offline at 23:30 and sent at 08:00 the next morning, the sale stays on its own day:
  // the server keeps its time, so the pull leaves the local row's time as it was.
  void offlineSaleKeepsItsDay() {
    const QDateTime madeAt(QDate(2026, 12, 14), QTime(23, 30));
    const QDateTime sentAt(QDate(2026, 12, 15), QTime(8, 0));
    demo::PinnedDemoTime demoTime(madeAt);
    SalesWorld w(AppWorld::Options{.demoRoutes = true});
    w.clock->set(madeAt);
    w.signInAsDemoOwner();
    w.syncOnce();
    const QDateTime yesterday = madeAt.date().startOfDay(), today = sentAt.date().startOfDay();
    // Counts sales from start to start plus 86399 seconds, 00:00:00 to 23:59:59 of that day.
    const auto dayOf = [&](const QDateTime& start) {
      return awaitTask(w.repository().orderFigures(start, start.addSecs(24 * 3600 - 1), 0)).salesCount;
    };
    // Counts taken before the sale, so only its effect is compared.
    const int salesYesterday = dayOf(yesterday), salesToday = dayOf(today);

    w.goOffline();
    const SaleOrder sale = awaitTask(w.repository().createOrder(OrderedJsonObject{
        {"sale_type", "cash"}, {"payment_method", "cash"}, {"items", lines({line("prod-milk", 1, 1200)})}}));
    // Offline, the pass sends nothing.
    w.syncOnce();

    // The device clock moves to 08:00 the next day before the network comes back.
    w.clock->set(sentAt);
    demo::PinnedDemoTime nextMorning(sentAt);
    w.server.clearRoutes();
    installDemoRoutes(w.server, w.demo);
    w.syncOnce();

    const std::optional<SaleOrder> local = awaitTask(w.repository().getOrderById(sale.id));
    QVERIFY(local && local->id != sale.id);  // accepted and re-keyed
    const QJsonObject order = w.demo.with([&](QJsonObject& d) {
      for (const QJsonValue& o : d.value("orders").toArray())
        if (o.toObject().value("id") == local->id) return o.toObject();
      return QJsonObject();
    });
    // The server stores the time the sale was made, not the time it was sent.
    QCOMPARE(QDateTime::fromString(order.value("ordered_at").toString(), Qt::ISODate), madeAt);
    QCOMPARE(local->orderedAt, std::optional<QDateTime>(madeAt));
    // The sale counts on the day before, and the day it was sent gains none.
    QCOMPARE(dayOf(yesterday), salesYesterday + 1);
    QCOMPARE(dayOf(today), salesToday);
  }

  // One sale asks for one sync pass (its queued write's event), and so one pull.
  void oneSaleOnePass() {
    SalesWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    w.syncOnce();
    SyncEngine& engine = w.container->read(syncEngineProvider);
    // Requests are cleared so the counts below cover only this sale.
    w.server.clearRequests();
    // Goes through the sales provider rather than the repository.
    const SaleOrder sold = awaitTask(w.container->read(salesProvider)
                                           .createOrder(OrderedJsonObject{{"sale_type", "cash"},
                                                                          {"payment_method", "cash"},
                                                                          {"items", lines({line("prod-milk", 1, 1200)})}}));
    QVERIFY(!sold.id.isEmpty());
    // QTRY waits for the one pull the sale's enqueue event triggers.
    QTRY_COMPARE(w.server.countOf("GET", "/api/v1/sync/pull"), 1);
    // Waits for the pass to finish before counting again.
    QTRY_VERIFY(!engine.isFlushing());
    // Counting again after the pass settles shows that no second pull followed.
    QCOMPARE(w.server.countOf("GET", "/api/v1/sync/pull"), 1);
    // The sale was posted once.
    QCOMPARE(w.server.countOf("POST", "/api/v1/sales/orders"), 1);
  }
};

ZORVEK_TEST(SalesSessionTest);

#include "test_sales_repository.moc"
