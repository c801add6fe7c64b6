/*
 * Tests the accounting repository against a fresh database, with init building a new AppWorld and
 * fixing its clock at kNow. Creating an expense must write the row and a queued POST together and
 * signal the sync DAO once, or write neither. Server lists must upsert expenses, categories,
 * invoices and tax rates while leaving pending rows and columns the lists lack alone. Expense
 * windows must filter and total, and invoice pages must walk one fixed order by key. The helpers
 * seed and read rows through dbJob on the world's database, bypassing the repository so each check
 * sees what it actually stored.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

#include "database/query.h"
#include "repositories/accounting_repository.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"
#include "support/test_registry.h"
#include "utils/json_reader.h"

namespace {

// init sets the world's clock to this instant, so every time the repository stamps (incurredAt,
// createdAt, updatedAt, nextRetryAt) must compare equal to it.
const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 30));  // whole seconds, as rows keep them
// Builds a local time in kNow's month; at(14, 9) is the day before kNow at 09:00, and the filter
// rows below depend on that.
QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute)); }

// Keeps the list's order, so comparing against an expected QStringList checks ordering as well as
// membership.
QStringList idsOf(const QList<Expense>& expenses) {
  QStringList ids;
  for (const Expense& e : expenses) ids << e.id;
  return ids;
}

// Server-side fields differ from insertExpense's ("From the server", amount 700, category name
// "Kodi" against "Row <id>" and 100), so a read row shows which side wrote it. A nullopt created
// exercises the updated_at fallback to the incurred time.
Expense serverExpense(const QString& id, const QDateTime& incurred, std::optional<QDateTime> created) {
  Expense e;
  e.id = id;
  e.tenantId = "t1";
  e.categoryId = "c1";
  e.categoryName = "Kodi";
  e.description = "From the server";
  e.amount = 700;
  e.incurredAt = incurred;
  e.createdAt = created;
  return e;
}

}  // namespace

// Each slot runs on its own AppWorld, so no rows, queue entries or session values leak between
// tests or data rows.
class AccountingRepositoryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<AppWorld> w;

  AccountingRepository& repository() { return w->container->read(accountingRepositoryProvider); }
  // The DAO whose onEnqueued signal is counted and whose completeCreate finishes a queued push in
  // the race test.
  SyncDao& syncDao() { return w->container->read(syncDaoProvider); }
  template <class F>
  auto job(F body) {
    // Runs body on the world's database and hands back its return value; every helper below reads
    // or writes through this instead of through the repository under test.
    return dbJob(w->db(), std::move(body));
  }
  void exec(const std::string& sql) {
    // Used to install triggers that make repository writes fail.
    job([sql](DbJobContext& c) { c.db.exec(sql); });
  }
  qint64 totalChanges() {
    // SQLite's total_changes() counts every row inserted, updated or deleted on the connection, so
    // an unchanged value proves a call modified no row at all, even with identical values.
    return job([](DbJobContext& c) { return c.db.execAndGet("SELECT total_changes()").getInt64(); });
  }
  std::vector<LocalExpense> expenses() {
    // Ordered by id so tests can index rows; for example "new" < "pending" < "synced" <
    // "untouched".
    return job([](DbJobContext& c) { return query::select<LocalExpense>(c, "ORDER BY \"id\""); });
  }
  std::vector<SyncQueueData> queue() {
    return job([](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY \"id\""); });
  }
  template <class Companion>
  void insert(const Companion& row) {
    // The row is captured by copy, since dbJob may run the body elsewhere than this stack frame.
    job([row](DbJobContext& c) { query::insert(c, row); });
  }
  void insertExpense(const QString& id, std::optional<QDateTime> incurred, const QString& category = "c1",
                     qint64 syncStatus = 0) {
    // Defaults: tenant t1, user "u-local", description "Row <id>", amount 100, updatedAt kNow. A
    // syncStatus of 1 is what the tests treat as a pending local row; a nullopt incurred gives an
    // undated row.
    insert(LocalExpensesCompanion{.id = id,
                                  .tenantId = QString("t1"),
                                  .categoryId = category,
                                  .userId = QString("u-local"),
                                  .description = QString("Row ") + id,
                                  .amount = 100.0,
                                  .incurredAt = incurred,
                                  .updatedAt = kNow,
                                  .syncStatus = syncStatus});
  }
  void storeSession() {
    // createExpense reads these keys: tenant t1 and user u1 land on the row, and the id inside the
    // active_branch JSON ("b1") becomes the queue entry's branchId. Without them tenantId and
    // userId are "" and branchId is nullopt.
    w->store->setValue("tenant_id", "t1");
    w->store->setValue("user_id", "u1");
    w->store->setValue("active_branch",
                       QString::fromUtf8(QJsonDocument(QJsonObject{{"id", "b1"}, {"name", "Main"}}).toJson()));
  }

 private slots:
  void init() {
    w = std::make_unique<AppWorld>();
    w->clock->set(kNow);
  }
  // Dropping the world before the next init discards its database and store.
  void cleanup() { w.reset(); }

  // The expense row and its queued write, with or without a session; the queue is told once.
  // The row takes the name of a category known on the device ("c1").
  void createdExpenseIsStoredAndQueued_data() {
    // payload is the queue entry's expected JSON with %1 where the generated local id goes;
    // categoryName is what both the returned expense and the row should carry.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("payload");  // %1: the local id
    QTest::addColumn<std::optional<QString>>("categoryName");
    // The receipt_ref stays in the payload at its form position, and category c1 resolves to the
    // locally seeded name "Rent".
    QTest::newRow("signed in, with a receipt")
        << true
        << QJsonObject{{"category_id", "c1"}, {"description", "Kodi"}, {"amount", 1500.5}, {"receipt_ref", "R-9"}}
        << R"({"category_id":"c1","description":"Kodi","amount":1500.5,"receipt_ref":"R-9","incurred_at":"2026-12-15T07:30:00Z","_local_id":"%1"})"
        << std::optional<QString>("Rent");
    // An unknown category still goes to the server as c7 but leaves the name empty rather than
    // failing.
    QTest::newRow("category not on the device")
        << true << QJsonObject{{"category_id", "c7"}, {"description", "Kodi"}, {"amount", 1500.5}}
        << R"({"category_id":"c7","description":"Kodi","amount":1500.5,"incurred_at":"2026-12-15T07:30:00Z","_local_id":"%1"})"
        << std::optional<QString>();
    // A null category_id passes through as JSON null; with no receipt_ref key the payload has none
    // either.
    QTest::newRow("no session, no receipt")
        << false << QJsonObject{{"category_id", QJsonValue()}, {"description", "Kodi"}, {"amount", 1500.5}}
        << R"({"category_id":null,"description":"Kodi","amount":1500.5,"incurred_at":"2026-12-15T07:30:00Z","_local_id":"%1"})"
        << std::optional<QString>();
  }
  void createdExpenseIsStoredAndQueued() {
    QFETCH(bool, signedIn);
    QFETCH(QJsonObject, body);
    QFETCH(QString, payload);
    QFETCH(std::optional<QString>, categoryName);
    if (signedIn) storeSession();
    // Seeded before the call so the name lookup for c1 has a row to find.
    insert(LocalExpenseCategoriesCompanion{.id = QString("c1"), .tenantId = QString("t1"), .name = QString("Rent")});
    // Attached before createExpense so an emission during the call is counted too.
    QSignalSpy enqueued(&syncDao(), &SyncDao::onEnqueued);
    // The form's key order, which the payload keeps.
    OrderedJsonObject form;
    // QJsonObject keeps its keys sorted (amount would come first), so the form is rebuilt in this
    // fixed order, copying only the keys the row supplies.
    for (const char* key : {"category_id", "description", "amount", "receipt_ref"})
      if (body.contains(key)) form.insert(key, body.value(key));
    const Expense made = awaitTask(repository().createExpense(form));

    // The local id is generated as a UUID, since nothing from the server exists yet.
    QVERIFY(!QUuid::fromString(made.id).isNull());
    QCOMPARE(made.tenantId, signedIn ? QString("t1") : QString(""));
    QCOMPARE(made.amount, 1500.5);
    // The form carries no incurred time, so it defaults to the clock's now.
    QCOMPARE(made.incurredAt, kNow);
    QCOMPARE(made.createdAt, std::optional<QDateTime>(kNow));
    QCOMPARE(made.categoryName, categoryName);

    const auto rows = expenses();
    QCOMPARE(rows.size(), size_t(1));
    const LocalExpense& row = rows[0];
    QCOMPARE(row.id, made.id);
    QCOMPARE(row.tenantId, made.tenantId);
    // Signed out gives an empty string rather than nullopt.
    QCOMPARE(row.userId, std::optional<QString>(signedIn ? "u1" : ""));
    QCOMPARE(row.categoryId, made.categoryId);
    QCOMPARE(row.categoryName, categoryName);
    QCOMPARE(row.description, QString("Kodi"));
    QCOMPARE(row.receiptRef, made.receiptRef);
    QCOMPARE(row.incurredAt, std::optional<QDateTime>(kNow));
    QCOMPARE(row.updatedAt, std::optional<QDateTime>(kNow));
    // 1 marks the row as pending until its queued POST completes.
    QCOMPARE(row.syncStatus, qint64(1));

    const auto queued = queue();
    QCOMPARE(queued.size(), size_t(1));
    const SyncQueueData& entry = queued[0];
    QCOMPARE(entry.entityType, QString("expense"));
    QCOMPARE(entry.entityLocalId, made.id);
    // No server id exists until the push is answered.
    QCOMPARE(entry.entityServerId, std::nullopt);
    QCOMPARE(entry.httpMethod, QString("POST"));
    QCOMPARE(entry.endpoint, QString("/accounting/expenses"));
    QCOMPARE(entry.branchId, signedIn ? std::optional<QString>("b1") : std::nullopt);
    // The operation id is a separate UUID, never the expense id.
    QVERIFY(entry.operationId != made.id && !QUuid::fromString(entry.operationId).isNull());
    QCOMPARE(entry.status, qint64(0));
    QCOMPARE(entry.attemptCount, qint64(0));
    QCOMPARE(entry.createdAt, kNow);
    // A retry time of now makes the entry due at once.
    QCOMPARE(entry.nextRetryAt, kNow);
    // The form's keys in form order, then incurred_at in UTC and _local_id filled with made.id.
    QCOMPARE(entry.payloadJson, payload.arg(made.id));

    // The signal may arrive through the event loop, so the count is awaited; the extra
    // processEvents then flushes anything still queued so a second emission would show.
    QTRY_COMPARE(enqueued.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 1);  // once
  }

  void wrongTypedBodiesWriteNothing_data() {
    QTest::addColumn<QJsonObject>("body");
    // A description must be a string and is required; amount must be a number, not numeric text;
    // receipt_ref, when present, must be a string.
    QTest::newRow("numeric description") << QJsonObject{{"description", 42}, {"amount", 100}};
    QTest::newRow("amount as text") << QJsonObject{{"description", "Kodi"}, {"amount", "100"}};
    QTest::newRow("no description") << QJsonObject{{"amount", 100}};
    QTest::newRow("numeric receipt") << QJsonObject{{"description", "Kodi"}, {"amount", 100}, {"receipt_ref", 9}};
  }
  void wrongTypedBodiesWriteNothing() {
    QFETCH(QJsonObject, body);
    QSignalSpy enqueued(&syncDao(), &SyncDao::onEnqueued);
    // The reader's JsonTypeError must surface through awaitTask before anything is written.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, awaitTask(repository().createExpense(OrderedJsonObject::fromObject(body))));
    QVERIFY(expenses().empty());
    QVERIFY(queue().empty());
    // Flushes queued events so a stray onEnqueued would be counted before the zero check.
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 0);
  }

  // A refused queue row takes the expense with it, and no one is told of a queued write.
  void failedQueueInsertLeavesNoExpense() {
    storeSession();
    // Every insert into sync_queue now aborts, so the expense insert that goes with it must be
    // rolled back as well.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'queue full'); END");
    QSignalSpy enqueued(&syncDao(), &SyncDao::onEnqueued);
    const OrderedJsonObject form{{"description", "Kodi"}, {"amount", 100}};
    // Any exception type is accepted, since the failure comes from the database layer rather than
    // the JSON reader.
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(repository().createExpense(form)));
    QVERIFY(expenses().empty());
    QVERIFY(queue().empty());
    QCoreApplication::processEvents();
    QCOMPARE(enqueued.count(), 0);
  }

  // The list's bounds are inclusive; a row without a time reads as incurred now and is listed last.
  // The day totals and the today/week/month figures sum exactly the rows the filter lists.
  void expensesAreFilteredByCategoryAndTime_data() {
    QTest::addColumn<std::optional<QString>>("category");
    QTest::addColumn<std::optional<QDateTime>>("start");
    QTest::addColumn<std::optional<QDateTime>>("end");
    QTest::addColumn<QStringList>("ids");
    // nullopt means no category filter and an open bound.
    const std::optional<QString> any;
    const std::optional<QDateTime> open;
    // Dated rows run newest first: today (day 15, 08:00), yesterday (14, 09:00), c2 (14, 08:59),
    // old (1, 08:00); the undated row comes after them all.
    QTest::newRow("everything") << any << open << open << QStringList{"today", "yesterday", "c2", "old", "no-time"};
    QTest::newRow("one category") << std::optional<QString>("c2") << open << open << QStringList{"c2"};
    // Both bounds are inclusive: at(14, 9) matches yesterday exactly, while c2 one minute earlier
    // falls outside.
    QTest::newRow("start and end at the same instant")
        << any << std::optional(at(14, 9)) << std::optional(at(14, 9)) << QStringList{"yesterday"};
    // The undated row reads as now (day 15, 10:30), which is after the end, so it drops out along
    // with today.
    QTest::newRow("only an end") << any << open << std::optional(at(14, 9)) << QStringList{"yesterday", "c2", "old"};
    // The undated row reads as now, so a day range holding kNow includes it.
    QTest::newRow("a day that holds now")
        << any << std::optional(at(15, 0)) << std::optional(at(15, 23, 59)) << QStringList{"today", "no-time"};
    QTest::newRow("a day before now") << any << std::optional(at(14, 0)) << std::optional(at(14, 23, 59))
                                      << QStringList{"yesterday", "c2"};
    // The category filter and the range combine: c2 fails the category, and old falls before the
    // start.
    QTest::newRow("one category in a range")
        << std::optional<QString>("c1") << std::optional(at(14, 0)) << std::optional(at(15, 23, 59))
        << QStringList{"today", "yesterday", "no-time"};
  }
  void expensesAreFilteredByCategoryAndTime() {
    QFETCH(std::optional<QString>, category);
    QFETCH(std::optional<QDateTime>, start);
    QFETCH(std::optional<QDateTime>, end);
    QFETCH(QStringList, ids);
    // Seeded out of order, so the listed order has to come from the query.
    insertExpense("old", at(1, 8));
    insertExpense("no-time", std::nullopt);
    insertExpense("today", at(15, 8));
    insertExpense("yesterday", at(14, 9));
    insertExpense("c2", at(14, 8, 59), "c2");
    const ExpenseFilter filter{category, start, end};
    // kNow is the instant undated rows read as and the base for the today, week and month figures.
    const AccountingRepository::ExpenseWindow window = awaitTask(repository().expenseWindow(filter, {}, kNow, 100));
    const QList<Expense>& found = window.expenses;
    QCOMPARE(idsOf(found), ids);
    // Sums the listed rows from first up to, but not including, end; a null end leaves the range
    // open.
    auto listedFrom = [&found](const QDate& first, const QDate& end = {}) {
      double total = 0;
      for (const Expense& e : found)
        if (e.incurredAt.date() >= first && (end.isNull() || e.incurredAt.date() < end)) total += e.amount;
      return total;
    };
    // For example, with no filter day 14 totals 200 (yesterday and c2) and day 15 totals 200
    // (today plus the undated row read as now).
    QHash<QDate, double> days;
    for (const Expense& e : found)
      days[e.incurredAt.date()] = listedFrom(e.incurredAt.date(), e.incurredAt.date().addDays(1));
    QCOMPARE(window.dayTotals, days);
    QCOMPARE(window.today, listedFrom(kNow.date()));
    // Qt numbers Monday as 1, so addDays(1 - dayOfWeek) steps back to the Monday of kNow's week.
    QCOMPARE(window.week, listedFrom(kNow.date().addDays(1 - kNow.date().dayOfWeek())));
    // The month runs from its first day, so "old" on day 1 counts toward the month but not toward
    // the week or today.
    QCOMPARE(window.month, listedFrom(QDate(2026, 12, 1)));
    for (const Expense& e : found) {
      if (e.id != "no-time") {
        // Dated rows report createdAt equal to their incurred time; the undated one reads
        // incurredAt as kNow and has no createdAt.
        QCOMPARE(e.createdAt, std::optional(e.incurredAt));
        continue;
      }
      QCOMPARE(e.incurredAt, kNow);
      QCOMPARE(e.createdAt, std::nullopt);
    }
  }

  // Pending expenses keep their local row; user_id is never written; updated_at is the server's
  // creation time, else its incurred time; rows the list lacks stay.
  void serverExpensesSkipPendingOnes() {
    // Only "pending" has syncStatus 1; "untouched" is absent from the server list below.
    insertExpense("pending", at(15, 9), "c1", 1);
    insertExpense("synced", at(10, 9));
    insertExpense("untouched", at(9, 9));
    // The server's version of "pending" must be ignored; "synced" is overwritten; "new" has no
    // creation time, so its updated_at must fall back to its incurred time at(13, 8).
    const QList<Expense> list{serverExpense("pending", at(1, 1), at(1, 1)),
                              serverExpense("synced", at(12, 8), at(12, 10)),
                              serverExpense("new", at(13, 8), std::nullopt)};
    awaitTask(repository().upsertExpensesFromApi(lastingSession(), list));
    const auto rows = expenses();
    QCOMPARE(rows.size(), size_t(4));
    // Rows come back sorted by id, so "new" sorts first.
    const LocalExpense& fresh = rows[0];  // "new"
    QCOMPARE(fresh.id, QString("new"));
    // Server lists never fill user_id, so a new row has none.
    QCOMPARE(fresh.userId, std::nullopt);
    QCOMPARE(fresh.updatedAt, std::optional(at(13, 8)));
    QCOMPARE(fresh.categoryName, std::optional<QString>("Kodi"));
    QCOMPARE(fresh.syncStatus, qint64(0));
    const LocalExpense& pending = rows[1];
    QCOMPARE(pending.description, QString("Row pending"));
    QCOMPARE(pending.syncStatus, qint64(1));
    const LocalExpense& synced = rows[2];
    QCOMPARE(synced.description, QString("From the server"));
    // The local user survives the overwrite while the server's description and times replace the
    // rest.
    QCOMPARE(synced.userId, std::optional<QString>("u-local"));
    QCOMPARE(synced.incurredAt, std::optional(at(12, 8)));
    QCOMPARE(synced.updatedAt, std::optional(at(12, 10)));
    // A row absent from the server list is neither deleted nor changed.
    QCOMPARE(rows[3].description, QString("Row untouched"));
  }

  void listsThatLeaveNothingWriteNothing_data() {
    QTest::addColumn<QString>("list");
    // Each row runs one upsert that must leave the database untouched: a list whose only expense
    // is pending, or an empty list of each kind.
    QTest::newRow("every expense pending") << "pending";
    QTest::newRow("no expenses") << "expenses";
    QTest::newRow("no categories") << "categories";
    QTest::newRow("no invoices") << "invoices";
    QTest::newRow("no tax rates") << "rates";
  }
  void listsThatLeaveNothingWriteNothing() {
    QFETCH(QString, list);
    insertExpense("pending", at(15, 9), "c1", 1);
    // Taken after seeding, so only the upsert's own writes would move the count.
    const qint64 before = totalChanges();
    const QList<Expense> pendingOnly{serverExpense("pending", at(1, 1), std::nullopt)};
    if (list == "pending")
      awaitTask(repository().upsertExpensesFromApi(lastingSession(), pendingOnly));
    else if (list == "expenses")
      awaitTask(repository().upsertExpensesFromApi(lastingSession(), QList<Expense>()));
    else if (list == "categories")
      awaitTask(repository().upsertExpenseCategoriesFromApi(lastingSession(), QList<ExpenseCategory>()));
    else if (list == "invoices")
      awaitTask(repository().upsertInvoicesFromApi(lastingSession(), QList<Invoice>()));
    else
      awaitTask(repository().upsertTaxRatesFromApi(lastingSession(), QList<TaxRate>()));
    // Equal counts mean no statement touched a row, not even a rewrite with the same values.
    QCOMPARE(totalChanges(), before);
    QCOMPARE(expenses()[0].description, QString("Row pending"));
  }

  // Categories by name; the columns these lists do not carry keep their stored values.
  void categoriesInvoicesAndRatesAreStoredAndRead() {
    // The server's category list carries no account code, so this "6100" must survive the upsert
    // that renames c2.
    insert(LocalExpenseCategoriesCompanion{
        .id = QString("c2"), .tenantId = QString("t1"), .name = QString("old"), .accountCode = QString("6100")});
    // Seeded with a receipt number the server's invoice list does not carry; the upsert replaces
    // status and amounts but must keep it.
    insert(LocalInvoicesCompanion{.id = QString("i1"),
                                  .tenantId = QString("t1"),
                                  .traReceiptNumber = QString("TRA-1"),
                                  .status = QString("draft"),
                                  .amountDue = 1.0});
    const QList<ExpenseCategory> categories{{"c1", "t1", "usafiri"}, {"c2", "t1", "Kodi"}};
    awaitTask(repository().upsertExpenseCategoriesFromApi(lastingSession(), categories));
    QStringList names;
    for (const ExpenseCategory& c : awaitTask(repository().getExpenseCategories())) names << c.name;
    // Sorted by name; "Kodi" precedes "usafiri" under both byte and case-blind comparison.
    QCOMPARE(names, QStringList({"Kodi", "usafiri"}));
    QCOMPARE(
        job([](DbJobContext& c) { return query::selectByKey<LocalExpenseCategory>(c, QString("c2")); })->accountCode,
        std::optional<QString>("6100"));
    // A category new to the device is stamped with the clock's now.
    QCOMPARE(job([](DbJobContext& c) { return query::selectByKey<LocalExpenseCategory>(c, QString("c1")); })->updatedAt,
             std::optional(kNow));

    Invoice issued;
    issued.id = "i1";
    issued.tenantId = "t1";
    issued.orderId = "o1";
    issued.status = "issued";
    issued.amountDue = 12000;
    issued.amountPaid = 5000;
    issued.issuedAt = at(10, 9);
    issued.dueAt = at(30, 9);
    issued.createdAt = at(1, 1);  // not stored: the list reads issued_at as the creation time
    issued.updatedAt = at(11, 9);
    // Same invoice with no issue time and draft status.
    Invoice draft = issued;
    draft.id = "i2";
    draft.status = "draft";
    draft.issuedAt = std::nullopt;
    Invoice newer = issued;
    newer.id = "i3";
    // A capitalised status that the list's ranking does not treat as "issued".
    newer.status = "Issued";
    newer.issuedAt = at(12, 9);
    const QList<Invoice> invoices{draft, issued, newer};
    awaitTask(repository().upsertInvoicesFromApi(lastingSession(), invoices));
    QStringList order;
    // No status filter and no page key: the first page of all invoices.
    for (const Invoice& i : awaitTask(repository().invoiceRows(std::nullopt, std::nullopt, 10)).invoices) order << i.id;
    QCOMPARE(order, QStringList({"i1", "i2", "i3"}));  // issued, draft, then "Issued" (not a status the list knows)
    // The status filter matches exactly, so "Issued" (i3) is left out.
    const QList<Invoice> onlyIssued = awaitTask(repository().invoiceRows(QString("issued"), std::nullopt, 10)).invoices;
    QCOMPARE(onlyIssued.size(), 1);
    QCOMPARE(onlyIssued[0].id, QString("i1"));
    // The list reads its creation time from issued_at, at(10, 9), not the sent createdAt at(1, 1).
    QCOMPARE(onlyIssued[0].createdAt, std::optional(at(10, 9)));
    QCOMPARE(onlyIssued[0].updatedAt, std::optional(at(11, 9)));
    QCOMPARE(onlyIssued[0].amountPaid, 5000.0);
    QCOMPARE(onlyIssued[0].orderId, std::optional<QString>("o1"));
    QCOMPARE(job([](DbJobContext& c) { return query::selectByKey<LocalInvoice>(c, QString("i1")); })->traReceiptNumber,
             std::optional<QString>("TRA-1"));

    // The last flag decides listing: r2 with it false is left out, r3 with it true is kept even at
    // a zero rate.
    const QList<TaxRate> rates{{"r1", "t1", "VAT", 18, true, true},
                               {"r2", "t1", "Old levy", 5, false, false},
                               {"r3", "t1", "Zero", 0, false, true}};
    awaitTask(repository().upsertTaxRatesFromApi(lastingSession(), rates));
    QStringList active;
    for (const TaxRate& r : awaitTask(repository().getTaxRates())) active << r.id;
    QCOMPARE(active, QStringList({"r1", "r3"}));
    // A rate switched off by the server disappears from the list.
    const QList<TaxRate> switchedOff{{"r1", "t1", "VAT", 18, true, false}};
    awaitTask(repository().upsertTaxRatesFromApi(lastingSession(), switchedOff));
    active.clear();
    for (const TaxRate& r : awaitTask(repository().getTaxRates())) active << r.id;
    QCOMPARE(active, QStringList({"r3"}));
  }

  // The server's list and the push of a new expense may land in either order; one row remains,
  // under the server's id and in step with the server.
  // The invoice list's pages, whatever their size, walk every row of the filter once in list
  // order: status rank, newest issued first, undated last, ties by id (the later id first).
  void invoicePagesWalkTheListOrder_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // Ids carry a prefix in list order, so the expected walk reads top to bottom: ties on issued
    // time and undated rows of a rank put the later id first (tie2 before tie1), and the unranked
    // statuses (overdue, Issued, void) share one last group by time.
    const QStringList all{"a-iss-new", "b-iss-tie2", "b-iss-tie1", "c-iss-undated2", "c-iss-undated1",
                          "d-draft-new", "d-draft-old", "e-draft-undated", "f-paid", "g-cancelled",
                          "h-overdue", "h-Issued", "h-void-undated"};
    // Every page size, from one row per page to more than the list holds, must produce the same
    // walk.
    for (int limit : {1, 2, 3, 5, 100})
      QTest::addRow("all, %d a page", limit) << QString() << limit << all;
    // The issued filter keeps the first five entries, the issued rank.
    for (int limit : {1, 2, 5})
      QTest::addRow("issued, %d a page", limit) << "issued" << limit << all.mid(0, 5);
    // Entries five to seven: two dated drafts, newest first, then the undated one.
    QTest::newRow("draft") << "draft" << 2 << all.mid(5, 3);
    // A status the list has no rank for can still be filtered on.
    QTest::newRow("a status of no chip") << "overdue" << 1 << QStringList{"h-overdue"};
    QTest::newRow("none of it") << "refunded" << 2 << QStringList{};
  }
  void invoicePagesWalkTheListOrder() {
    QFETCH(QString, status);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    auto invoice = [](const QString& id, const QString& status, std::optional<QDateTime> issued) {
      Invoice i;
      i.id = id;
      i.tenantId = "t1";
      i.status = status;
      i.amountDue = 1000;
      i.issuedAt = issued;
      return i;
    };
    // Inserted shuffled, so any order the walk shows comes from the query.
    awaitTask(repository().upsertInvoicesFromApi(lastingSession(), 
        {invoice("h-void-undated", "void", {}), invoice("d-draft-old", "draft", at(1, 9)),
         invoice("c-iss-undated1", "issued", {}), invoice("b-iss-tie1", "issued", at(10, 9)),
         invoice("h-overdue", "overdue", at(15, 9)), invoice("g-cancelled", "cancelled", at(3, 9)),
         invoice("a-iss-new", "issued", at(12, 9)), invoice("e-draft-undated", "draft", {}),
         invoice("b-iss-tie2", "issued", at(10, 9)), invoice("f-paid", "paid", at(14, 9)),
         invoice("c-iss-undated2", "issued", {}), invoice("h-Issued", "Issued", at(2, 9)),
         invoice("d-draft-new", "draft", at(5, 9))}));
    // An empty status in the data means no filter.
    const std::optional<QString> filter = status.isEmpty() ? std::nullopt : std::optional(status);
    QStringList walked;
    std::optional<AccountingDao::InvoiceKey> after;
    // The 20-page cap stops a walk that never ends; 13 rows at one a page need at most 14 pages.
    for (int pages = 0; pages < 20; ++pages) {
      const AccountingRepository::InvoiceRows page = awaitTask(repository().invoiceRows(filter, after, limit));
      for (const Invoice& i : page.invoices) walked << i.id;
      if (!page.hasMore) break;
      QCOMPARE(page.invoices.size(), limit);  // only the last page is short
      // The next page starts after the key of this page's last row.
      after = AccountingRepository::invoicePageKey(page.invoices.constLast());
    }
    // A skipped, repeated or misplaced row makes the walked list differ.
    QCOMPARE(walked, expected);
  }

  // Each part of a page (the dated rows of a rank, then its undated ones, a status tested or not)
  // is one range of the list's index read in its order: no scan and no sort, so a page deep in
  // 20,000 invoices costs what the first does. The statements' shapes are the page reader's.
  void invoicePageWalksTheListIndex_data() {
    QTest::addColumn<QString>("where");
    // A row-value comparison on (issued_at, id) resumes below the previous page's key. Undated
    // rows resume on id alone.
    QTest::newRow("dated") << "\"issued_at\" IS NOT NULL AND (\"issued_at\", \"id\") < (?, ?)";
    QTest::newRow("undated") << "\"issued_at\" IS NULL AND \"id\" < ?";
    // The unary plus keeps SQLite from choosing an index for the status test, so status is checked
    // on rows read through the list index.
    QTest::newRow("dated, a status") << "+\"status\" = ? AND \"issued_at\" IS NOT NULL AND (\"issued_at\", \"id\") < (?, ?)";
    QTest::newRow("undated, a status") << "+\"status\" = ? AND \"issued_at\" IS NULL AND \"id\" < ?";
  }
  void invoicePageWalksTheListIndex() {
    QFETCH(QString, where);
    // The rank expression equality is prepended to each shape, and the ORDER BY matches the
    // index's order.
    const std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM \"local_invoices\" WHERE " ZORVEK_INVOICE_RANK_SQL
                            " = ? AND " + where.toStdString() + " ORDER BY \"issued_at\" DESC, \"id\" DESC LIMIT 10";
    const QString plan = job([sql](DbJobContext& c) {
      SQLite::Statement explain(c.db, sql);
      QStringList steps;
      while (explain.executeStep()) steps << QString::fromStdString(explain.getColumn(3).getString());
      return steps.join(" | ");
    });
    // The plan must open with a search of idx_local_invoices_list keyed on the rank expression and
    // never build a temporary B-tree, which would mean a sort.
    QVERIFY2(plan.startsWith("SEARCH local_invoices USING INDEX idx_local_invoices_list (<expr>=?") &&
                 !plan.contains("TEMP B-TREE"),
             qPrintable(plan));
  }

  void listRacingThePushLeavesOneRow_data() {
    QTest::addColumn<bool>("listFirst");
    QTest::newRow("list stored before the push completes") << true;
    QTest::newRow("list stored after the push completes") << false;
  }
  void listRacingThePushLeavesOneRow() {
    QFETCH(bool, listFirst);
    storeSession();
    const OrderedJsonObject form{{"description", "Kodi"}, {"amount", 700}};
    // Creates the pending expense and its queued POST; queue()[0] is that entry.
    const Expense made = awaitTask(repository().createExpense(form));
    const qint64 queueId = queue()[0].id;
    // The server's copy of that expense, already under its server id.
    const QList<Expense> serverList{serverExpense("srv-1", kNow, kNow)};
    if (listFirst) awaitTask(repository().upsertExpensesFromApi(lastingSession(), serverList));
    // Completes the queued create, mapping the local id to "srv-1"; the list lands before or after
    // it depending on the row.
    awaitTask(syncDao().completeCreate(queueId, "expense", made.id, "srv-1"));
    if (!listFirst) awaitTask(repository().upsertExpensesFromApi(lastingSession(), serverList));
    const auto rows = expenses();
    // In either order, exactly one row must remain, under the server id and no longer pending.
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].id, QString("srv-1"));
    QCOMPARE(rows[0].syncStatus, qint64(0));
  }
};

ZORVEK_TEST(AccountingRepositoryTest);
#include "test_accounting_repository.moc"
