/*
 * Drives every writer of the server's copies with the ticket of a session that has ended. Each
 * writer must throw SessionEnded, leave no row behind, and then accept the current session's
 * ticket for the same kind of row. A static table pairs a readable name with the table written and
 * a store function; the data-driven test runs one row per entry and finds it again by name. A
 * second test checks that the sync queue throws BranchChanged for a row tagged with a branch other
 * than the one a branch switch stored, and queues it once it names the current branch.
 */
#include <QTest>

#include <functional>
#include <vector>

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/sync_dao.h"
#include "services/api_client.h"
#include "session_fixture.h"
#include "support/test_registry.h"

using session_test::Account;
using session_test::await;

namespace {

// Two businesses sharing one till: the owner of A signs out, the owner of B signs in.
const Account ownerA{"t-A", "u-A", "owner", "access-A", "refresh-A"};
// The tenant, user and tokens all differ from ownerA's, so any row or header left from A's session
// can be told apart from B's.
const Account ownerB{"t-B", "u-B", "owner", "access-B", "refresh-B"};

// The full path the fake server sees; the client's get below is passed the path without the
// /api/v1 prefix.
const QString kRecord = QStringLiteral("/api/v1/records/of-A");

// One writer of the server's copies: stores one record `id` of business `tenant` with the
// session ticket `asked`. Every vector is named before it goes into the writer (g++ 12 destroys a
// braced value passed straight into a coroutine's parameter twice).
using Store = std::function<QCoro::Task<void>(AppDatabase&, SessionTicket, QString id, QString tenant)>;

// Pairs the table a writer fills, which is counted by raw SQL after the call, with the call that
// fills it.
struct Writer {
  // A bare table name, spliced in double quotes into the count query.
  const char* table;
  Store store;
};

// Built once, on the first call, as a function-local static. The names double as QTest data-row
// tags, and writerNamed returns the first match, so each name must be unique.
const std::vector<std::pair<const char*, Writer>>& writers() {
  static const std::vector<std::pair<const char*, Writer>> all{
      {"expenses",
       {"local_expenses",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalExpensesCompanion> rows{
              {.id = id, .tenantId = tenant, .description = QStringLiteral("Umeme"), .amount = 25000.0}};
          return db.accountingDao().upsertExpenses(std::move(asked), std::move(rows));
        }}},
      {"expense categories",
       {"local_expense_categories",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalExpenseCategoriesCompanion> rows{
              {.id = id, .tenantId = tenant, .name = QStringLiteral("Usafiri")}};
          return db.accountingDao().upsertExpenseCategories(std::move(asked), std::move(rows));
        }}},
      {"invoices",
       {"local_invoices",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalInvoicesCompanion> rows{
              {.id = id, .tenantId = tenant, .status = QStringLiteral("issued"), .amountDue = 12000.0}};
          return db.accountingDao().upsertInvoices(std::move(asked), std::move(rows));
        }}},
      {"tax rates",
       {"local_tax_rates",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalTaxRatesCompanion> rows{
              {.id = id, .tenantId = tenant, .name = QStringLiteral("VAT"), .rate = 18.0}};
          return db.accountingDao().upsertTaxRates(std::move(asked), std::move(rows));
        }}},
      {"product categories",
       {"local_product_categories",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalProductCategoriesCompanion> rows{
              {.id = id, .tenantId = tenant, .name = QStringLiteral("Vinywaji")}};
          return db.inventoryDao().upsertCategories(std::move(asked), std::move(rows));
        }}},
      {"products (the pull's merge)",
       {"local_products",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalProductsCompanion> rows{{.id = id,
                                                    .tenantId = tenant,
                                                    .sku = QStringLiteral("SUK-1"),
                                                    .name = QStringLiteral("Sukari 1kg"),
                                                    .unit = QStringLiteral("kg"),
                                                    .sellingPrice = 3500.0}};
          return db.inventoryDao().upsertProductsRespectingDirty(std::move(asked), std::move(rows));
        }}},
      {"products (a seed's batch)",
       {"local_products",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalProductsCompanion> rows{{.id = id,
                                                    .tenantId = tenant,
                                                    .sku = QStringLiteral("MCH-5"),
                                                    .name = QStringLiteral("Mchele 5kg"),
                                                    .unit = QStringLiteral("kg"),
                                                    .sellingPrice = 14000.0}};
          // The lambda takes the ticket and rows by move, so it owns them for as long as the
          // database job may wait to run.
          auto job = [asked = std::move(asked), rows = std::move(rows)](DbJobContext& c) {
            InventoryDao::upsertProductsIn(c, asked, rows);
          };
          // The job's task is returned as is, so a refusal inside the job reaches the test when it
          // awaits the task.
          return db.run(std::move(job));
        }}},
      {"product categories (a seed's batch)",
       {"local_product_categories",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalProductCategoriesCompanion> rows{
              {.id = id, .tenantId = tenant, .name = QStringLiteral("Nafaka")}};
          auto job = [asked = std::move(asked), rows = std::move(rows)](DbJobContext& c) {
            InventoryDao::upsertCategoriesIn(c, asked, rows);
          };
          return db.run(std::move(job));
        }}},
      {"customers",
       {"local_customers",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalCustomersCompanion> rows{{.id = id, .tenantId = tenant, .name = QStringLiteral("Juma")}};
          return db.salesDao().upsertCustomers(std::move(asked), std::move(rows));
        }}},
      {"order copies",
       {"local_sale_orders",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalSaleOrdersCompanion> orders{
              {.id = id, .tenantId = tenant, .status = QStringLiteral("completed"), .totalAmount = 7000.0}};
          // The order's own id goes in replaced next to one item line; a refused call must
          // therefore leave local_sale_order_items empty as well, which is checked in the test.
          std::vector<QString> replaced{id};
          std::vector<LocalSaleOrderItemsCompanion> lines{{.id = id + QStringLiteral("-1"),
                                                           .saleOrderId = id,
                                                           .quantity = 2.0,
                                                           .unitPrice = 3500.0,
                                                           .lineTotal = 7000.0}};
          return db.salesDao().upsertOrderCopies(std::move(asked), std::move(orders), std::move(replaced),
                                                 std::move(lines));
        }}},
      {"services",
       {"local_services",
        [](AppDatabase& db, SessionTicket asked, QString id, QString tenant) {
          std::vector<LocalServicesCompanion> rows{{.id = id, .tenantId = tenant, .name = QStringLiteral("Kunyoa")}};
          return db.servicesDao().upsertServerCopies(std::move(asked), std::move(rows));
        }}},
      {"staff",
       {"local_staff_members",
        [](AppDatabase& db, SessionTicket asked, QString id, QString) {
          std::vector<LocalStaffMembersCompanion> rows{
              {.id = id, .name = QStringLiteral("Neema"), .role = QStringLiteral("cashier")}};
          return db.staffDao().upsertStaff(std::move(asked), std::move(rows));
        }}},
  };
  return all;
}

// A linear search by name. An unknown name stops the run through qFatal, so the function never
// falls off its end without a reference to return.
const Writer& writerNamed(const QString& name) {
  for (const auto& [named, writer] : writers())
    if (name == QLatin1String(named)) return writer;
  qFatal("no writer named %s", qPrintable(name));
}

// Awaits the task to completion and returns true only when it threw SessionEnded. A normal finish
// gives false, and any other exception passes on to the test.
bool endsTheSession(QCoro::Task<void>&& task) {
  try {
    awaitTask(std::move(task));
  } catch (const SessionEnded&) {
    return true;
  }
  return false;
}

}  // namespace

// Every writer of the server's copies checks, where it writes, that the session that asked is
// still the current one: each is the last guard between a late answer and the next business's
// tables.
class SessionGuardsTest : public QObject {
  Q_OBJECT

 private slots:
  // A's answer, asked for while A was signed in, arrives after A signed out and B signed in: its
  // writer stores no row of A's, and B's own answer goes in through the same writer.
  void aWriterStoresNothingOfAnEndedSession_data() {
    QTest::addColumn<QString>("writer");
    // One data row per writer, tagged with its name.
    for (const auto& [name, writer] : writers()) QTest::newRow(name) << QString::fromLatin1(name);
  }
  void aWriterStoresNothingOfAnEndedSession() {
    QFETCH(QString, writer);
    const Writer& w = writerNamed(writer);
    SessionFixture f;
    // Every pull that the sign-ins start is answered with a timestamp and no records.
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.loginDeletingUnsentChanges(ownerA));
    // A's request for the record, held by the line until the till has changed hands.
    FakeResponse record = FakeResponse::json(QJsonObject{{"id", "of-A"}});
    // A hung answer is held until releaseHangs, so A's request stays open across the sign-out and
    // B's sign-in.
    record.hang = true;
    f.server.onResponse("GET", kRecord, record);
    const SessionTicket askedByA = f.auth().session();  // taken as the request is sent
    QCoro::Task<ApiResponse> asking = f.container->read(apiClientProvider).get(QStringLiteral("/records/of-A"));
    // Waiting until the server has actually received the request ensures the ticket taken above
    // comes from before the change of hands.
    QVERIFY(waitUntil([&] { return f.server.countOf("GET", kRecord) == 1; }));

    await(f.auth().logout());
    QVERIFY(f.loginDeletingUnsentChanges(ownerB));
    f.server.releaseHangs();
    // The stale answer still reaches the caller intact; the refusal is expected only from the
    // writer that would store it.
    const QString answered = await(std::move(asking)).data.toObject().value("id").toString();
    QCOMPARE(answered, QString("of-A"));
    const std::string table = w.table;
    // Counts rows by id with SQL built from strings; every id passed in is a fixed literal in this
    // test.
    auto rowsOf = [&](const QString& id) {
      return f.scalar("SELECT count(*) FROM \"" + table + "\" WHERE id = '" + id.toStdString() + "'");
    };

    // A's old ticket together with A's tenant must end the session, not write.
    QVERIFY(endsTheSession(w.store(f.db(), askedByA, answered, ownerA.tenantId)));
    QCOMPARE(rowsOf(QStringLiteral("of-A")), qint64(0));
    // Order copies also write item lines, which live in a table of their own.
    if (table == "local_sale_orders")
      QCOMPARE(f.scalar("SELECT count(*) FROM local_sale_order_items WHERE sale_order_id = 'of-A'"), qint64(0));

    // The same writer with the current ticket must succeed, showing that the refusal above came
    // from the ticket and not from the writer or its row.
    awaitTask(w.store(f.db(), f.auth().session(), QStringLiteral("of-B"), ownerB.tenantId));
    QCOMPARE(rowsOf(QStringLiteral("of-B")), qint64(1));
  }

  // A write made at the moment of a switch read the branch before the switch stored the new one:
  // the branch mark the switch left in the tables refuses it, and nothing is queued; the same
  // write for the branch the tables now hold goes in.
  void aWriteAtTheMomentOfASwitchIsRefusedByTheBranchMark() {
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    QVERIFY(f.login(ownerA));
    f.server.onJson("POST", "/api/v1/auth/switch-branch", 200,
                    QJsonObject{{"access_token", "access-A-b2"},
                                {"refresh_token", "refresh-A-b2"},
                                {"branch", session_test::branchJson("b-2", "Mwenge")}});
    await(f.auth().switchBranch("b-2"));
    // Lets the work that follows the switch finish before the queue is written, so the tables
    // already hold b-2.
    f.settleSync();
    QCOMPARE(f.state().activeBranch->id, QString("b-2"));

    // Builds a queue row whose operation id embeds the branch, so b-1 gives op-b-1 and each
    // attempt can be counted on its own.
    auto write = [](const QString& branch) {
      return SyncQueueCompanion{.operationId = QStringLiteral("op-") + branch,
                                .branchId = std::optional<QString>(branch),
                                .entityType = QStringLiteral("customer"),
                                .entityLocalId = QStringLiteral("c-1"),
                                .httpMethod = QStringLiteral("POST"),
                                .endpoint = QStringLiteral("/sales/customers"),
                                .payloadJson = QStringLiteral("{}"),
                                .createdAt = QDateTime::currentDateTime(),
                                .nextRetryAt = QDateTime::currentDateTime()};
    };
    SyncDao& queue = f.container->read(syncDaoProvider);
    auto queued = [&f](const QString& branch) {
      return f.scalar("SELECT count(*) FROM sync_queue WHERE operation_id = 'op-" + branch.toStdString() + "'");
    };
    // A row tagged b-1 while the tables hold b-2 must throw BranchChanged and leave nothing
    // queued.
    const SyncQueueCompanion oldBranch = write(QStringLiteral("b-1"));
    bool refused = false;
    try {
      awaitTask(queue.enqueue(oldBranch));
    } catch (const BranchChanged&) {
      refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(queued(QStringLiteral("b-1")), qint64(0));

    const SyncQueueCompanion newBranch = write(QStringLiteral("b-2"));
    // The same row for b-2 goes in, showing that the refusal came from the branch mark and not
    // from the shape of the row.
    awaitTask(queue.enqueue(newBranch));
    QCOMPARE(queued(QStringLiteral("b-2")), qint64(1));
  }
};
ZORVEK_TEST(SessionGuardsTest);

#include "test_session_guards.moc"
