/*
 * Checks the accounting screens' pattern against the demo server by driving the real services and
 * the accounting repository together, with each test building a fresh signed-in world. Each test
 * fetches a list through a service, stores it with one of the repository's upsert calls under a
 * lasting session, then reads the local rows back. The expense test first waits for the sync pass
 * that the local create started, so the server list stored afterwards already holds the pushed
 * expense.
 */
#include <QTest>

#include "database/query.h"
#include "repositories/accounting_repository.h"
#include "services/expense_service.h"
#include "services/invoice_service.h"
#include "services/report_service.h"
#include "services/tax_rate_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "support/listed_expenses.h"
#include "support/test_registry.h"

// The accounting screens' pattern against the demo server: fetch a list with a service, store it
// through the repository, read the local rows back.
class AccountingWithDemoTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppWorld> w;

  // Read from the world's container on each call, so it always belongs to the world built by the
  // current test's init.
  AccountingRepository& repository() { return w->container->read(accountingRepositoryProvider); }

 private slots:
  void init() {
    // Every slot gets its own world with the demo routes on, signed in as the demo owner before
    // the test body runs.
    w = std::make_unique<AppWorld>(AppWorld::Options{.demoRoutes = true});
    w->signInAsDemoOwner();
  }
  void cleanup() { w.reset(); }

  // A new expense is pushed and re-keyed by the sync pass it starts; the server's list stored
  // afterwards leaves one row of it.
  void newExpenseIsPushedAndListedOnce() {
    const OrderedJsonObject form{{"category_id", "expcat-transport"}, {"description", "Bajaji"}, {"amount", 4500}};
    const Expense made = awaitTask(repository().createExpense(form));
    // Waits until no local expense row still has sync_status 1, meaning the sync pass started by
    // the create has pushed it before the server list is fetched.
    QVERIFY(waitUntil([&] {
      return dbJob(w->db(), [](DbJobContext& c) {
               return query::scalar(c, "SELECT COUNT(*) FROM \"local_expenses\" WHERE \"sync_status\" = 1");
             }) == 0;
    }));
    ExpenseService& service = w->container->read(expenseServiceProvider);
    const ExpenseQuery query{.limit = 100};
    const QList<Expense> server = awaitTask(service.getExpenses(query));
    awaitTask(repository().upsertExpensesFromApi(lastingSession(), server));
    const QList<Expense> local = listedExpenses(*w->container);
    int bajaji = 0;
    for (const Expense& e : local)
      if (e.description == "Bajaji") {
        ++bajaji;
        // The stored copy carries the server's key, not the local one createExpense returned, so
        // the pushed row was re-keyed rather than duplicated.
        QVERIFY(e.id != made.id);
        QCOMPARE(e.categoryName, std::optional<QString>("Usafiri"));
      }
    QCOMPARE(bajaji, 1);
    // Rows stored before this upsert stay, so the local list can only match or exceed the
    // server's.
    QVERIFY(local.size() >= server.size());
  }

  // The stored rates leave the inactive one out; invoices filter by their exact status.
  void ratesAndInvoicesAreStoredAndFiltered() {
    TaxRateService& rates = w->container->read(taxRateServiceProvider);
    InvoiceService& invoices = w->container->read(invoiceServiceProvider);
    const QList<TaxRate> serverRates = awaitTask(rates.getTaxRates());
    // Guards the filter check below: without an inactive rate on the server, "all stored rates are
    // active" would hold trivially.
    QVERIFY(std::any_of(serverRates.begin(), serverRates.end(), [](const TaxRate& r) { return !r.isActive; }));
    awaitTask(repository().upsertTaxRatesFromApi(lastingSession(), serverRates));
    const QList<TaxRate> active = awaitTask(repository().getTaxRates());
    QVERIFY(!active.isEmpty());
    for (const TaxRate& r : active) QVERIFY(r.isActive);
    QVERIFY(std::any_of(active.begin(), active.end(), [](const TaxRate& r) { return r.name == "VAT" && r.isDefault; }));

    const QList<Invoice> serverInvoices = awaitTask(invoices.getInvoices());
    awaitTask(repository().upsertInvoicesFromApi(lastingSession(), serverInvoices));
    // Filters the stored rows by status "draft", leaves the second filter unset and takes at most
    // 100 rows.
    const QList<Invoice> drafts = awaitTask(repository().invoiceRows(QString("draft"), std::nullopt, 100)).invoices;
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts[0].invoiceNumber, std::nullopt);
    const QList<Invoice> issued = awaitTask(invoices.getInvoices(QString("issued")));
    for (const Invoice& i : issued) QCOMPARE(i.status, QString("issued"));
    QVERIFY(issued.size() >= 2);

    ReportService& reports = w->container->read(reportServiceProvider);
    const DailyReport report = awaitTask(reports.getDailyReport("report-0"));
    QVERIFY(!report.catalogItems.isEmpty() && !report.customerItems.isEmpty());
  }
};

ZORVEK_TEST(AccountingWithDemoTest);
#include "test_accounting_with_demo.moc"
