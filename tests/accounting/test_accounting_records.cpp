/*
 * Table-driven Qt tests for the JSON readers and writers of the accounting records. Fixtures are
 * written with single quotes and turned into real JSON by obj. Reader lambdas let one data table
 * feed records of several types into a single slot that expects JsonTypeError. The tests pin down
 * which fields fail the whole read (required times, text fields given other types, the amount due)
 * and which fall back to 0 or false. They also check how times round-trip, the key order each
 * writer emits, and how daily reports read sparse or mistyped sections.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

#include "models/accounting_models.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// JSON written with single quotes, to keep the test data readable.
QJsonObject obj(const QByteArray& json) {
  // Every single quote becomes a double quote, so fixture text cannot hold an apostrophe. Input
  // that fails to parse gives an empty object, not an error.
  return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

// Base fields that rows extend with more keys. The expense lacks incurred_at, so on its own its
// read throws.
const QByteArray kExpense = "'id':'e1','tenant_id':'t1','description':'Kodi'";
const QByteArray kInvoice = "'id':'i1','tenant_id':'t1','status':'issued'";

using Reader = std::function<void(const QJsonObject&)>;
// Each Reader runs the record's reader and discards the result. A data row can therefore pick the
// record type, while the test only watches for the throw.
Reader expense() {
  return [](const QJsonObject& j) { Expense::fromJson(j); };
}
Reader invoice() {
  return [](const QJsonObject& j) { Invoice::fromJson(j); };
}
Reader taxRate() {
  return [](const QJsonObject& j) { TaxRate::fromJson(j); };
}
Reader category() {
  return [](const QJsonObject& j) { ExpenseCategory::fromJson(j); };
}
Reader dailyReport() {
  return [](const QJsonObject& j) { DailyReport::fromJson(j); };
}

}  // namespace

// Registers Reader as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Reader)

class AccountingRecordsTest : public QObject {
  Q_OBJECT

 private slots:
  void expenseAmountIsLenient_data() {
    QTest::addColumn<QByteArray>("amount");
    QTest::addColumn<double>("read");
    // Numbers and numeric text parse as amounts; null, an absent key and non-numeric text all read
    // as 0 instead of failing.
    QTest::newRow("number") << QByteArray(",'amount':250") << 250.0;
    QTest::newRow("numeric text") << QByteArray(",'amount':'1500.50'") << 1500.5;
    QTest::newRow("null") << QByteArray(",'amount':null") << 0.0;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("not a number") << QByteArray(",'amount':'abc'") << 0.0;
  }
  void expenseAmountIsLenient() {
    QFETCH(QByteArray, amount);
    QFETCH(double, read);
    // The incurred time is supplied so only the amount varies; without it the read would throw.
    QCOMPARE(Expense::fromJson(obj("{" + kExpense + ",'incurred_at':'2025-03-01T08:30:00Z'" + amount + "}")).amount,
             read);
  }

  // What a record cannot do without, or cannot take in another type, fails the whole read.
  void unreadableRecordsFail_data() {
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("expense without incurred time") << expense() << "{" + kExpense + "}";
    QTest::newRow("expense with incurred time null") << expense() << "{" + kExpense + ",'incurred_at':null}";
    QTest::newRow("expense with a malformed incurred time")
        << expense() << "{" + kExpense + ",'incurred_at':'yesterday morning'}";
    // A numeric timestamp is refused in place of a time string.
    QTest::newRow("expense with a numeric incurred time") << expense() << "{" + kExpense + ",'incurred_at':1740817800}";
    QTest::newRow("expense with a numeric description")
        << expense() << QByteArray("{'id':'e1','tenant_id':'t1','description':42,'incurred_at':'2025-03-01'}");
    QTest::newRow("expense with a numeric category")
        << expense() << "{" + kExpense + ",'incurred_at':'2025-03-01','category_id':7}";
    QTest::newRow("expense with a malformed creation time")
        << expense() << "{" + kExpense + ",'incurred_at':'2025-03-01','created_at':'soon'}";
    QTest::newRow("category without a name") << category() << QByteArray("{'id':'c1','tenant_id':'t1'}");
    QTest::newRow("invoice without a status")
        << invoice() << QByteArray("{'id':'i1','tenant_id':'t1','amount_due':900,'amount_paid':0}");
    QTest::newRow("invoice with a malformed due date")
        << invoice() << "{" + kInvoice + ",'amount_due':900,'amount_paid':0,'due_at':'next week'}";
    // What is owed is never defaulted: an amount due that is not there, or does not read, refuses
    // the invoice.
    QTest::newRow("invoice without amount due") << invoice() << "{" + kInvoice + ",'amount_paid':0}";
    QTest::newRow("invoice with amount due null")
        << invoice() << "{" + kInvoice + ",'amount_due':null,'amount_paid':0}";
    QTest::newRow("invoice with amount due in words")
        << invoice() << "{" + kInvoice + ",'amount_due':'elfu tisa','amount_paid':0}";
    // Digits grouped with a comma are not parsed, so "9,000" fails just like words.
    QTest::newRow("invoice with amount due grouped")
        << invoice() << "{" + kInvoice + ",'amount_due':'9,000','amount_paid':0}";
    QTest::newRow("invoice with amount due as a flag")
        << invoice() << "{" + kInvoice + ",'amount_due':true,'amount_paid':0}";
    // The flags accept only JSON booleans: both 1 and the text "true" fail.
    QTest::newRow("tax rate active as 1")
        << taxRate() << QByteArray("{'id':'r1','tenant_id':'t1','name':'VAT','is_active':1}");
    QTest::newRow("tax rate default as text")
        << taxRate() << QByteArray("{'id':'r1','tenant_id':'t1','name':'VAT','is_default':'true'}");
  }
  void unreadableRecordsFail() {
    QFETCH(Reader, read);
    QFETCH(QByteArray, json);
    // The row passes only if exactly this exception type is thrown.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, read(obj(json)));
  }

  // What was paid reads leniently, as the table's column defaults: a missing or unreadable amount
  // paid is 0, which shows the whole amount still due.
  void invoiceAmountPaidIsLenient_data() {
    QTest::addColumn<QByteArray>("paid");
    QTest::addColumn<double>("read");
    QTest::newRow("number") << QByteArray(",'amount_paid':5000") << 5000.0;
    QTest::newRow("numeric text") << QByteArray(",'amount_paid':'2500.50'") << 2500.5;
    QTest::newRow("missing") << QByteArray() << 0.0;
    QTest::newRow("null") << QByteArray(",'amount_paid':null") << 0.0;
    QTest::newRow("in words") << QByteArray(",'amount_paid':'elfu tano'") << 0.0;
    // Even the text "NaN" reads as 0 for the amount paid.
    QTest::newRow("NaN") << QByteArray(",'amount_paid':'NaN'") << 0.0;
  }
  void invoiceAmountPaidIsLenient() {
    QFETCH(QByteArray, paid);
    QFETCH(double, read);
    const Invoice i = Invoice::fromJson(obj("{" + kInvoice + ",'amount_due':9000" + paid + "}"));
    QCOMPARE(i.amountPaid, read);
    // The amount due is checked as well, to show the lenient paid field leaves it untouched.
    QCOMPARE(i.amountDue, 9000.0);
  }

  void taxRateFlagsAreFalseUnlessTrue_data() {
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("isActive");
    // Absent or null flags read false, and given booleans pass through unchanged.
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("null") << QByteArray(",'is_default':null,'is_active':null") << false << false;
    QTest::newRow("given") << QByteArray(",'is_default':false,'is_active':true") << false << true;
  }
  void taxRateFlagsAreFalseUnlessTrue() {
    QFETCH(QByteArray, flags);
    QFETCH(bool, isDefault);
    QFETCH(bool, isActive);
    // The rate sent as the text "18" still reads as 18.0.
    const TaxRate rate = TaxRate::fromJson(obj("{'id':'r1','tenant_id':'t1','name':'VAT','rate':'18'" + flags + "}"));
    QCOMPARE(rate.isDefault, isDefault);
    QCOMPARE(rate.isActive, isActive);
    QCOMPARE(rate.rate, 18.0);
  }

  // A UTC time goes back with "Z" and milliseconds, a zoneless one stays local, an offset reads as
  // the same instant in UTC.
  void expenseTimesRoundTrip_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<Qt::TimeSpec>("zone");
    QTest::addColumn<QString>("written");
    QTest::newRow("utc") << "2025-03-01T08:30:00Z" << Qt::UTC << "2025-03-01T08:30:00.000Z";
    QTest::newRow("local") << "2025-03-01T08:30:00" << Qt::LocalTime << "2025-03-01T08:30:00.000";
    // An offset of +03:00 is converted to UTC three hours earlier, so 08:30 becomes 05:30Z.
    QTest::newRow("offset") << "2025-03-01T08:30:00+03:00" << Qt::UTC << "2025-03-01T05:30:00.000Z";
    QTest::newRow("milliseconds") << "2025-03-01T08:30:00.250Z" << Qt::UTC << "2025-03-01T08:30:00.250Z";
  }
  void expenseTimesRoundTrip() {
    QFETCH(QString, sent);
    QFETCH(Qt::TimeSpec, zone);
    QFETCH(QString, written);
    QJsonObject json = obj("{" + kExpense + "}");
    json["incurred_at"] = sent;
    const Expense e = Expense::fromJson(json);
    // The time spec separates a zoneless time (LocalTime) from a zoned one (UTC).
    QCOMPARE(e.incurredAt.timeSpec(), zone);
    const OrderedJsonObject out = e.toJson();
    QCOMPARE(out.value("incurred_at").toString(), written);
    // An absent creation time is written as null, not left out.
    QVERIFY(out.value("created_at").isNull());
    // Reading the written form back gives the same instant, which closes the round trip.
    QCOMPARE(Expense::fromJson(out.toObject()).incurredAt, e.incurredAt);
  }

  // Writers keep every key in the record's order, absent values as null.
  void writersKeepTheirKeyOrder_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    // The keys arrive in reverse order, so the output order can only come from the writer.
    const Expense e = Expense::fromJson(
        obj("{'receipt_ref':'R-9','created_at':'2025-03-02T09:00:00Z','incurred_at':'2025-03-01T08:30:00Z',"
            "'amount':'1500.50','description':'Kodi','category_name':'Rent','category_id':'c1','tenant_id':'t1',"
            "'id':'e1'}"));
    // The amount given as text "1500.50" is written as the number 1500.5.
    QTest::newRow("expense") << e.toJson().toJson()
                             << QByteArray(R"({"id":"e1","tenant_id":"t1","category_id":"c1","category_name":"Rent",)"
                                           R"("description":"Kodi","amount":1500.5,"receipt_ref":"R-9",)"
                                           R"("incurred_at":"2025-03-01T08:30:00.000Z",)"
                                           R"("created_at":"2025-03-02T09:00:00.000Z"})");
    // An unknown status is kept as sent, and the amounts given as numeric text are written as the
    // numbers 900 and 0.
    const Invoice bare =
        Invoice::fromJson(obj("{'status':'weird','tenant_id':'t1','id':'i1','amount_due':'900','amount_paid':'0'}"));
    QTest::newRow("invoice without dates")
        << bare.toJson().toJson()
        << QByteArray(R"({"id":"i1","tenant_id":"t1","order_id":null,"customer_id":null,"customer_name":null,)"
                      R"("invoice_number":null,"status":"weird","amount_due":900,"amount_paid":0,"issued_at":null,)"
                      R"("due_at":null,"created_at":null,"updated_at":null})");
    const Invoice full = Invoice::fromJson(
        obj("{'updated_at':'2025-03-04T00:00:00Z','created_at':'2025-03-01T00:00:00Z','due_at':'2025-03-31T00:00:00Z',"
            "'issued_at':'2025-03-01T10:00:00Z','amount_paid':5000,'amount_due':12000.5,'status':'issued',"
            "'invoice_number':'INV-7','customer_name':'Neema','customer_id':'cu1','order_id':'o1','tenant_id':'t1',"
            "'id':'i2'}"));
    QTest::newRow("invoice") << full.toJson().toJson()
                             << QByteArray(
                                    R"({"id":"i2","tenant_id":"t1","order_id":"o1","customer_id":"cu1",)"
                                    R"("customer_name":"Neema","invoice_number":"INV-7","status":"issued",)"
                                    R"("amount_due":12000.5,"amount_paid":5000,)"
                                    R"("issued_at":"2025-03-01T10:00:00.000Z","due_at":"2025-03-31T00:00:00.000Z",)"
                                    R"("created_at":"2025-03-01T00:00:00.000Z",)"
                                    R"("updated_at":"2025-03-04T00:00:00.000Z"})");
    // is_active is missing from the input; it reads false and is still written.
    QTest::newRow("tax rate") << TaxRate::fromJson(
                                     obj("{'is_default':true,'rate':18,'name':'VAT','tenant_id':'t1','id':'r1'}"))
                                     .toJson()
                                     .toJson()
                              << QByteArray(R"({"id":"r1","tenant_id":"t1","name":"VAT","rate":18,"is_default":true,)"
                                            R"("is_active":false})");
    QTest::newRow("category")
        << ExpenseCategory::fromJson(obj("{'name':'Rent','tenant_id':'t1','id':'c1'}")).toJson().toJson()
        << QByteArray(R"({"id":"c1","tenant_id":"t1","name":"Rent"})");
  }
  void writersKeepTheirKeyOrder() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written, expected);
  }

  void reportFiguresReadLeniently() {
    // Report figures given as numeric text read as numbers, and missing ones are 0.
    const SalesSummaryReport sales = SalesSummaryReport::fromJson(obj("{'total_sales':'1500.50','total_orders':'3'}"));
    QCOMPARE(sales.totalSales, 1500.5);
    QCOMPARE(sales.totalOrders, qint64(3));
    QCOMPARE(sales.totalTax, 0.0);
    QCOMPARE(sales.averageOrderValue, 0.0);
    const ProfitLossReport pl = ProfitLossReport::fromJson(obj(
        "{'revenue':1000,'cost_of_goods_sold':'600','gross_profit':999,'operating_expenses':'x','net_profit':-250.5}"));
    QCOMPARE(pl.revenue, 1000.0);
    QCOMPARE(pl.costOfGoodsSold, 600.0);
    QCOMPARE(pl.grossProfit, 999.0);  // as sent, not worked out
    QCOMPARE(pl.operatingExpenses, 0.0);
    QCOMPARE(pl.netProfit, -250.5);
    const TaxSummaryReport tax =
        TaxSummaryReport::fromJson(obj("{'total_collected':'180.25','total_paid':null,'net_tax_liability':180.25}"));
    QCOMPARE(tax.totalCollected, 180.25);
    QCOMPARE(tax.totalPaid, 0.0);
    QCOMPARE(tax.netTaxLiability, 180.25);
  }

  void orderCountsAreCutToWholeNumbers_data() {
    QTest::addColumn<QByteArray>("json");
    // Counts are truncated toward zero, whether sent as numbers or text: 4.7 and 4.9 both give 4.
    QTest::newRow("4.0") << QByteArray("{'total_orders':4.0}");
    QTest::newRow("'4.7'") << QByteArray("{'total_orders':'4.7'}");
    QTest::newRow("4.9") << QByteArray("{'total_orders':4.9}");
  }
  void orderCountsAreCutToWholeNumbers() {
    QFETCH(QByteArray, json);
    QCOMPARE(SalesSummaryReport::fromJson(obj(json)).totalOrders, qint64(4));
  }

  void dailyReportWithoutPayloadIsEmpty() {
    // Fixes the clock so the values the reader takes from now can be compared exactly.
    ScopedManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(6, 0)));
    const DailyReport r = DailyReport::fromJson(obj("{'id':'report-0','period_start':'2026-12-13T21:00:00Z'}"));
    QCOMPARE(r.id, QString("report-0"));
    // With no report_date and no period_end, both come from the clock's now, while period_start is
    // read as sent, in UTC.
    QCOMPARE(r.reportDate, clock->now());
    QCOMPARE(r.periodStart, QDateTime(QDate(2026, 12, 13), QTime(21, 0), Qt::UTC));
    QCOMPARE(r.periodEnd, clock->now());
    QCOMPARE(r.orderCount + r.expenseCount + r.catalogCreated + r.catalogUpdated + r.catalogArchived +
                 r.customersCreated + r.customersUpdated,
             qint64(0));
    QCOMPARE(r.salesTotal + r.salesTax + r.expenseTotal, 0.0);
    QVERIFY(r.expenseItems.isEmpty() && r.catalogItems.isEmpty() && r.customerItems.isEmpty());
  }

  void dailyReportReadsItsSections() {
    const DailyReport r = DailyReport::fromJson(
        obj("{'id':7,'tenant_id':'t1','report_date':'2026-12-14','payload':{"
            "'sales':{'order_count':'4','total':'12500','tax':0},"
            "'expenses':{'count':2,'total':25000.5,'items':[{'description':'LUKU','amount':'20000'},3,"
            "{'description':null,'amount':5000.5}]},"
            "'catalog':{'created':1,'updated':2.0,'archived':null,'items':[{'action':'created','summary':'Added milk',"
            "'description':9},{'summary':null,'description':'Price changed'},{'summary':null,'description':null},'x']},"
            "'customers':null}}"));
    QCOMPARE(r.id, QString("7"));
    // A date-only report_date reads as midnight of that day in local time.
    QCOMPARE(r.reportDate, QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    QCOMPARE(r.orderCount, qint64(4));
    QCOMPARE(r.salesTotal, 12500.0);
    QCOMPARE(r.expenseCount, qint64(2));
    QCOMPARE(r.expenseTotal, 25000.5);
    // The items list holds two objects and the number 3. The non-object is dropped, and the null
    // description reads as empty text.
    QCOMPARE(r.expenseItems.size(), 2);
    QCOMPARE(r.expenseItems[0].description, QString("LUKU"));
    QCOMPARE(r.expenseItems[0].amount, 20000.0);
    QCOMPARE(r.expenseItems[1].description, QString());
    // An updated count of 2.0 reads as 2, and a null archived count reads as 0.
    QCOMPARE(r.catalogUpdated, qint64(2));
    QCOMPARE(r.catalogArchived, qint64(0));
    QStringList summaries;
    for (const DailyReportItem& item : r.catalogItems) summaries << item.summary;
    // A null summary falls back to the description, both null give empty text, and the string item
    // "x" is dropped. A numeric description is ignored when a summary is present.
    QCOMPARE(summaries, QStringList({"Added milk", "Price changed", ""}));
    QCOMPARE(r.catalogItems[0].action, std::optional<QString>("created"));
    // A null customers section gives zero counts and no items.
    QCOMPARE(r.customersCreated, qint64(0));
    QVERIFY(r.customerItems.isEmpty());
  }

  void malformedDailyReportsFail_data() {
    QTest::addColumn<Reader>("read");
    QTest::addColumn<QByteArray>("json");
    // A section of the wrong JSON type fails the whole report, unlike a null one, which reads as
    // empty.
    QTest::newRow("payload a list") << dailyReport() << QByteArray("{'payload':[]}");
    QTest::newRow("sales a text") << dailyReport() << QByteArray("{'payload':{'sales':'none'}}");
    QTest::newRow("customers a number") << dailyReport() << QByteArray("{'payload':{'customers':3}}");
    QTest::newRow("items an object") << dailyReport() << QByteArray("{'payload':{'catalog':{'items':{}}}}");
    // A resource id must be text; a number fails the read.
    QTest::newRow("numeric resource id")
        << dailyReport() << QByteArray("{'payload':{'customers':{'items':[{'resource_id':12,'summary':'x'}]}}}");
    QTest::newRow("numeric summary") << dailyReport()
                                     << QByteArray("{'payload':{'catalog':{'items':[{'summary':1}]}}}");
    // Here no summary is given, so a description that is not text fails the read.
    QTest::newRow("numeric description without summary")
        << dailyReport() << QByteArray("{'payload':{'catalog':{'items':[{'description':true}]}}}");
    QTest::newRow("numeric expense description")
        << dailyReport() << QByteArray("{'payload':{'expenses':{'items':[{'description':5,'amount':1}]}}}");
  }
  void malformedDailyReportsFail() {
    QFETCH(Reader, read);
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, read(obj(json)));
  }
};

ZORVEK_TEST(AccountingRecordsTest);
#include "test_accounting_records.moc"
