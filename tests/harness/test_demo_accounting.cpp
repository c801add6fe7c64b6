/*
 * Checks the demo server's accounting routes end to end: expenses and their categories, invoices,
 * tax rates, the range reports and the daily reports. Each test builds its own DemoServer, takes
 * the owner's token and sends REST requests. It then compares the JSON answers, or models parsed
 * from them, with the seeded data and with each other. Every test function and every data row gets
 * a fresh server, so an edit, deletion or new default made in one never reaches another. The
 * helpers below take the items array out of list answers, build whole-day date-range queries and
 * sum money fields with cent rounding.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cmath>

#include "demo_server.h"
#include "models/accounting_models.h"
#include "support/test_registry.h"

using namespace demo_test;

namespace {

// List routes wrap their records in an "items" array; if the key is missing this yields an empty
// array, so size checks fail instead of crashing.
QJsonArray itemsOf(const Answer& a) { return a.object().value("items").toArray(); }

QString range(const QDate& from, const QDate& to) {
  return "start_date=" + from.toString(Qt::ISODate) + "T00:00:00.000&end_date=" + to.toString(Qt::ISODate) +
         "T23:59:59.000";
}

// Adds one numeric field across records and rounds to cents, so float error cannot break an
// equality check: 0.1 + 0.2 comes out as 0.3. A record without the field adds 0.
double sumOf(const QJsonArray& records, const char* key) {
  double sum = 0;
  for (const auto& v : records) sum += v.toObject().value(key).toDouble();
  return std::round(sum * 100) / 100;
}

}  // namespace

class DemoAccountingTest : public QObject {
  Q_OBJECT
 private slots:
  // About forty expenses over six weeks in four categories, some today, newest first and readable
  // by the app; the filters narrow them.
  void expensesCoverSixWeeks() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    // limit=100 takes the whole seeded set in one page, so the order and category checks below see
    // every expense.
    const QJsonArray all = itemsOf(demo.send("GET", "/accounting/expenses?skip=0&limit=100", {}, token));
    QVERIFY2(all.size() >= 40, qPrintable(QString::number(all.size())));
    QSet<QString> categories;
    // Starts at midnight after demoDay, so the first record passes the <= check even if it is
    // dated late today.
    QDateTime previous = QDateTime(demoDay.addDays(1), QTime(0, 0));
    for (const auto& v : all) {
      const Expense e = Expense::fromJson(v.toObject());
      // Each incurredAt must be no later than the one before it, which means newest first; equal
      // timestamps are allowed.
      QVERIFY(e.incurredAt <= previous);
      previous = e.incurredAt;
      // A record without a category adds an empty string, which would count as an extra category
      // and break the count of 4.
      categories << e.categoryId.value_or(QString());
      QVERIFY(!v.toObject().contains("user_id"));
    }
    QCOMPARE(categories.size(), 4);
    // After the loop, previous holds the oldest expense, and its local date must lie at least 35
    // days before demoDay.
    QVERIFY(previous.toLocalTime().date() <= demoDay.addDays(-35));

    // A one-day range on demoDay must return at least three expenses, and each one's incurredAt,
    // read in local time, must fall on that day.
    const QJsonArray today = itemsOf(demo.send("GET", "/accounting/expenses?" + range(demoDay, demoDay), {}, token));
    QVERIFY(today.size() >= 3);
    for (const auto& v : today) QCOMPARE(Expense::fromJson(v.toObject()).incurredAt.toLocalTime().date(), demoDay);

    // Filters by category id; every result must carry that category's name, not only its id.
    const QJsonArray wages =
        itemsOf(demo.send("GET", "/accounting/expenses?limit=100&category_id=expcat-wages", {}, token));
    QVERIFY(!wages.isEmpty());
    for (const auto& v : wages) QCOMPARE(v.toObject().value("category_name").toString(), QString("Mishahara"));
    // A start_date that is not an ISO timestamp is answered 422 rather than ignored.
    QCOMPARE(demo.send("GET", "/accounting/expenses?start_date=today", {}, token).status, 422);
  }

  void expenseCategoriesAreListedAndCreated() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QJsonArray before = itemsOf(demo.send("GET", "/accounting/expense-categories", {}, token));
    QCOMPARE(before.size(), 4);
    // The spaces around the name are sent on purpose; the answer must hold the trimmed name, and
    // the list grows from 4 to 5.
    const Answer made = demo.send("POST", "/accounting/expense-categories", QJsonObject{{"name", " Ulinzi "}}, token);
    QCOMPARE(made.status, 201);
    QCOMPARE(ExpenseCategory::fromJson(made.object()).name, QString("Ulinzi"));
    QCOMPARE(itemsOf(demo.send("GET", "/accounting/expense-categories", {}, token)).size(), 5);
    // A second category named "kodi" is answered 409.
    QCOMPARE(demo.send("POST", "/accounting/expense-categories", QJsonObject{{"name", "kodi"}}, token).status, 409);
    // A name of a single space trims to nothing and is refused with 422.
    QCOMPARE(demo.send("POST", "/accounting/expense-categories", QJsonObject{{"name", " "}}, token).status, 422);
  }

  void expensesAreEditedAndDeleted() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    // Only category_id, description and amount are sent; the answer's categoryName must follow the
    // new category_id.
    const Answer edited =
        demo.send("PUT", "/accounting/expenses/exp-seed-05",
                  QJsonObject{{"category_id", "expcat-transport"}, {"description", "Teksi"}, {"amount", 8000}}, token);
    QCOMPARE(edited.status, 200);
    const Expense e = Expense::fromJson(edited.object());
    QCOMPARE(e.description, QString("Teksi"));
    QCOMPARE(e.amount, 8000.0);
    QCOMPARE(e.categoryName, std::optional<QString>("Usafiri"));
    // An amount of 0 is refused with 422.
    QCOMPARE(demo.send("PUT", "/accounting/expenses/exp-seed-05", QJsonObject{{"amount", 0}}, token).status, 422);
    QCOMPARE(demo.send("PUT", "/accounting/expenses/exp-none", QJsonObject{{"amount", 5}}, token).status, 404);

    QCOMPARE(demo.send("DELETE", "/accounting/expenses/exp-seed-05", {}, token).status, 204);
    // A second DELETE of the same id gets 404, so the first one really removed the record.
    QCOMPARE(demo.send("DELETE", "/accounting/expenses/exp-seed-05", {}, token).status, 404);
    // The list is read back to show the deleted id is gone from it, not only answered 204.
    for (const auto& v : itemsOf(demo.send("GET", "/accounting/expenses?limit=100", {}, token)))
      QVERIFY(v.toObject().value("id").toString() != "exp-seed-05");
  }

  // Every status, a draft without a number and a part-paid invoice, in the REST form.
  void invoicesComeInEveryStatus() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QJsonArray all = itemsOf(demo.send("GET", "/accounting/invoices?skip=0&limit=20", {}, token));
    QSet<QString> statuses;
    bool unnumbered = false, partPaid = false;
    for (const auto& v : all) {
      // The REST form names the link order_id; the key sale_order_id must not appear.
      QVERIFY(v.toObject().contains("order_id") && !v.toObject().contains("sale_order_id"));
      const Invoice i = Invoice::fromJson(v.toObject());
      statuses << i.status;
      // The |= keeps the flag once set, so a single invoice without a number anywhere in the list
      // is enough.
      unnumbered |= !i.invoiceNumber.has_value();
      // Part paid means issued with 0 < amountPaid < amountDue: 3000 paid of 7000 counts, while 0
      // or 7000 paid does not.
      partPaid |= i.status == "issued" && i.amountPaid > 0 && i.amountPaid < i.amountDue;
    }
    // Exactly these four statuses appear and no others.
    QCOMPARE(statuses, QSet<QString>({"draft", "issued", "paid", "cancelled"}));
    QVERIFY(unnumbered);
    QVERIFY(partPaid);
    // The status filter must narrow the list to the one paid invoice, which is linked to
    // order-service.
    const QJsonArray paid = itemsOf(demo.send("GET", "/accounting/invoices?status=paid", {}, token));
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid[0].toObject().value("order_id").toString(), QString("order-service"));
    QCOMPARE(demo.send("GET", "/accounting/invoices/inv-order-2", {}, token).object().value("order_id").toString(),
             QString("order-2"));
    QCOMPARE(demo.send("GET", "/accounting/invoices/inv-none", {}, token).status, 404);
  }

  // Each row pairs an invoice in a known state with an action. Rows expecting 201 also give the
  // status it ends in; refused rows leave result empty.
  void invoicesAreIssuedAndCancelled_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    QTest::newRow("issue a draft") << "inv-draft"
                                   << "issue" << 201 << "issued";
    QTest::newRow("issue an issued one") << "inv-part-paid"
                                         << "issue" << 422 << "";
    QTest::newRow("cancel an issued one") << "inv-part-paid"
                                          << "cancel" << 201 << "cancelled";
    QTest::newRow("cancel a paid one") << "inv-paid"
                                       << "cancel" << 422 << "";
    QTest::newRow("cancel a cancelled one") << "inv-cancelled"
                                            << "cancel" << 422 << "";
    QTest::newRow("issue an unknown one") << "inv-none"
                                          << "issue" << 404 << "";
  }
  // Each row gets its own server, so cancelling inv-part-paid in one row does not change what the
  // "issue an issued one" row sees.
  void invoicesAreIssuedAndCancelled() {
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QString, result);
    DemoServer demo;
    const QString token = demo.ownerToken();
    const Answer a = demo.send("POST", "/accounting/invoices/" + id + "/" + action, {}, token);
    QCOMPARE(a.status, status);
    // Every refusal, whether 404 or 422, must carry a non-empty detail; only 201 rows go on to
    // check the body.
    if (status != 201) {
      QVERIFY(!a.object().value("detail").toString().isEmpty());
      return;
    }
    const Invoice i = Invoice::fromJson(a.object());
    QCOMPARE(i.status, result);
    // Even the draft, which had no number before, must hold one once issued.
    QVERIFY(i.invoiceNumber.has_value());
    // A follow-up GET shows the new status was stored, not only echoed back.
    QCOMPARE(demo.send("GET", "/accounting/invoices/" + id, {}, token).object().value("status").toString(), result);
  }

  // VAT is the active default; an old rate is inactive; a new default takes over from VAT.
  void taxRatesCarryTheirFlags() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    // Reads the list again on every call, so later checks see the state after the POST and PUT.
    // The map is keyed by name, so two rates with the same name would collapse into one.
    auto rates = [&] {
      QMap<QString, TaxRate> byName;
      for (const auto& v : itemsOf(demo.send("GET", "/accounting/tax-rates", {}, token))) {
        const TaxRate r = TaxRate::fromJson(v.toObject());
        byName.insert(r.name, r);
      }
      return byName;
    };
    const auto seeded = rates();
    QCOMPARE(seeded.value("VAT").rate, 18.0);
    QVERIFY(seeded.value("VAT").isDefault && seeded.value("VAT").isActive);
    // Exactly one seeded rate is inactive.
    QCOMPARE(std::count_if(seeded.begin(), seeded.end(), [](const TaxRate& r) { return !r.isActive; }), 1);

    // Posting a new rate with is_default true must take the default flag away from VAT, as the two
    // checks after it show.
    const Answer made =
        demo.send("POST", "/accounting/tax-rates",
                  QJsonObject{{"name", "Zero rated"}, {"rate", 0}, {"is_default", true}, {"is_active", true}}, token);
    QCOMPARE(made.status, 201);
    QVERIFY(!rates().value("VAT").isDefault);
    QVERIFY(rates().value("Zero rated").isDefault);
    const QString id = made.object().value("id").toString();
    // The PUT sends only is_active; the answer must show the rate turned inactive.
    const Answer edited = demo.send("PUT", "/accounting/tax-rates/" + id, QJsonObject{{"is_active", false}}, token);
    QCOMPARE(edited.status, 200);
    QVERIFY(!TaxRate::fromJson(edited.object()).isActive);
    QCOMPARE(demo.send("PUT", "/accounting/tax-rates/tax-none", QJsonObject{{"rate", 5}}, token).status, 404);
    // A rate of 180 is refused with 422.
    QCOMPARE(demo.send("POST", "/accounting/tax-rates", QJsonObject{{"name", "Too much"}, {"rate", 180}}, token).status,
             422);
  }

  // The range reports agree with the orders and expenses of the range.
  void rangeReportsFollowTheData_data() {
    // days counts back from demoDay: 0 is demoDay alone, 6 gives seven days, and 42 gives six
    // weeks plus demoDay.
    QTest::addColumn<int>("days");
    QTest::newRow("today") << 0;
    QTest::newRow("this week") << 6;
    QTest::newRow("six weeks") << 42;
  }
  // Fetches three reports and the expense list for the same range, then checks that the figures
  // agree with each other.
  void rangeReportsFollowTheData() {
    QFETCH(int, days);
    DemoServer demo;
    const QString token = demo.ownerToken();
    const QString query = range(demoDay.addDays(-days), demoDay);
    const SalesSummaryReport sales = SalesSummaryReport::fromJson(
        demo.send("GET", "/accounting/reports/sales-summary?" + query, {}, token).object());
    const Answer plAnswer = demo.send("GET", "/accounting/reports/profit-loss?" + query, {}, token);
    QCOMPARE(plAnswer.status, 200);
    const ProfitLossReport pl = ProfitLossReport::fromJson(plAnswer.object());
    const TaxSummaryReport tax =
        TaxSummaryReport::fromJson(demo.send("GET", "/accounting/reports/tax-summary?" + query, {}, token).object());
    // limit=500 is meant to take every expense in even the longest range, so the sum is not cut
    // off at one page.
    const QJsonArray expenses = itemsOf(demo.send("GET", "/accounting/expenses?limit=500&" + query, {}, token));

    QVERIFY(sales.totalSales > 0);
    // Profit-loss revenue must equal the sales summary's total for the same range.
    QCOMPARE(pl.revenue, sales.totalSales);
    QVERIFY(pl.costOfGoodsSold > 0 && pl.costOfGoodsSold < pl.revenue);
    // Gross profit is revenue minus cost, rounded to cents: 14400 − 9000 gives 5400.
    QCOMPARE(pl.grossProfit, std::round((pl.revenue - pl.costOfGoodsSold) * 100) / 100);
    // Operating expenses must equal the rounded sum of the listed expense amounts in the same
    // range.
    QCOMPARE(pl.operatingExpenses, sumOf(expenses, "amount"));
    QCOMPARE(pl.netProfit, std::round((pl.grossProfit - pl.operatingExpenses) * 100) / 100);
    // Sales count as tax-inclusive at 18%, so the tax part is 18/118 of the total: 11800 in sales
    // gives 1800 collected.
    QCOMPARE(tax.totalCollected, std::round(sales.totalSales * 18 / 118 * 100) / 100);
    QVERIFY(tax.totalPaid > 0);
    // Net liability is collected minus paid, rounded to cents.
    QCOMPARE(tax.netTaxLiability, std::round((tax.totalCollected - tax.totalPaid) * 100) / 100);

    // A start_date sent without an end_date is answered 422.
    QCOMPARE(demo.send("GET", "/accounting/reports/profit-loss?start_date=" + today("00:00:00.000"), {}, token).status,
             422);
  }

  // The two daily reports the notifications point at; one has catalog and customer changes.
  void dailyReportsMatchTheirNotifications() {
    DemoServer demo;
    const QString token = demo.ownerToken();
    const Answer latest = demo.send("GET", "/daily-reports/report-1", {}, token);
    QCOMPARE(latest.status, 200);
    const DailyReport yesterday = DailyReport::fromJson(latest.object());
    QCOMPARE(yesterday.id, QString("report-1"));
    // report-1 covers the day before demoDay: one order of 4300 and no catalog or customer
    // changes.
    QCOMPARE(yesterday.reportDate.date(), demoDay.addDays(-1));
    QCOMPARE(yesterday.orderCount, qint64(1));
    QCOMPARE(yesterday.salesTotal, 4300.0);
    QVERIFY(yesterday.catalogItems.isEmpty() && yesterday.customerItems.isEmpty());
    // That day's expenses, fetched through the list route, must match the report's count, its item
    // list and its rounded total.
    const QJsonArray spent = itemsOf(demo.send(
        "GET", "/accounting/expenses?limit=100&" + range(demoDay.addDays(-1), demoDay.addDays(-1)), {}, token));
    QCOMPARE(yesterday.expenseCount, qint64(spent.size()));
    QCOMPARE(yesterday.expenseItems.size(), spent.size());
    QCOMPARE(yesterday.expenseTotal, sumOf(spent, "amount"));

    const DailyReport earlier = DailyReport::fromJson(demo.send("GET", "/daily-reports/report-0", {}, token).object());
    QCOMPARE(earlier.orderCount, qint64(4));
    QCOMPARE(earlier.salesTotal, 12500.0);
    QCOMPARE(earlier.catalogItems.size(), 4);
    // The second catalog item is checked by its text, so the report's catalog items must come in a
    // fixed order.
    QCOMPARE(earlier.catalogItems[1].summary, QString("Maji 1L price set to TZS 800"));
    QCOMPARE(earlier.customersCreated, qint64(1));
    QCOMPARE(earlier.customerItems.size(), 2);
    QCOMPARE(demo.send("GET", "/daily-reports/report-9", {}, token).status, 404);
    // Without a token the route answers 401, even for a report that exists.
    QCOMPARE(demo.send("GET", "/daily-reports/report-0").status, 401);
  }
};

ZORVEK_TEST(DemoAccountingTest);
#include "test_demo_accounting.moc"
