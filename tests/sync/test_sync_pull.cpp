/*
 * Tests the repository's pull of server changes. Each test scripts one answer for the pull
 * endpoint, may seed local rows with raw SQL, runs pullServerChanges, and then reads the local
 * tables and the sync_meta mark back with SQL. pull awaits a pull, while pullFailure returns its
 * failure text, which the tests treat as success when empty. fullAnswer is the baseline answer,
 * and most tests edit one key of it before handing it to answer. A fresh SyncFixture is built
 * before each test and dropped after it.
 */
#include <QJsonArray>
#include <QTest>

#include "database/daos/inventory_dao.h"
#include "sync_fixture.h"
#include "support/test_registry.h"

using sync_test::await;

namespace {

// Parses JSON text into an object; text that is not a JSON object gives an empty object.
QJsonObject obj(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// A full answer: one element of every kind, written the way the server writes them.
QJsonObject fullAnswer() {
  // Carries readings the pull must tolerate: products null, a null sale_type, a total and an
  // amount paid given as strings, an ordered_at that is not a time, and a null is_default.
  // pulled_at also carries a fraction of a second.
  return obj(R"({
    "pulled_at": "2026-12-14T10:00:00.750Z",
    "customers": [{"id": "c1", "tenant_id": "t1", "name": "Asha", "phone": "+255700000001", "updated_at": "2026-12-14T08:00:00Z"}],
    "product_categories": [{"id": "pc1", "tenant_id": "t1", "name": "Drinks"}],
    "products": null,
    "sale_orders": [{"id": "o1", "tenant_id": "t1", "status": "completed", "sale_type": null, "total_amount": "2500",
                     "ordered_at": "not a time",
                     "items": [{"id": "o1-a", "product_id": "p1", "quantity": 1, "unit_price": 1000, "line_total": 1000},
                               {"id": "o1-b", "product_id": "p2", "quantity": 1, "unit_price": 1500, "line_total": 1500}]}],
    "invoices": [{"id": "i1", "tenant_id": "t1", "sale_order_id": "o1", "status": "issued", "amount_due": 2500,
                  "amount_paid": "0"}],
    "expense_categories": [{"id": "ec1", "tenant_id": "t1", "name": "Rent", "account_code": null}],
    "expenses": [{"id": "e1", "tenant_id": "t1", "description": "Rent", "amount": 50000}],
    "tax_rates": [{"id": "tr1", "tenant_id": "t1", "name": "VAT", "rate": 18, "is_default": null}]
  })");
}

// Builds a server copy of a product with the given cost price, given as a number or a string, and
// the given update time. is_active is null and the selling price is 1000.
QJsonObject product(const QString& id, const QJsonValue& costPrice, const QString& updatedAt) {
  return QJsonObject{{"id", id}, {"tenant_id", "t1"}, {"sku", "SKU-" + id}, {"name", "Soda"}, {"unit", "pc"},
                     {"cost_price", costPrice}, {"selling_price", 1000}, {"is_active", QJsonValue::Null},
                     {"updated_at", updatedAt}};
}

}  // namespace

class SyncPullTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncFixture> f;

  // Installs body as the pull endpoint's 200 answer.
  void answer(const QJsonObject& body) { f->server.onJson("GET", "/api/v1/sync/pull", 200, body); }
  void pull() { await(f->repository().pullServerChanges(lastingSession())); }
  // Runs a pull and returns its failure text.
  QString pullFailure() { return sync_test::failureOf(f->repository().pullServerChanges(lastingSession())); }

 private slots:
  void init() { f = std::make_unique<SyncFixture>(); }
  void cleanup() { f.reset(); }

  // The first pull, with no mark stored, asks from the fixed start time. The second asks from the
  // first answer's pulled_at with its fraction of a second dropped.
  void firstPullAsksFromTheStartThenFromTheStoredMark() {
    answer(fullAnswer());
    pull();
    pull();
    const auto sent = f->sent("GET", "/sync/pull");
    QCOMPARE(sent.at(0).queryValue("since"), QString("2000-01-01T00:00:00Z"));
    QCOMPARE(sent.at(1).queryValue("since"), QString("2026-12-14T10:00:00Z"));
  }

  void writesEveryKindWithItsReadingRules() {
    // Stored columns that server copies do not carry.
    f->exec("INSERT INTO local_customers (id, tenant_id, name, is_active, created_at) VALUES ('c1', 't1', 'Old', 0, 1700000000)");
    f->exec("INSERT INTO local_tax_rates (id, tenant_id, name, rate, is_active) VALUES ('tr1', 't1', 'Old', 5, 0)");
    f->exec("INSERT INTO local_expenses (id, tenant_id, description, amount, category_name) VALUES ('e1', 't1', 'Old', 1, 'Premises')");
    answer(fullAnswer());

    pull();

    QCOMPARE(f->text("SELECT name || '|' || phone || '|' || is_active || '|' || created_at || '|' || is_dirty FROM local_customers"),
             QString("Asha|+255700000001|0|1700000000|0"));
    QCOMPARE(f->text("SELECT name FROM local_product_categories WHERE id = 'pc1'"), QString("Drinks"));
    // A null sale_type reads as cash, the string total as 2500.0, and an ordered_at that is not a
    // time is stored as NULL.
    QCOMPARE(f->text("SELECT sale_type || '|' || total_amount || '|' || sync_status || '|' || IFNULL(ordered_at, 'null') FROM local_sale_orders"),
             QString("cash|2500.0|0|null"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_sale_order_items WHERE sale_order_id = 'o1'"), 2);
    // The invoice's sale_order_id is stored as order_id, and amount_paid given as the string 0
    // reads as 0.0.
    QCOMPARE(f->text("SELECT order_id || '|' || amount_due || '|' || amount_paid FROM local_invoices WHERE id = 'i1'"),
             QString("o1|2500.0|0.0"));
    // category_name comes only from the seeded row, since the copy does not carry it.
    QCOMPARE(f->text("SELECT description || '|' || category_name FROM local_expenses"), QString("Rent|Premises"));
    // A null is_default is stored as 0, and the seeded is_active 0 stays.
    QCOMPARE(f->text("SELECT name || '|' || is_default || '|' || is_active FROM local_tax_rates"), QString("VAT|0|0"));
    // products null writes nothing.
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_products"), 0);
    // The mark is stored in whole seconds since the epoch, without pulled_at's fraction.
    QCOMPARE(f->scalar("SELECT last_pulled_at FROM sync_meta WHERE entity = 'global'"),
             QDateTime::fromString("2026-12-14T10:00:00Z", Qt::ISODate).toSecsSinceEpoch());
  }

  void localChangesWinWhereTheyShould() {
    // A dirty local edit is kept over the server's copy. The seeded order, whose sync_status is
    // set to 1, keeps its total of 9 and its own line.
    f->exec("INSERT INTO local_customers (id, tenant_id, name, is_dirty, updated_at) VALUES ('c1', 't1', 'Edited here', 1, 1600000000)");
    f->exec("INSERT INTO local_sale_orders (id, tenant_id, status, total_amount, sync_status) VALUES ('o1', 't1', 'completed', 9, 1)");
    f->exec("INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) VALUES ('own', 'o1', 1, 9, 9)");
    // A device-made product newer than the server's copy, and one older.
    const qint64 local = QDateTime::fromString("2026-12-14T09:00:00Z", Qt::ISODate).toSecsSinceEpoch();
    // Both products are dirty with the same local time. The server's p-new copy is older than that
    // time, and its p-old copy is newer.
    f->exec("INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price, is_dirty, updated_at) VALUES "
            "('p-new', 't1', 'PENDING-1', 'Mine', 'pc', 1, 1, " + std::to_string(local) + "), "
            "('p-old', 't1', 'PENDING-2', 'Mine', 'pc', 1, 1, " + std::to_string(local) + ")");
    QJsonObject body = fullAnswer();
    // p-old's cost price arrives as the string 12.5.
    body["products"] = QJsonArray{product("p-new", 1, "2026-12-14T08:00:00Z"), product("p-old", "12.5", "2026-12-14T10:00:00Z")};
    answer(body);

    pull();

    QCOMPARE(f->text("SELECT name FROM local_customers WHERE id = 'c1'"), QString("Edited here"));
    QCOMPARE(f->scalar("SELECT total_amount FROM local_sale_orders WHERE id = 'o1'"), 9);
    QCOMPARE(f->text("SELECT GROUP_CONCAT(id) FROM local_sale_order_items"), QString("own"));
    // The newer local p-new keeps its name and stays dirty. p-old takes the server copy, becomes
    // clean, reads cost 12.5, and stores active 1 from a null is_active.
    QCOMPARE(f->text("SELECT name || '|' || is_dirty FROM local_products WHERE id = 'p-new'"), QString("Mine|1"));
    QCOMPARE(f->text("SELECT name || '|' || is_dirty || '|' || cost_price || '|' || is_active FROM local_products WHERE id = 'p-old'"),
             QString("Soda|0|12.5|1"));
  }

  void orderLinesAreReplacedOnlyByACopyWithLines_data() {
    // items is the value set on the answer's only order, with Undefined meaning the key is
    // removed; lines is the expected sorted list of line ids.
    QTest::addColumn<QJsonValue>("items");
    QTest::addColumn<QString>("lines");
    QTest::newRow("two lines") << QJsonValue(fullAnswer()["sale_orders"].toArray()[0].toObject()["items"]) << "o1-a,o1-b";
    // Without items, or with an empty list, the seeded line old stays.
    QTest::newRow("items missing") << QJsonValue(QJsonValue::Undefined) << "old";
    QTest::newRow("items empty") << QJsonValue(QJsonArray{}) << "old";
  }
  void orderLinesAreReplacedOnlyByACopyWithLines() {
    QFETCH(QJsonValue, items);
    QFETCH(QString, lines);
    f->exec("INSERT INTO local_sale_orders (id, tenant_id, status, total_amount) VALUES ('o1', 't1', 'completed', 9)");
    f->exec("INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) VALUES ('old', 'o1', 1, 9, 9)");
    QJsonObject body = fullAnswer();
    QJsonObject order = body["sale_orders"].toArray()[0].toObject();
    if (items.isUndefined()) order.remove("items");
    else order["items"] = items;
    body["sale_orders"] = QJsonArray{order};
    answer(body);

    pull();

    QCOMPARE(f->text("SELECT GROUP_CONCAT(id) FROM (SELECT id FROM local_sale_order_items ORDER BY id)"), lines);
  }

  // An order kind is written whole: the orders, the removal of their old lines and the new lines
  // commit together, and lines of orders the answer does not carry stay.
  void orderCopiesAreWrittenWhole_data() {
    // refuseALine adds a temporary trigger that aborts the insert of o1-b, the second of o1's two
    // new lines.
    QTest::addColumn<bool>("refuseALine");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("total");
    QTest::newRow("all lines stored") << false << "keep,o1-a,o1-b" << 2500;
    QTest::newRow("a line refused") << true << "keep,old" << 9;
  }
  void orderCopiesAreWrittenWhole() {
    QFETCH(bool, refuseALine);
    QFETCH(QString, lines);
    QFETCH(int, total);
    // o2 is not in the answer, so its line keep must survive both cases.
    f->exec("INSERT INTO local_sale_orders (id, tenant_id, status, total_amount) VALUES ('o1', 't1', 'completed', 9), "
            "('o2', 't1', 'completed', 5)");
    f->exec("INSERT INTO local_sale_order_items (id, sale_order_id, quantity, unit_price, line_total) VALUES "
            "('old', 'o1', 1, 9, 9), ('keep', 'o2', 1, 5, 5)");
    if (refuseALine)
      f->exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON local_sale_order_items WHEN NEW.id = 'o1-b' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    answer(fullAnswer());

    // With the trigger the pull fails and the whole order kind rolls back, so o1 keeps total 9 and
    // its line old. Without it, o1 takes 2500 and the lines o1-a and o1-b.
    QCOMPARE(pullFailure().isEmpty(), !refuseALine);

    QCOMPARE(f->text("SELECT GROUP_CONCAT(id) FROM (SELECT id FROM local_sale_order_items ORDER BY id)"), lines);
    QCOMPARE(f->scalar("SELECT total_amount FROM local_sale_orders WHERE id = 'o1'"), total);
  }

  // A broken answer stops the pull: what comes after is not written and the mark stays.
  void brokenAnswerWritesNothingAfterIt_data() {
    // key names the answer key replaced by value, with Undefined meaning removed; customersWritten
    // counts the customers stored before the pull stopped.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("customersWritten");
    // A customer copy with no name.
    QJsonArray noName{QJsonObject{{"id", "c9"}, {"tenant_id", "t1"}}};
    QJsonArray numericTime = fullAnswer()["customers"].toArray();
    QJsonObject c = numericTime[0].toObject();
    // An updated_at given as a number instead of a time string.
    c["updated_at"] = 1700000000;
    numericTime[0] = c;
    QTest::newRow("pulled_at missing") << "pulled_at" << QJsonValue(QJsonValue::Undefined) << 0;
    QTest::newRow("pulled_at unparsable") << "pulled_at" << QJsonValue("yesterday") << 0;
    QTest::newRow("customer without name") << "customers" << QJsonValue(noName) << 0;
    QTest::newRow("time as a number") << "customers" << QJsonValue(numericTime) << 0;
    QTest::newRow("kind not a list") << "customers" << QJsonValue(QJsonObject{}) << 0;
    // Breaks in invoices come after customers, so the one customer is already written. Every break
    // leaves invoices, tax rates and the mark unwritten.
    QTest::newRow("element not an object") << "invoices" << QJsonValue(QJsonArray{1}) << 1;
    QJsonObject invoice = fullAnswer()["invoices"].toArray()[0].toObject();
    invoice.remove("status");
    QTest::newRow("invoice without status") << "invoices" << QJsonValue(QJsonArray{invoice}) << 1;
  }
  void brokenAnswerWritesNothingAfterIt() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(int, customersWritten);
    QJsonObject body = fullAnswer();
    if (value.isUndefined()) body.remove(key);
    else body[key] = value;
    answer(body);

    QVERIFY(!pullFailure().isEmpty());

    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_customers"), customersWritten);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_invoices"), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_tax_rates"), 0);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_meta"), 0);
  }

  // A record whose deciding amount does not read (an invoice's amount due, a product's selling
  // price) is left out, and only it: the records beside it and the kinds after it arrive, the
  // mark moves, and a stored copy keeps its last readable amount rather than becoming 0.
  void recordWithUnreadableMoneyIsLeftOut_data() {
    // kind and key pick which money value of the first record of that kind is removed or garbled.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("invoice without amount due") << "invoices" << "amount_due" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("invoice with amount due null") << "invoices" << "amount_due" << QJsonValue(QJsonValue::Null);
    QTest::newRow("invoice with amount due unreadable") << "invoices" << "amount_due" << QJsonValue("TZS 2,500");
    QTest::newRow("product with selling price in words") << "products" << "selling_price" << QJsonValue("elfu");
    QTest::newRow("product without selling price") << "products" << "selling_price" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("product with selling price null") << "products" << "selling_price" << QJsonValue(QJsonValue::Null);
  }
  void recordWithUnreadableMoneyIsLeftOut() {
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    // Stored copies of i1 and p1 with known amounts show that a left-out record keeps them.
    f->exec("INSERT INTO local_invoices (id, tenant_id, status, amount_due, amount_paid) VALUES ('i1', 't1', 'issued', 2000, 500)");
    f->exec("INSERT INTO local_products (id, tenant_id, sku, name, unit, selling_price) VALUES ('p1', 't1', 'S1', 'Old', 'pc', 1500)");
    QJsonObject body = fullAnswer();
    // A second invoice i2 and a second product p2 sit beside the broken first records and must
    // arrive.
    QJsonObject secondInvoice = body["invoices"].toArray()[0].toObject();
    secondInvoice["id"] = "i2";
    body["invoices"] = QJsonArray{body["invoices"].toArray()[0], secondInvoice};
    body["products"] = QJsonArray{product("p1", 1, "2026-12-14T08:00:00Z"), product("p2", 1, "2026-12-14T08:00:00Z")};
    QJsonArray list = body[kind].toArray();
    QJsonObject broken = list[0].toObject();
    if (value.isUndefined()) broken.remove(key);
    else broken[key] = value;
    list[0] = broken;
    body[kind] = list;
    answer(body);

    QCOMPARE(pullFailure(), QString());

    const bool invoiceBroken = kind == "invoices";
    // A broken i1 keeps 2000.0|500.0, and otherwise it takes the copy's 2500.0|0.0. Likewise, p1
    // keeps Old|1500.0 only when the products are the broken kind.
    QCOMPARE(f->text("SELECT amount_due || '|' || amount_paid FROM local_invoices WHERE id = 'i1'"),
             QString(invoiceBroken ? "2000.0|500.0" : "2500.0|0.0"));
    QCOMPARE(f->text("SELECT amount_due FROM local_invoices WHERE id = 'i2'"), QString("2500.0"));
    QCOMPARE(f->text("SELECT name || '|' || selling_price FROM local_products WHERE id = 'p1'"),
             QString(invoiceBroken ? "Soda|1000.0" : "Old|1500.0"));
    QCOMPARE(f->text("SELECT selling_price FROM local_products WHERE id = 'p2'"), QString("1000.0"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_expenses"), 1);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_tax_rates"), 1);
    QCOMPARE(f->scalar("SELECT last_pulled_at FROM sync_meta WHERE entity = 'global'"),
             QDateTime::fromString("2026-12-14T10:00:00Z", Qt::ISODate).toSecsSinceEpoch());
  }

  // What was paid reads as 0 when the copy lacks it or it does not read, as the column defaults:
  // the invoice arrives (showing the whole amount due) and so does the rest of the pull.
  void invoiceWithoutAmountPaidArrives_data() {
    QTest::addColumn<QJsonValue>("paid");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("in words") << QJsonValue("elfu moja");
  }
  void invoiceWithoutAmountPaidArrives() {
    QFETCH(QJsonValue, paid);
    QJsonObject body = fullAnswer();
    QJsonObject invoice = body["invoices"].toArray()[0].toObject();
    if (paid.isUndefined()) invoice.remove("amount_paid");
    else invoice["amount_paid"] = paid;
    body["invoices"] = QJsonArray{invoice};
    answer(body);

    // Each of the three readings leaves the pull successful.
    QCOMPARE(pullFailure(), QString());

    // amount_paid reads 0.0 in every row, so the invoice shows the full 2500.0 as due.
    QCOMPARE(f->text("SELECT amount_due || '|' || amount_paid FROM local_invoices WHERE id = 'i1'"), QString("2500.0|0.0"));
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_expense_categories"), 1);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM local_tax_rates"), 1);
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_meta"), 1);
  }

  // An answer that is a JSON array rather than an object fails the pull and stores no mark.
  void answerThatIsNotAnObjectFails() {
    f->server.onJson("GET", "/api/v1/sync/pull", 200, QJsonArray{});
    QVERIFY(!pullFailure().isEmpty());
    QCOMPARE(f->scalar("SELECT COUNT(*) FROM sync_meta"), 0);
  }
};

ZORVEK_TEST(SyncPullTest);
#include "test_sync_pull.moc"
