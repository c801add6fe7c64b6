/*
 * Checks the sales models SaleOrder, SaleOrderItem and Customer and the Payment model. Each is
 * read from single-quoted JSON via obj() and written back through toJson into ordered objects
 * whose keys and bytes are compared exactly. SaleOrder's copyWith, shortNumber and status helpers
 * are covered too. Reads are lenient with numbers (numeric text is parsed, unreadable text gives
 * 0) and with nulls that have defaults, but throw JsonTypeError on missing or mistyped required
 * text, non-ISO times or a malformed item list. creditOrder and serviceLine are fully filled
 * fixtures shared by the writer and copy tests.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

#include "models/accounting_models.h"
#include "models/sales_models.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// JSON written with single quotes, to keep the test data readable.
QJsonObject obj(const QByteArray& json) {
  // The argument is const and replace works in place, so a copy is made first.
  return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

// A UTC instant with milliseconds, so written and read times must keep millisecond precision and
// the Z suffix; paymentReads expects paid_at to read back equal to it.
const QDateTime kMorning(QDate(2026, 12, 15), QTime(7, 30, 5, 120), Qt::UTC);

// The line totals of an order, or "none" when it carries no list.
QString linesOf(const SaleOrder& order) {
  // nullopt items (absent or null) gives "none" while an empty list gives the empty string, so
  // orderReads can tell the two apart.
  if (!order.items) return QStringLiteral("none");
  QStringList totals;
  for (const auto& item : *order.items) totals << QString::number(item.lineTotal);
  return totals.join(',');
}

// A service line: 2 at 1500 less a 100 discount matches the line total 2900, which is set here
// rather than computed. It has no sale order or product id, so the writer test shows those keys
// left out.
SaleOrderItem serviceLine() {
  SaleOrderItem line;
  line.id = "l1";
  line.serviceId = "svc-1";
  line.productName = "Repair";
  line.quantity = 2;
  line.unitPrice = 1500;
  line.discount = 100;
  line.lineTotal = 2900;
  return line;
}

// Every optional field is set, with the three times a second apart, so copyWith can be checked
// field by field; the writer emits only 11 keys, leaving out order number, sale type, subtotal,
// payment method, invoice id and ordered time.
SaleOrder creditOrder() {
  SaleOrder o;
  o.id = "3f2a9c1e-0000-4000-8000-000000000001";
  o.tenantId = "t1";
  o.customerId = "c1";
  o.customerName = "Neema";
  o.orderNumber = "SO-0009";
  o.saleType = "credit";
  o.status = "pending";
  o.totalAmount = 7000;
  o.taxAmount = 0;
  o.subtotal = 7000;
  o.paymentMethod = "mobile_money";
  o.notes = "deliver Friday";
  o.invoiceId = "inv-1";
  o.orderedAt = kMorning;
  o.createdAt = kMorning.addSecs(1);
  o.updatedAt = kMorning.addSecs(2);
  return o;
}

}  // namespace

class SalesModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // `extra` completes an order that has only its required keys; "throws" when the read must fail.
  void orderReads_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("saleType");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("lines");
    // saleType doubles as the "throws" marker and lines is linesOf's text. A null sale_type reads
    // as "cash" like a missing one; total '1200.50' gives 1200.5 and 'abc' gives 0. For a line, a
    // readable line_total wins over total_price, which fills in only when line_total is missing or
    // null.
    QTest::newRow("bare") << QByteArray() << "cash" << 0.0 << "none";
    QTest::newRow("sale type null") << QByteArray(",'sale_type':null") << "cash" << 0.0 << "none";
    QTest::newRow("credit") << QByteArray(",'sale_type':'credit'") << "credit" << 0.0 << "none";
    QTest::newRow("total as text") << QByteArray(",'total_amount':'1200.50'") << "cash" << 1200.5 << "none";
    QTest::newRow("total not a number") << QByteArray(",'total_amount':'abc'") << "cash" << 0.0 << "none";
    QTest::newRow("items null") << QByteArray(",'items':null") << "cash" << 0.0 << "none";
    QTest::newRow("items empty") << QByteArray(",'items':[]") << "cash" << 0.0 << "";
    QTest::newRow("total_price only") << QByteArray(",'items':[{'id':'l1','total_price':150}]") << "cash" << 0.0
                                      << "150";
    QTest::newRow("line_total null") << QByteArray(",'items':[{'id':'l1','line_total':null,'total_price':150}]")
                                     << "cash" << 0.0 << "150";
    QTest::newRow("line_total wins") << QByteArray(",'items':[{'id':'l1','line_total':'120','total_price':150}]")
                                     << "cash" << 0.0 << "120";
    // A time with Z reads as UTC; one with no offset must read as local time with its 123 ms kept.
    QTest::newRow("times in UTC and local") << QByteArray(
                                                   ",'ordered_at':'2026-12-15T07:30:00Z',"
                                                   "'updated_at':'2026-12-15T10:30:00.123'")
                                            << "cash" << 0.0 << "none";
    // Each throwing row breaks one required text, a time, or the shape of the items list or a
    // line; its other columns are unused.
    QTest::newRow("no id") << QByteArray(",'id':null") << "throws" << 0.0 << "";
    QTest::newRow("tenant not text") << QByteArray(",'tenant_id':7") << "throws" << 0.0 << "";
    QTest::newRow("no status") << QByteArray(",'status':null") << "throws" << 0.0 << "";
    QTest::newRow("customer name not text") << QByteArray(",'customer_name':5") << "throws" << 0.0 << "";
    QTest::newRow("time not ISO") << QByteArray(",'ordered_at':'yesterday'") << "throws" << 0.0 << "";
    QTest::newRow("line without id") << QByteArray(",'items':[{'line_total':5}]") << "throws" << 0.0 << "";
    QTest::newRow("line not an object") << QByteArray(",'items':[5]") << "throws" << 0.0 << "";
    QTest::newRow("items not a list") << QByteArray(",'items':{}") << "throws" << 0.0 << "";
  }
  void orderReads() {
    QFETCH(QByteArray, extra);
    QFETCH(QString, saleType);
    QFETCH(double, total);
    QFETCH(QString, lines);
    // The three required keys come first and the row's keys are laid over them, so a row can also
    // null or retype a required key; extra.mid(1) drops the leading comma so the row parses as an
    // object of its own.
    QJsonObject json = obj("{'id':'o1','tenant_id':'t1','status':'completed'}");
    const QJsonObject changes = obj("{" + extra.mid(1) + "}");
    for (auto it = changes.begin(); it != changes.end(); ++it) json.insert(it.key(), it.value());
    if (saleType == "throws") {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, SaleOrder::fromJson(json));
      return;
    }
    const SaleOrder o = SaleOrder::fromJson(json);
    QCOMPARE(o.saleType, saleType);
    QCOMPARE(o.totalAmount, total);
    QCOMPARE(linesOf(o), lines);
    // No row sends tax_amount, so it must stay nullopt rather than become 0.
    QCOMPARE(o.taxAmount, std::nullopt);
    // Only the times row sends ordered_at; its updated_at without offset must equal a local-time
    // QDateTime.
    if (json.contains("ordered_at")) {
      QCOMPARE(*o.orderedAt, QDateTime(QDate(2026, 12, 15), QTime(7, 30), Qt::UTC));
      QCOMPARE(*o.updatedAt, QDateTime(QDate(2026, 12, 15), QTime(10, 30, 0, 123)));
    }
  }

  // Quantity sent as text '2' reads as 2.0, a null discount as 0.0, and the absent product_id
  // stays nullopt beside the service id.
  void lineAndCustomerRead() {
    const SaleOrderItem line = SaleOrderItem::fromJson(
        obj("{'id':'l1','sale_order_id':'o1','service_id':'svc-1','product_name':'Repair','quantity':'2',"
            "'unit_price':1500,'discount':null,'line_total':3000}"));
    QCOMPARE(line.serviceId, QString("svc-1"));
    QCOMPARE(line.productId, std::nullopt);
    QCOMPARE(line.quantity, 2.0);
    QCOMPARE(line.discount, 0.0);

    const Customer c =
        Customer::fromJson(obj("{'id':'c1','tenant_id':'t1','name':'Neema','phone':'+255713111222','is_active':null,"
                               "'created_at':'2026-12-01T08:00:00Z'}"));
    // A null is_active reads as true; only an explicit false, checked at the end, turns it off.
    QVERIFY(c.isActive);
    QCOMPARE(c.email, std::nullopt);
    QCOMPARE(c.phone, QString("+255713111222"));
    QCOMPARE(*c.createdAt, QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC));
    QVERIFY(!Customer::fromJson(obj("{'id':'c1','tenant_id':'t1','name':'N','is_active':false}")).isActive);
  }

  // Each row breaks one field: no name, is_active as text instead of a bool, phone as a number, or
  // a time that isn't ISO.
  void customerReadFails_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no name") << QByteArray("{'id':'c1','tenant_id':'t1'}");
    QTest::newRow("active as text") << QByteArray("{'id':'c1','tenant_id':'t1','name':'N','is_active':'yes'}");
    QTest::newRow("phone as number") << QByteArray("{'id':'c1','tenant_id':'t1','name':'N','phone':255}");
    QTest::newRow("malformed time") << QByteArray("{'id':'c1','tenant_id':'t1','name':'N','updated_at':'15/12'}");
  }
  void customerReadFails() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Customer::fromJson(obj(json)));
  }

  void orderWriterKeepsItsKeysInOrder() {
    SaleOrder bare;
    bare.id = "o1";
    bare.tenantId = "t1";
    bare.status = "completed";
    // Unset optionals customer_id, customer_name, tax_amount and notes are written as null, and
    // total_amount 0 is still written, while unset times and items are left out.
    const OrderedJsonObject written = bare.toJson();
    QCOMPARE(written.toJson(),
             QByteArray(R"({"id":"o1","tenant_id":"t1","customer_id":null,"customer_name":null,"status":"completed",)"
                        R"("total_amount":0,"tax_amount":null,"notes":null})"));

    // copyWith gives the credit order one line; the times and items then join the keys, and
    // created_at, a second after kMorning, is written in UTC with milliseconds as 07:30:06.120Z.
    const OrderedJsonObject full = creditOrder().copyWith({serviceLine()}).toJson();
    QCOMPARE(full.keys(), (QStringList{"id", "tenant_id", "customer_id", "customer_name", "status", "total_amount",
                                       "tax_amount", "notes", "created_at", "updated_at", "items"}));
    QCOMPARE(full.value("created_at").toString(), QString("2026-12-15T07:30:06.120Z"));
    const QJsonArray items = full.value("items").toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].toObject().value("service_id").toString(), QString("svc-1"));
    // An empty list is still written.
    QCOMPARE(creditOrder().copyWith({}).toJson().value("items"), QJsonValue(QJsonArray{}));
  }

  void lineAndCustomerWritersKeepTheirKeysInOrder() {
    // Unlike the order, the line writer omits unset ids: serviceLine shows no sale_order_id or
    // product_id, and productLine swaps service for product and gains sale_order_id and
    // product_unit in their fixed places.
    QCOMPARE(serviceLine().toJson().toJson(),
             QByteArray(R"({"id":"l1","service_id":"svc-1","product_name":"Repair","quantity":2,"unit_price":1500,)"
                        R"("discount":100,"line_total":2900})"));
    SaleOrderItem productLine = serviceLine();
    productLine.serviceId.reset();
    productLine.saleOrderId = "o1";
    productLine.productId = "p1";
    productLine.productUnit = "kg";
    QCOMPARE(productLine.toJson().keys(),
             (QStringList{"id", "sale_order_id", "product_id", "product_name", "product_unit", "quantity", "unit_price",
                          "discount", "line_total"}));

    // Customer writes an unset email and address as null but adds created_at and updated_at only
    // once set, after the seven fixed keys, hence mid(7).
    Customer c;
    c.id = "c1";
    c.tenantId = "t1";
    c.name = "Neema";
    c.phone = "+255713111222";
    c.isActive = false;
    QCOMPARE(c.toJson().toJson(),
             QByteArray(R"({"id":"c1","tenant_id":"t1","name":"Neema","email":null,"phone":"+255713111222",)"
                        R"("address":null,"is_active":false})"));
    c.createdAt = kMorning;
    c.updatedAt = kMorning;
    QCOMPARE(c.toJson().keys().mid(7), (QStringList{"created_at", "updated_at"}));
  }

  // copyWith must carry each scalar over and replace only items; the original's items are still
  // nullopt afterwards.
  void copyWithKeepsEveryField() {
    const SaleOrder original = creditOrder();
    const SaleOrder copy = original.copyWith({serviceLine()});
    QCOMPARE(copy.id, original.id);
    QCOMPARE(copy.tenantId, original.tenantId);
    QCOMPARE(copy.customerId, original.customerId);
    QCOMPARE(copy.customerName, original.customerName);
    QCOMPARE(copy.orderNumber, original.orderNumber);
    QCOMPARE(copy.saleType, QString("credit"));
    QCOMPARE(copy.status, original.status);
    QCOMPARE(copy.totalAmount, original.totalAmount);
    QCOMPARE(copy.taxAmount, original.taxAmount);
    QCOMPARE(copy.subtotal, original.subtotal);
    QCOMPARE(copy.paymentMethod, original.paymentMethod);
    QCOMPARE(copy.notes, original.notes);
    QCOMPARE(copy.invoiceId, original.invoiceId);
    QCOMPARE(copy.orderedAt, original.orderedAt);
    QCOMPARE(copy.createdAt, original.createdAt);
    QCOMPARE(copy.updatedAt, original.updatedAt);
    QVERIFY(copy.items);
    QCOMPARE(copy.items->at(0).id, QString("l1"));
    QCOMPARE(original.items, std::nullopt);
  }

  // shortNumber prefers a server orderNumber; without one it is the id's first 8 characters
  // upper-cased, or the whole id when shorter ('ab1' gives 'AB1'). 'Completed' with a capital
  // still counts as completed, so that check ignores case, while isPending is compared with an
  // exact match on 'pending'.
  void derivedValues_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("number");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("shortNumber");
    QTest::addColumn<bool>("completed");
    QTest::newRow("device order") << "3f2a9c1e-7b00-4000-8000-000000000000" << std::optional<QString>() << "Completed"
                                  << "3F2A9C1E" << true;
    QTest::newRow("short id") << "ab1" << std::optional<QString>() << "pending"
                              << "AB1" << false;
    QTest::newRow("server number") << "3f2a9c1e" << std::optional<QString>("SO-0001") << "cancelled"
                                   << "SO-0001" << false;
  }
  void derivedValues() {
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, number);
    QFETCH(QString, status);
    QFETCH(QString, shortNumber);
    QFETCH(bool, completed);
    SaleOrder o;
    o.id = id;
    o.orderNumber = number;
    o.status = status;
    QCOMPARE(o.shortNumber(), shortNumber);
    QCOMPARE(o.isCompleted(), completed);
    QCOMPARE(o.isPending(), status == "pending");
  }

  // `extra` completes a payment that has its id, invoice and method; "throws" when it must fail.
  void paymentReads_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<double>("amount");
    QTest::addColumn<std::optional<QString>>("mobileRef");
    QTest::addColumn<bool>("fails");
    // paid is a valid payment time equal to kMorning. Rows that must read include it: a missing
    // amount or 'lots' gives 0. A missing or null paid_at throws, so it is required, and so does a
    // numeric mobile_ref.
    const QByteArray paid = ",'paid_at':'2026-12-15T07:30:05.120Z'";
    QTest::newRow("mobile ref null") << paid + ",'amount':5000,'mobile_ref':null" << 5000.0 << std::optional<QString>()
                                     << false;
    QTest::newRow("mobile ref") << paid + ",'amount':5000,'mobile_ref':'QK7P2'" << 5000.0
                                << std::optional<QString>("QK7P2") << false;
    QTest::newRow("amount as text") << paid + ",'amount':'2500.75'" << 2500.75 << std::optional<QString>() << false;
    QTest::newRow("amount missing") << paid << 0.0 << std::optional<QString>() << false;
    QTest::newRow("amount not a number") << paid + ",'amount':'lots'" << 0.0 << std::optional<QString>() << false;
    QTest::newRow("no payment time") << QByteArray(",'amount':5000") << 0.0 << std::optional<QString>() << true;
    QTest::newRow("payment time null") << QByteArray(",'paid_at':null") << 0.0 << std::optional<QString>() << true;
    QTest::newRow("mobile ref as number") << paid + ",'mobile_ref':42" << 0.0 << std::optional<QString>() << true;
  }
  void paymentReads() {
    QFETCH(QByteArray, extra);
    QFETCH(double, amount);
    QFETCH(std::optional<QString>, mobileRef);
    QFETCH(bool, fails);
    // id, invoice and method are fixed here; each row's extra starts with a comma and supplies the
    // rest.
    const QJsonObject json = obj("{'id':'pay-1','invoice_id':'inv-1','method':'mobile_money'" + extra + "}");
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, Payment::fromJson(json));
      return;
    }
    const Payment p = Payment::fromJson(json);
    QCOMPARE(p.amount, amount);
    QCOMPARE(p.mobileRef, mobileRef);
    QCOMPARE(p.paidAt, kMorning);
    QCOMPARE(p.invoiceId, QString("inv-1"));
  }

  // Keys arrive scrambled and the amount as text; the written bytes follow a fixed order, turn
  // '5000.5' into a number, write the absent mobile_ref as null and keep the time's milliseconds.
  void paymentWriterKeepsTableOrder() {
    const Payment p = Payment::fromJson(
        obj("{'paid_at':'2026-12-15T07:30:05.120Z','amount':'5000.5','method':'cash','invoice_id':'inv-1',"
            "'id':'pay-1'}"));
    QCOMPARE(p.toJson().toJson(), QByteArray(R"({"id":"pay-1","invoice_id":"inv-1","amount":5000.5,"method":"cash",)"
                                             R"("mobile_ref":null,"paid_at":"2026-12-15T07:30:05.120Z"})"));
  }
};

// Registers the class with the suite's test registry; the moc include supplies its Q_OBJECT code.
ZORVEK_TEST(SalesModelsTest);
#include "test_sales_models.moc"
