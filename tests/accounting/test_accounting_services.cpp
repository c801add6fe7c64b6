/*
 * Tests the accounting services over HTTP against the world's fake server, naming each call by a
 * string that runCall dispatches. outcomeOf turns the result or failure into one comparable
 * string. One test checks the exact request each call sends, and another maps status codes and
 * bodies to results or error texts. A third points a separate container at a closed address to
 * check the network failure text. init gives every test a fresh world and services, and cleanup
 * drops the services before the world.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "services/expense_service.h"
#include "services/invoice_service.h"
#include "services/report_service.h"
#include "services/service_error.h"
#include "services/tax_rate_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// Minimal server objects for each kind of record; list calls wrap one twice through items(), so a
// readable list answers "2".
const QJsonObject kExpense{{"id", "e1"},
                           {"tenant_id", "t1"},
                           {"description", "Kodi"},
                           {"amount", 1000},
                           {"incurred_at", "2024-05-02T09:00:00Z"}};
const QJsonObject kCategory{{"id", "c1"}, {"tenant_id", "t1"}, {"name", "Kodi"}};
const QJsonObject kInvoice{
    {"id", "i1"}, {"tenant_id", "t1"}, {"status", "issued"}, {"amount_due", 12000}, {"amount_paid", 0}};
const QJsonObject kRate{{"id", "r1"}, {"tenant_id", "t1"}, {"name", "VAT"}, {"rate", 18}, {"is_active", true}};
// The daily report's order count sits nested under payload.sales.order_count.
const QJsonObject kDaily{{"id", "report-0"}, {"payload", QJsonObject{{"sales", QJsonObject{{"order_count", 4}}}}}};
QJsonObject items(const QJsonObject& one) { return QJsonObject{{"items", QJsonArray{one, one}}}; }

// 1 May 2024 10:15 to 31 May 2024 08:00, local time.
const QDateTime kFrom(QDate(2024, 5, 1), QTime(10, 15));
// The range reports widen these to whole days, while the expense filter sends them unchanged.
const QDateTime kTo(QDate(2024, 5, 31), QTime(8, 0));

// Every service, from its provider.
struct Services {
  // References into the container's services, so a Services must not outlive the container it was
  // built from.
  ExpenseService& expenses;
  InvoiceService& invoices;
  TaxRateService& rates;
  ReportService& reports;
  explicit Services(ProviderContainer& c)
      : expenses(c.read(expenseServiceProvider)),
        invoices(c.read(invoiceServiceProvider)),
        rates(c.read(taxRateServiceProvider)),
        reports(c.read(reportServiceProvider)) {}
};

template <class Record>
QString countOf(const QList<Record>& records) {
  // Results are compared as text, so a count becomes its decimal string.
  return QString::number(records.size());
}

// Runs one call by name; answers a short account of its result.
QString runCall(Services& s, const QString& call) {
  // Keys in the order the request body is expected to carry them.
  const OrderedJsonObject rateBody{{"name", "VAT"}, {"rate", 18}, {"is_default", true}, {"is_active", true}};
  if (call == "categories") return countOf(awaitTask(s.expenses.getExpenseCategories()));
  if (call == "expenses") return countOf(awaitTask(s.expenses.getExpenses()));
  if (call == "filteredExpenses") {
    // The category id's space and slash must be percent-encoded. The end is passed in UTC but
    // still goes out as local 08:00, as the filtered-expenses row expects.
    const ExpenseQuery query{.categoryId = "c 1/x", .startDate = kFrom, .endDate = kTo.toUTC(), .limit = 100};
    return countOf(awaitTask(s.expenses.getExpenses(query)));
  }
  const OrderedJsonObject categoryBody{{"name", "Kodi"}};
  if (call == "createCategory") return awaitTask(s.expenses.createExpenseCategory(categoryBody)).name;
  const OrderedJsonObject expenseBody{{"category_id", "c1"}, {"description", "Kodi"}, {"amount", 1000}};
  // The slash and space in the id must stay inside one path segment, as e%2F1%20x.
  if (call == "updateExpense") return awaitTask(s.expenses.updateExpense("e/1 x", expenseBody)).id;
  if (call == "deleteExpense") {
    // The delete returns nothing, so "deleted" stands for success.
    awaitTask(s.expenses.deleteExpense("e/1 x"));
    return "deleted";
  }
  if (call == "invoices") return countOf(awaitTask(s.invoices.getInvoices()));
  if (call == "issuedInvoices") return countOf(awaitTask(s.invoices.getInvoices(QString("issued"))));
  if (call == "invoice") return awaitTask(s.invoices.getInvoice("i/1 x")).id;
  // The id is encoded first and the action segment appended after it.
  if (call == "issueInvoice") return awaitTask(s.invoices.issueInvoice("i/1")).status;
  if (call == "cancelInvoice") return awaitTask(s.invoices.cancelInvoice("i/1")).status;
  if (call == "taxRates") return countOf(awaitTask(s.rates.getTaxRates()));
  if (call == "createTaxRate") return awaitTask(s.rates.createTaxRate(rateBody)).name;
  if (call == "updateTaxRate") return awaitTask(s.rates.updateTaxRate("r/1", rateBody)).name;
  if (call == "salesSummary") return QString::number(awaitTask(s.reports.getSalesSummary(kFrom, kTo)).totalOrders);
  if (call == "profitLoss") return QString::number(awaitTask(s.reports.getProfitLoss(kFrom, kTo)).netProfit);
  if (call == "taxSummary") return QString::number(awaitTask(s.reports.getTaxSummary(kFrom, kTo)).totalPaid);
  if (call == "dailyReport") return QString::number(awaitTask(s.reports.getDailyReport("report/0")).orderCount);
  // outcomeOf does not catch this, so a misspelled call name in a data row fails the test instead
  // of being read as a service failure.
  throw std::logic_error("unknown call");
}

// The result, or the text of the failure (the reader's failures by their kind).
QString outcomeOf(Services& s, const QString& call) {
  // Only ServiceException and JsonTypeError become outcomes; any other exception escapes and fails
  // the test.
  try {
    return runCall(s, call);
  } catch (const ServiceException& e) {
    return "failed: " + e.text();
  } catch (const JsonTypeError&) {
    return "unreadable";
  }
}

// All 16 calls, each once; the filtered-expenses and issued-invoices variants are left out.
const char* const kAllCalls[] = {"categories",    "expenses",   "createCategory", "updateExpense",
                                 "deleteExpense", "invoices",   "invoice",        "issueInvoice",
                                 "cancelInvoice", "taxRates",   "createTaxRate",  "updateTaxRate",
                                 "salesSummary",  "profitLoss", "taxSummary",     "dailyReport"};

}  // namespace

class AccountingServicesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppWorld> w;
  // Declared after w, so it is also destroyed first if cleanup is skipped.
  std::unique_ptr<Services> services;

  // One handler for every method on any /api/v1 path. A body starting with { or [ is labelled JSON
  // and anything else HTML, so non-JSON error pages reach the client as such.
  void answerEverything(int status, const QByteArray& body) {
    for (const char* method : {"GET", "POST", "PUT", "DELETE"})
      w->server.on(method, "^/api/v1/.*$", [status, body](const RecordedRequest&) {
        FakeResponse answer = FakeResponse::empty(status);
        answer.body = body;
        answer.contentType = body.startsWith('{') || body.startsWith('[') ? "application/json" : "text/html";
        return answer;
      });
  }

 private slots:
  void init() {
    w = std::make_unique<AppWorld>();
    services = std::make_unique<Services>(*w->container);
  }
  void cleanup() {
    // Services holds references into the world's container, so it goes first.
    services.reset();
    w.reset();
  }

  // Each call's request as the server sees it: ids stay one path segment, query values encoded,
  // range reports cover whole days, expense filters go as given; all dates local, with milliseconds.
  void callsSendTheirRequest_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("result");
    const QByteArray none;
    const QByteArray rateBody(R"({"name":"VAT","rate":18,"is_default":true,"is_active":true})");
    // Range reports widen the range to whole days: the start's 10:15 becomes 00:00:00.000, the
    // end's 08:00 becomes 23:59:59.000, and colons go out encoded as %3A.
    const QString wholeMay = "start_date=2024-05-01T00%3A00%3A00.000&end_date=2024-05-31T23%3A59%3A59.000";
    QTest::newRow("categories") << "categories"
                                << "GET"
                                << "/api/v1/accounting/expense-categories"
                                << "" << none << 200 << items(kCategory) << "2";
    // Unfiltered expenses page from skip 0 with a limit of 50; invoices use 20.
    QTest::newRow("expenses, no filters") << "expenses"
                                          << "GET"
                                          << "/api/v1/accounting/expenses"
                                          << "skip=0&limit=50" << none << 200 << items(kExpense) << "2";
    QTest::newRow("expenses, filtered") << "filteredExpenses"
                                        << "GET"
                                        << "/api/v1/accounting/expenses"
                                        << "skip=0&limit=100&category_id=c%201%2Fx&start_date=2024-05-01T10%3A15%3A00."
                                           "000&end_date=2024-05-31T08%3A00%3A00.000"
                                        << none << 200 << QJsonObject{{"items", QJsonArray{}}} << "0";
    QTest::newRow("create category") << "createCategory"
                                     << "POST"
                                     << "/api/v1/accounting/expense-categories"
                                     << "" << QByteArray(R"({"name":"Kodi"})") << 201 << kCategory << "Kodi";
    QTest::newRow("update expense") << "updateExpense"
                                    << "PUT"
                                    << "/api/v1/accounting/expenses/e%2F1%20x"
                                    << "" << QByteArray(R"({"category_id":"c1","description":"Kodi","amount":1000})")
                                    << 200 << kExpense << "e1";
    QTest::newRow("delete expense, ok") << "deleteExpense"
                                        << "DELETE"
                                        << "/api/v1/accounting/expenses/e%2F1%20x"
                                        << "" << none << 200 << QJsonObject{{"deleted", true}} << "deleted";
    QTest::newRow("invoices") << "invoices"
                              << "GET"
                              << "/api/v1/accounting/invoices"
                              << "skip=0&limit=20" << none << 200 << items(kInvoice) << "2";
    QTest::newRow("issued invoices") << "issuedInvoices"
                                     << "GET"
                                     << "/api/v1/accounting/invoices"
                                     << "skip=0&limit=20&status=issued" << none << 200 << items(kInvoice) << "2";
    QTest::newRow("invoice") << "invoice"
                             << "GET"
                             << "/api/v1/accounting/invoices/i%2F1%20x"
                             << "" << none << 200 << kInvoice << "i1";
    // Issue sends no body, while cancel below sends an empty JSON object; both expect 201.
    QTest::newRow("issue invoice") << "issueInvoice"
                                   << "POST"
                                   << "/api/v1/accounting/invoices/i%2F1/issue"
                                   << "" << none << 201 << kInvoice << "issued";
    QTest::newRow("cancel invoice") << "cancelInvoice"
                                    << "POST"
                                    << "/api/v1/accounting/invoices/i%2F1/cancel"
                                    << "" << QByteArray("{}") << 201
                                    << QJsonObject{{"id", "i1"},
                                                   {"tenant_id", "t1"},
                                                   {"status", "cancelled"},
                                                   {"amount_due", 12000},
                                                   {"amount_paid", 0}}
                                    << "cancelled";
    QTest::newRow("tax rates") << "taxRates"
                               << "GET"
                               << "/api/v1/accounting/tax-rates"
                               << "" << none << 200 << items(kRate) << "2";
    QTest::newRow("create tax rate") << "createTaxRate"
                                     << "POST"
                                     << "/api/v1/accounting/tax-rates"
                                     << "" << rateBody << 201 << kRate << "VAT";
    QTest::newRow("update tax rate") << "updateTaxRate"
                                     << "PUT"
                                     << "/api/v1/accounting/tax-rates/r%2F1"
                                     << "" << rateBody << 200 << kRate << "VAT";
    // A server count of 4.0 reads as 4.
    QTest::newRow("sales summary") << "salesSummary"
                                   << "GET"
                                   << "/api/v1/accounting/reports/sales-summary" << wholeMay << none << 200
                                   << QJsonObject{{"total_orders", 4.0}} << "4";
    QTest::newRow("profit and loss") << "profitLoss"
                                     << "GET"
                                     << "/api/v1/accounting/reports/profit-loss" << wholeMay << none << 200
                                     << QJsonObject{{"net_profit", -250.5}} << "-250.5";
    // A total sent as numeric text still reads as the number 90.5.
    QTest::newRow("tax summary") << "taxSummary"
                                 << "GET"
                                 << "/api/v1/accounting/reports/tax-summary" << wholeMay << none << 200
                                 << QJsonObject{{"total_paid", "90.5"}} << "90.5";
    QTest::newRow("daily report") << "dailyReport"
                                  << "GET"
                                  << "/api/v1/daily-reports/report%2F0"
                                  << "" << none << 200 << kDaily << "4";
  }
  void callsSendTheirRequest() {
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, result);
    // The handler answers only the expected method but any path, so a wrong path still gets an
    // answer and is caught by the comparisons below.
    w->server.on(method, "^/api/v1/.*$",
                 [status, answer](const RecordedRequest&) { return FakeResponse::json(status, answer); });
    QCOMPARE(outcomeOf(*services, call), result);
    const auto sent = w->server.requests();
    // Exactly one request: no retries and no extra calls.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, method);
    // Compared in encoded form, so a slash decoded into a second segment would show.
    QCOMPARE(sent[0].encodedPath, path);
    QCOMPARE(sent[0].query, query);
    QCOMPARE(sent[0].body, body);
  }

  // What each answer turns into: a result, the server's text, or the call's own failure text.
  void answersGiveResultsOrTexts_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    // Each call accepts only its own success status. Delete takes 200 or 204 but not 202, creates
    // and actions want 201, reads and updates want 200, and anything else gives the call's own
    // failure text.
    QTest::newRow("delete, no content") << "deleteExpense" << 204 << QByteArray() << "deleted";
    QTest::newRow("delete, accepted") << "deleteExpense" << 202 << QByteArray() << "failed: Failed to delete expense";
    QTest::newRow("category create answered ok")
        << "createCategory" << 200 << QByteArray(R"({"id":"c1","tenant_id":"t1","name":"Kodi"})")
        << "failed: Failed to create expense category";
    QTest::newRow("tax-rate update answered created")
        << "updateTaxRate" << 201 << QByteArray("{}") << "failed: Failed to update tax rate";
    QTest::newRow("tax-rate create answered ok")
        << "createTaxRate" << 200 << QByteArray("{}") << "failed: Failed to create tax rate";
    QTest::newRow("issue answered ok") << "issueInvoice" << 200 << QByteArray("{}")
                                       << "failed: Failed to issue invoice";
    QTest::newRow("cancel answered ok") << "cancelInvoice" << 200 << QByteArray("{}")
                                        << "failed: Failed to cancel invoice";
    QTest::newRow("categories, created") << "categories" << 201 << QByteArray(R"({"items":[]})")
                                         << "failed: Failed to fetch expense categories";
    QTest::newRow("expenses, accepted") << "expenses" << 202 << QByteArray(R"({"items":[]})")
                                        << "failed: Failed to fetch expenses";
    QTest::newRow("update expense, created")
        << "updateExpense" << 201 << QByteArray("{}") << "failed: Failed to update expense";
    QTest::newRow("invoices, no content") << "invoices" << 204 << QByteArray() << "failed: Failed to fetch invoices";
    QTest::newRow("invoice, created") << "invoice" << 201 << QByteArray("{}") << "failed: Failed to fetch invoice";
    QTest::newRow("tax rates, created") << "taxRates" << 201 << QByteArray("{}") << "failed: Failed to fetch tax rates";
    QTest::newRow("summary, created") << "salesSummary" << 201 << QByteArray("{}")
                                      << "failed: Failed to fetch sales summary";
    QTest::newRow("profit and loss, created")
        << "profitLoss" << 201 << QByteArray("{}") << "failed: Failed to fetch profit & loss report";
    QTest::newRow("tax summary, no content")
        << "taxSummary" << 204 << QByteArray() << "failed: Failed to fetch tax summary";
    QTest::newRow("daily report, created")
        << "dailyReport" << 201 << QByteArray("{}") << "failed: Failed to fetch daily report";
    // A string detail becomes the failure text.
    QTest::newRow("detail of a 404") << "invoice" << 404 << QByteArray(R"({"detail":"Invoice not found"})")
                                     << "failed: Invoice not found";
    // A list detail is flattened into text as shown.
    QTest::newRow("detail as a list") << "createTaxRate" << 422
                                      << QByteArray(R"({"detail":[{"loc":["body","rate"],"msg":"too large"}]})")
                                      << "failed: [{loc: [body, rate], msg: too large}]";
    // message takes precedence over detail.
    QTest::newRow("message before detail")
        << "updateExpense" << 400 << QByteArray(R"({"detail":"Bad amount","message":"Period closed"})")
        << "failed: Period closed";
    // error_code is used when nothing else is given.
    QTest::newRow("error code last") << "dailyReport" << 409 << QByteArray(R"({"error_code":"REPORT_BUSY"})")
                                     << "failed: REPORT_BUSY";
    QTest::newRow("500 with a detail") << "profitLoss" << 500 << QByteArray(R"({"detail":"Ledger offline"})")
                                       << "failed: Ledger offline";
    // Without readable JSON the status's reason phrase is used, and the empty body below falls
    // back the same way.
    QTest::newRow("500 not JSON") << "taxSummary" << 500 << QByteArray("<html>oops</html>")
                                  << "failed: Internal Server Error";
    QTest::newRow("500 empty") << "salesSummary" << 500 << QByteArray() << "failed: Internal Server Error";
    // 599 has no reason phrase, so the fallback text is used.
    QTest::newRow("status without a reason phrase")
        << "expenses" << 599 << QByteArray("<html>oops</html>") << "failed: Unknown error";
    // A 200 whose shape the reader rejects is "unreadable": missing items, one element without an
    // id, a bare number, is_active as 1 instead of a boolean, an array for a report, or a numeric
    // resource id deep in a daily report.
    QTest::newRow("list without items") << "categories" << 200 << QByteArray("{}") << "unreadable";
    QTest::newRow("list with one element without id")
        << "expenses" << 200
        << QByteArray(R"({"items":[{"id":"e1","tenant_id":"t1","description":"a","incurred_at":"2024-05-01"},)"
                      R"({"tenant_id":"t1","description":"b","incurred_at":"2024-05-01"}]})")
        << "unreadable";
    QTest::newRow("list with a number") << "invoices" << 200 << QByteArray(R"({"items":[3]})") << "unreadable";
    QTest::newRow("tax rate active as 1")
        << "taxRates" << 200 << QByteArray(R"({"items":[{"id":"r1","tenant_id":"t1","name":"VAT","is_active":1}]})")
        << "unreadable";
    QTest::newRow("report not an object") << "salesSummary" << 200 << QByteArray("[]") << "unreadable";
    QTest::newRow("daily report with a numeric resource id")
        << "dailyReport" << 200 << QByteArray(R"({"payload":{"catalog":{"items":[{"resource_id":5}]}}})")
        << "unreadable";
  }
  void answersGiveResultsOrTexts() {
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    // Every method is answered, so each call gets this reply whatever it sends.
    answerEverything(status, body);
    QCOMPARE(outcomeOf(*services, call), outcome);
  }

  // Without a server to answer, every call fails with the network's own words.
  void noServerGivesANetworkError_data() {
    QTest::addColumn<QString>("call");
    for (const char* call : kAllCalls) QTest::newRow(call) << call;
  }
  void noServerGivesANetworkError() {
    QFETCH(QString, call);
    // A server started and destroyed in this scope, leaving a base URL with nothing listening.
    QString closed;
    {
      FakeServer gone;
      closed = gone.baseUrl();
    }
    ProviderContainer c;
    // A separate container reaches that address with the world's timeouts and the world's secure
    // store.
    c.overrideWithValue(apiClientOptionsProvider,
                        std::make_shared<ApiClient::Options>(ApiClient::Options{closed, w->timeout, w->timeout}));
    c.overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(w->store));
    Services offline(c);
    const QString text = outcomeOf(offline, call);
    // Every call must report the same connection failure text.
    QCOMPARE(text, QString("failed: Unable to connect. Check your internet connection."));
  }
};

ZORVEK_TEST(AccountingServicesTest);
#include "test_accounting_services.moc"
