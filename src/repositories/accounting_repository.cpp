/*
 * Connects the accounting screens to the local database, the sync queue and the server services.
 * Seed methods fetch lists from the services under the session read at their start and upsert them
 * locally, while the map functions turn local rows into models. createExpense writes the local row
 * and its queued create in one DAO job. The unsent-expense edits rewrite a never-sent create in
 * place or queue a follow-up write. Invoice and expense lists are read a page at a time, with one
 * extra row to learn whether another page follows.
 */
#include "repositories/accounting_repository.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/query.h"
#include "repositories/queued_write.h"
#include "utils/formatters.h"
#include "utils/json_reader.h"

namespace {

// Queued creates go here; edits and deletes add "/" and the expense id.
const QString kExpenseEndpoint = QStringLiteral("/accounting/expenses");

// Device-side id for a new expense, without braces.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The expense form's body, read before anything is written (a value of another type throws).
struct ExpenseForm {
  std::optional<QString> categoryId;
  QString description;
  double amount = 0.0;
  std::optional<QString> receiptRef;

  // Description and amount are required; the category and receipt may be absent.
  static ExpenseForm read(const QJsonObject& body) {
    constexpr const char* where = "Expense form";
    return ExpenseForm{json::optionalString(body, QStringLiteral("category_id"), where),
                       json::requireString(body, QStringLiteral("description"), where),
                       json::requireNumber(body, QStringLiteral("amount"), where),
                       json::optionalString(body, QStringLiteral("receipt_ref"), where)};
  }
};

// Maps each row in order into a list reserved to the rows' size.
template <class Record, class Row, class Map>
QList<Record> mapAll(const std::vector<Row>& rows, Map map) {
  QList<Record> records;
  records.reserve(qsizetype(rows.size()));
  for (const Row& row : rows) records << map(row);
  return records;
}

// Only the category and the date range carry over to the DAO's filter.
AccountingDao::ExpenseFilter daoFilter(const ExpenseFilter& f) { return {f.categoryId, f.startDate, f.endDate}; }

}  // namespace

AccountingRepository::AccountingRepository(AccountingDao& dao, SyncDao& syncDao, SecureStorageService storage,
                                           Services services)
    : dao_(dao), syncDao_(syncDao), storage_(std::move(storage)), services_(std::move(services)) {}

QCoro::Task<void> AccountingRepository::seedExpensesFromService(ExpenseFilter filter) {
  // The session is read before any fetch and goes with both stores.
  const SessionTicket asked = storage_.session();
  const std::shared_ptr<ExpenseService> service = services_.expenses;
  auto fetchExpenses = service->getExpenses(ExpenseQuery{filter.categoryId, filter.startDate, filter.endDate});
  QList<Expense> expenses = co_await owned(this, std::move(fetchExpenses));
  auto fetchCategories = service->getExpenseCategories();
  QList<ExpenseCategory> categories = co_await owned(this, std::move(fetchCategories));
  // Both lists are fetched before either is stored, so a failed category fetch stores no expenses.
  auto storeExpenses = upsertExpensesFromApi(asked, std::move(expenses));
  co_await std::move(storeExpenses);
  auto storeCategories = upsertExpenseCategoriesFromApi(asked, std::move(categories));
  co_await std::move(storeCategories);
}

// Fetch, then store, under the session read first.
QCoro::Task<void> AccountingRepository::seedInvoicesFromService(std::optional<QString> status) {
  const SessionTicket asked = storage_.session();
  const std::shared_ptr<InvoiceService> service = services_.invoices;
  auto fetch = service->getInvoices(std::move(status));
  QList<Invoice> invoices = co_await owned(this, std::move(fetch));
  auto store = upsertInvoicesFromApi(asked, std::move(invoices));
  co_await std::move(store);
}

QCoro::Task<void> AccountingRepository::seedTaxRatesFromService() {
  const SessionTicket asked = storage_.session();
  const std::shared_ptr<TaxRateService> service = services_.taxRates;
  auto fetch = service->getTaxRates();
  QList<TaxRate> rates = co_await owned(this, std::move(fetch));
  auto store = upsertTaxRatesFromApi(asked, std::move(rates));
  co_await std::move(store);
}

Expense AccountingRepository::mapExpense(LocalExpense row, const QDateTime& now) {
  Expense e;
  e.id = std::move(row.id);
  e.tenantId = std::move(row.tenantId);
  e.categoryId = std::move(row.categoryId);
  e.categoryName = std::move(row.categoryName);
  e.description = std::move(row.description);
  e.amount = row.amount;
  e.receiptRef = std::move(row.receiptRef);
  // incurredAt is read before the next line moves it out; an undated row gets now, while createdAt
  // keeps the row's own, possibly empty, value.
  e.incurredAt = row.incurredAt.value_or(now);
  e.createdAt = std::move(row.incurredAt);
  return e;
}

ExpenseCategory AccountingRepository::mapCategory(const LocalExpenseCategory& row) {
  return ExpenseCategory{row.id, row.tenantId, row.name};
}

Invoice AccountingRepository::mapInvoice(LocalInvoice row) {
  // The row is ours: its fields move rather than copy.
  Invoice i;
  i.id = std::move(row.id);
  i.tenantId = std::move(row.tenantId);
  i.orderId = std::move(row.orderId);
  i.customerId = std::move(row.customerId);
  i.customerName = std::move(row.customerName);
  i.invoiceNumber = std::move(row.invoiceNumber);
  i.status = std::move(row.status);
  i.amountDue = row.amountDue;
  i.amountPaid = row.amountPaid;
  // Copied, not moved, because issuedAt is moved out on the next line.
  i.createdAt = row.issuedAt;
  i.issuedAt = std::move(row.issuedAt);
  i.dueAt = std::move(row.dueAt);
  i.updatedAt = std::move(row.updatedAt);
  return i;
}

TaxRate AccountingRepository::mapTaxRate(const LocalTaxRate& row) {
  return TaxRate{row.id, row.tenantId, row.name, row.rate, row.isDefault, row.isActive};
}

QCoro::Task<Expense> AccountingRepository::createExpense(OrderedJsonObject body) {
  // An absent tenant or user id is stored as an empty string.
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  const QString userId = (co_await storage_.getUserId()).value_or(QString());
  const QString localId = newUuid();
  // One timestamp serves the row, the queue entry and the returned expense.
  const QDateTime now = dao::now();
  // Read after the storage lookups but before the write, so a malformed body writes nothing.
  const ExpenseForm form = ExpenseForm::read(body.toObject());
  LocalExpensesCompanion row{.id = localId,
                             .tenantId = tenantId,
                             .categoryId = form.categoryId,
                             .userId = userId,
                             .description = form.description,
                             .amount = form.amount,
                             .receiptRef = form.receiptRef,
                             .incurredAt = now,
                             .updatedAt = now,
                             .syncStatus = qint64(1)};
  // The branch is read after the row is built and goes only on the queue entry.
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // The expense keeps its own day on the server, however late it is sent.
  body.insert(QStringLiteral("incurred_at"), queuedTime(now));
  // A POST of the body, with its local id added, queued for the expense under the active branch.
  SyncQueueCompanion entry = QueuedWrite{branchId,         QStringLiteral("expense"),
                                         localId,          QStringLiteral("POST"),
                                         kExpenseEndpoint, bodyWithLocalId(std::move(body), localId)}
                                 .row(now);
  // The row carries its category's name, so the list shows it before the server's copy arrives.
  auto insert = [row = std::move(row), categoryId = form.categoryId](DbJobContext& c, CurrentIds& ids) mutable {
    // The row takes the category id as ids.of returns it, and a category name only when one is
    // found for it.
    const std::optional<QString> category = ids.of(categoryId);
    row.categoryId = category;
    std::optional<QString> name;
    if (category) name = AccountingDao::expenseCategoryNameIn(c, *category);
    if (name) row.categoryName = name;
    AccountingDao::insertExpenseIn(c, row);
    // The name found, if any, is the job's result.
    return name;
  };
  // The local row and the queue entry go in one DAO write through withQueuedWrite.
  auto write = dao_.write(withQueuedWrite(std::move(insert), std::move(entry)));
  const std::optional<QString> categoryName = co_await std::move(write);
  // Announced only after the write returned; a failed write throws before this.
  syncDao_.announceEnqueued();

  Expense expense;
  expense.id = localId;
  expense.tenantId = tenantId;
  // The form's category id, as the caller sent it.
  expense.categoryId = form.categoryId;
  expense.categoryName = categoryName;
  expense.description = form.description;
  expense.amount = form.amount;
  expense.receiptRef = form.receiptRef;
  expense.incurredAt = now;
  expense.createdAt = now;
  co_return expense;
}

QCoro::Task<void> AccountingRepository::deleteLocalExpense(QString id) {
  // Only the DAO's delete runs; no queue entry is made here.
  auto remove = dao_.deleteExpense(std::move(id));
  co_await std::move(remove);
}

namespace {

// The expense's queued writes not yet accepted, oldest first: those queued under `id`, and those
// queued under the other id of its accepted create.
std::vector<SyncQueueData> unfinishedWritesIn(DbJobContext& c, const QString& id) {
  // Starts with the id itself; linked ids are added without repeats.
  std::vector<SqlValue> args{id};
  {
    auto& st = c.prepare(SyncDao::linkedIdsSql());
    query::bindAll(st, {QStringLiteral("expense"), id, id});
    while (st.executeStep())
      for (int column : {0, 1}) {
        const QString linked = QString::fromStdString(st.getColumn(column).getString());
        if (std::find(args.begin(), args.end(), SqlValue(linked)) == args.end()) args.push_back(linked);
      }
    // Reset so the prepared statement can run again.
    st.reset();
  }
  // E.g. id A with a linked pair (A, B) leaves args [A, B] and the IN list "?, ?".
  std::string in = "?";
  for (size_t i = 1; i < args.size(); ++i) in += ", ?";
  // Completed rows are left out; the rest come in queue order by id.
  return query::select<SyncQueueData>(c,
                                      "WHERE \"entity_type\" = 'expense' AND \"entity_local_id\" IN (" + in +
                                          ") AND NOT " + syncStatusIn({SyncQueueStatus::completed}) +
                                          " ORDER BY \"id\"",
                                      args);
}

// The one write that may still change in place: a create no send of which was ever begun.
std::optional<SyncQueueData> neverSentCreate(const std::vector<SyncQueueData>& unfinished) {
  // Two or more unfinished writes mean a follow-up is queued, so nothing is changed in place.
  if (unfinished.size() != 1) return std::nullopt;
  const SyncQueueData& row = unfinished.front();
  // A PUT or DELETE, a create once sent, or one in flight now is not changed.
  if (row.httpMethod != QLatin1String("POST") || row.sentAt || row.status == qint64(SyncQueueStatus::inFlight))
    return std::nullopt;
  return row;
}

// The queued create's payload with the form's fields of `body`: the body's keys in its order,
// then what the payload held beyond the form's fields (kept as it was), "_local_id" last.
QString rewrittenPayload(const QString& payload, const OrderedJsonObject& body, const QString& localId) {
  static const QStringList formKeys{QStringLiteral("category_id"), QStringLiteral("description"),
                                    QStringLiteral("amount"), QStringLiteral("receipt_ref"),
                                    QStringLiteral("_local_id")};
  // E.g. stored {category_id, description, amount, incurred_at, _local_id} with body {description,
  // amount} gives description, amount, incurred_at, _local_id; a form key the body lacks is
  // dropped.
  OrderedJsonObject next = body;
  // An unreadable payload gives an empty object, so only the body and the local id remain.
  const QJsonObject stored = QJsonDocument::fromJson(payload.toUtf8()).object();
  for (auto it = stored.begin(); it != stored.end(); ++it)
    if (!formKeys.contains(it.key()) && !next.contains(it.key())) next.insert(it.key(), it.value());
  next.insert(QStringLiteral("_local_id"), localId);
  return QString::fromUtf8(next.toJson());
}

}  // namespace

QCoro::Task<AccountingRepository::UnsentChange> AccountingRepository::editUnsentExpense(QString id,
                                                                                        OrderedJsonObject body) {
  // Read first, so a malformed body throws before any storage lookup or write.
  const ExpenseForm form = ExpenseForm::read(body.toObject());
  const QDateTime now = dao::now();
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // Built before the job, so the transaction only decides whether to queue it.
  const SyncQueueCompanion followUp =
      QueuedWrite{branchId, QStringLiteral("expense"), id, QStringLiteral("PUT"),
                  kExpenseEndpoint + QLatin1Char('/') + pathSegment(id), body.toJson()}
          .row(now);
  // The job copies its inputs and runs as one transaction, so the check and the writes see the
  // same queue.
  auto job = [id, body, form, now, followUp](DbJobContext& c) {
    return c.transaction([&] {
      const std::vector<SyncQueueData> unfinished = unfinishedWritesIn(c, id);
      // Nothing unfinished: neither the row nor the queue is touched, and the caller gets none.
      if (unfinished.empty()) return UnsentChange::none;
      // The screen may hold the device id of an expense whose create was accepted since.
      CurrentIds ids(c);
      std::optional<QString> categoryName;
      // Looked up by the form's category id as given.
      if (form.categoryId) categoryName = AccountingDao::expenseCategoryNameIn(c, *form.categoryId);
      // The row is updated under ids.of(id), not under id itself.
      query::updateByKey(c,
                         LocalExpensesCompanion{.categoryId = form.categoryId,
                                                .categoryName = categoryName,
                                                .description = form.description,
                                                .amount = form.amount,
                                                .receiptRef = form.receiptRef,
                                                .updatedAt = now},
                         ids.of(id));
      // Only a single never-sent create qualifies; e.g. a create plus a queued PUT takes the
      // follow-up path.
      if (const std::optional<SyncQueueData> create = neverSentCreate(unfinished)) {
        // The queued create is changed in place, so the server sees one create with the new
        // values.
        query::execute(c, "sync_queue", "UPDATE \"sync_queue\" SET \"payload_json\" = ? WHERE \"id\" = ?",
                       {rewrittenPayload(create->payloadJson, body, id), create->id});
        return UnsentChange::rewritten;
      }
      SyncQueueCompanion entry = followUp;
      // The follow-up's ids are rewritten through ids before it is queued.
      ids.rewrite(entry);
      SyncDao::enqueueIn(c, entry);
      return UnsentChange::followUp;
    });
  };
  auto write = dao_.write(std::move(job));
  const UnsentChange change = co_await std::move(write);
  // Only a new queue row is announced; a rewritten payload changes a row already queued.
  if (change == UnsentChange::followUp) syncDao_.announceEnqueued();
  co_return change;
}

QCoro::Task<AccountingRepository::UnsentChange> AccountingRepository::deleteUnsentExpense(QString id) {
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // A DELETE with an empty JSON body to the expense's own path.
  const SyncQueueCompanion followUp =
      QueuedWrite{branchId,
                  QStringLiteral("expense"),
                  id,
                  QStringLiteral("DELETE"),
                  kExpenseEndpoint + QLatin1Char('/') + pathSegment(id),
                  QByteArray("{}")}
          .row(dao::now());
  auto job = [id, followUp](DbJobContext& c) {
    return c.transaction([&] {
      const std::vector<SyncQueueData> unfinished = unfinishedWritesIn(c, id);
      if (unfinished.empty()) return UnsentChange::none;
      CurrentIds ids(c);
      // The local row goes in every case that has unfinished writes.
      query::execute(c, "local_expenses", "DELETE FROM \"local_expenses\" WHERE \"id\" = ?", {ids.of(id)});
      if (const std::optional<SyncQueueData> create = neverSentCreate(unfinished)) {
        // A create never sent is removed with the row, so the server never hears of the expense.
        query::execute(c, "sync_queue", "DELETE FROM \"sync_queue\" WHERE \"id\" = ?", {create->id});
        return UnsentChange::rewritten;
      }
      SyncQueueCompanion entry = followUp;
      ids.rewrite(entry);
      SyncDao::enqueueIn(c, entry);
      return UnsentChange::followUp;
    });
  };
  auto write = dao_.write(std::move(job));
  const UnsentChange change = co_await std::move(write);
  if (change == UnsentChange::followUp) syncDao_.announceEnqueued();
  co_return change;
}

QCoro::Task<QList<ExpenseCategory>> AccountingRepository::getExpenseCategories() {
  auto read = dao_.getAllExpenseCategories();
  // Category rows come back mapped, in the DAO's order.
  co_return mapAll<ExpenseCategory>(co_await std::move(read), &mapCategory);
}

namespace {
// Whether `a` comes after `b` in the invoice list's order (AccountingDao::getInvoicePage).
bool comesAfter(const AccountingDao::InvoiceKey& a, const AccountingDao::InvoiceKey& b) {
  // Lower rank first; within a rank, dated before undated, newer issue first, then higher id
  // first. E.g. same rank, a issued Monday and b Tuesday: a comes after b.
  if (a.rank != b.rank) return a.rank > b.rank;
  if (a.issuedAt.has_value() != b.issuedAt.has_value()) return !a.issuedAt;  // undated last
  if (a.issuedAt && *a.issuedAt != *b.issuedAt) return *a.issuedAt < *b.issuedAt;
  // Equal keys do not come after each other.
  return a.id < b.id;
}
}  // namespace

QCoro::Task<AccountingRepository::InvoiceRows> AccountingRepository::invoiceRowsThrough(
    std::optional<QString> status, std::optional<AccountingDao::InvoiceKey> through, int limit) {
  // Reads from the start, then cuts at through.
  auto read = invoiceRows(std::move(status), std::nullopt, limit);
  InvoiceRows rows = co_await std::move(read);
  if (!through) co_return rows;
  // E.g. limit 50 with through at the 30th row drops rows 31 to 50 and sets hasMore; a key past
  // the read rows cuts nothing.
  const auto past = std::find_if(rows.invoices.cbegin(), rows.invoices.cend(),
                                 [&](const Invoice& i) { return comesAfter(invoicePageKey(i), *through); });
  if (past != rows.invoices.cend()) {
    rows.invoices.erase(past, rows.invoices.cend());
    rows.hasMore = true;
  }
  co_return rows;
}

QCoro::Task<AccountingRepository::InvoiceRows> AccountingRepository::invoiceRows(
    std::optional<QString> status, std::optional<AccountingDao::InvoiceKey> after, int limit) {
  // One row past the page tells whether another follows.
  auto read = dao_.getInvoicePage(std::move(status), std::move(after), limit + 1);
  std::vector<LocalInvoice> rows = co_await std::move(read);
  InvoiceRows page;
  // E.g. limit 20: 21 rows come back, hasMore is set and the 21st is dropped.
  page.hasMore = int(rows.size()) > limit;
  if (page.hasMore) rows.resize(size_t(limit));
  page.invoices.reserve(qsizetype(rows.size()));
  for (LocalInvoice& row : rows) page.invoices << mapInvoice(std::move(row));
  co_return page;
}

QCoro::Task<QList<TaxRate>> AccountingRepository::getTaxRates() {
  auto read = dao_.getAllTaxRates();
  const std::vector<LocalTaxRate> rows = co_await std::move(read);
  QList<TaxRate> rates;
  // The query keeps the active rates already; the check keeps the promise whatever it returns.
  for (const LocalTaxRate& row : rows)
    if (row.isActive) rates << mapTaxRate(row);
  co_return rates;
}

QCoro::Task<void> AccountingRepository::upsertExpensesFromApi(SessionTicket asked, QList<Expense> expenses) {
  // An empty answer never reaches the DAO.
  if (expenses.isEmpty()) co_return;
  std::vector<LocalExpensesCompanion> copies;
  copies.reserve(size_t(expenses.size()));
  // updatedAt is the server's creation time, or the incurred time when it has none.
  for (const Expense& e : expenses)
    copies.push_back(LocalExpensesCompanion{.id = e.id,
                                            .tenantId = e.tenantId,
                                            .categoryId = e.categoryId,
                                            .categoryName = e.categoryName,
                                            .description = e.description,
                                            .amount = e.amount,
                                            .receiptRef = e.receiptRef,
                                            .incurredAt = e.incurredAt,
                                            .updatedAt = e.createdAt.value_or(e.incurredAt),
                                            .syncStatus = qint64(0)});
  auto write = dao_.upsertExpenses(std::move(asked), std::move(copies));
  co_await std::move(write);
}

QCoro::Task<void> AccountingRepository::upsertExpenseCategoriesFromApi(SessionTicket asked,
                                                                       QList<ExpenseCategory> categories) {
  // Categories and tax rates get the device's time as updatedAt; invoices keep the server's.
  const QDateTime now = dao::now();
  std::vector<LocalExpenseCategoriesCompanion> writes;
  writes.reserve(size_t(categories.size()));
  for (const ExpenseCategory& category : categories)
    writes.push_back({.id = category.id, .tenantId = category.tenantId, .name = category.name, .updatedAt = now});
  auto write = dao_.upsertExpenseCategories(std::move(asked), std::move(writes));
  co_await std::move(write);
}

QCoro::Task<void> AccountingRepository::upsertInvoicesFromApi(SessionTicket asked, QList<Invoice> invoices) {
  // Unlike expenses, an empty list still goes to the DAO.
  std::vector<LocalInvoicesCompanion> writes;
  writes.reserve(size_t(invoices.size()));
  for (const Invoice& i : invoices)
    writes.push_back({.id = i.id,
                      .tenantId = i.tenantId,
                      .orderId = i.orderId,
                      .customerId = i.customerId,
                      .customerName = i.customerName,
                      .invoiceNumber = i.invoiceNumber,
                      .status = i.status,
                      .amountDue = i.amountDue,
                      .amountPaid = i.amountPaid,
                      .issuedAt = i.issuedAt,
                      .dueAt = i.dueAt,
                      .updatedAt = i.updatedAt});
  auto write = dao_.upsertInvoices(std::move(asked), std::move(writes));
  co_await std::move(write);
}

QCoro::Task<void> AccountingRepository::upsertTaxRatesFromApi(SessionTicket asked, QList<TaxRate> rates) {
  const QDateTime now = dao::now();
  std::vector<LocalTaxRatesCompanion> writes;
  writes.reserve(size_t(rates.size()));
  for (const TaxRate& t : rates)
    writes.push_back({.id = t.id,
                      .tenantId = t.tenantId,
                      .name = t.name,
                      .rate = t.rate,
                      .isDefault = t.isDefault,
                      .isActive = t.isActive,
                      .updatedAt = now});
  auto write = dao_.upsertTaxRates(std::move(asked), std::move(writes));
  co_await std::move(write);
}

QCoro::Task<double> AccountingRepository::expensesTotal(QDateTime from, QDateTime to) {
  // Summed and rounded inside one read job.
  auto job = [from, to](DbJobContext& c) { return roundMoney(AccountingDao::expensesWithin(c, from, to)); };
  co_return co_await dao_.read(std::move(job));
}

namespace {

// One more row than asked tells whether another page follows.
AccountingRepository::ExpenseRows expenseRowsIn(DbJobContext& c, const AccountingDao::ExpenseListQuery& query,
                                                const std::optional<AccountingDao::ExpenseKey>& after, int limit) {
  AccountingRepository::ExpenseRows page;
  // E.g. limit 20 asks for 21 rows.
  std::vector<LocalExpense> rows = AccountingDao::expenseListPageIn(c, query, after, limit + 1);
  page.hasMore = int(rows.size()) > limit;
  // kept is at most limit and never negative, so the extra row is never mapped; a negative limit
  // keeps no rows.
  const size_t kept = std::min(rows.size(), size_t(std::max(limit, 0)));
  page.expenses.reserve(qsizetype(kept));
  std::vector<QDate> days;
  for (size_t i = 0; i < kept; ++i) {
    Expense e = AccountingRepository::mapExpense(std::move(rows[i]), query.now);
    // Days are local dates, each kept once in first-seen order; a match with the last day skips
    // the full search.
    const QDate day = e.incurredAt.toLocalTime().date();
    if (days.empty() || (days.back() != day && std::find(days.begin(), days.end(), day) == days.end()))
      days.push_back(day);
    page.expenses.push_back(std::move(e));
  }
  const std::vector<double> totals = AccountingDao::expenseDayTotalsIn(c, query, days);
  // One total per listed day, matched to the days by position.
  for (size_t i = 0; i < days.size(); ++i) page.dayTotals.insert(days[i], totals[i]);
  return page;
}

}  // namespace

// One read job gives the first page, the today, week and month sums, and whether any expense
// matches.
QCoro::Task<AccountingRepository::ExpenseWindow> AccountingRepository::expenseWindow(ExpenseFilter filter,
                                                                                     QString search, QDateTime now,
                                                                                     int limit) {
  auto job = [query = AccountingDao::ExpenseListQuery{daoFilter(filter), std::move(search), now},
              limit](DbJobContext& c) {
    ExpenseWindow window;
    // The first page fills the window's row fields.
    static_cast<ExpenseRows&>(window) = expenseRowsIn(c, query, std::nullopt, limit);
    const QDate today = query.now.toLocalTime().date();
    // Local midnight today, on this week's Monday and on the month's first day; e.g. a Thursday
    // gives addDays(-3).
    const std::vector<double> sums = AccountingDao::expenseSumsFromIn(
        c, query,
        {QDateTime(today, QTime(0, 0)), QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0)),
         QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0))});
    window.today = sums[0];
    window.week = sums[1];
    window.month = sums[2];
    // A page with rows and no search shows an expense exists; otherwise the DAO is asked.
    window.any = !window.expenses.isEmpty() && query.search.isEmpty() ? true : AccountingDao::anyExpenseIn(c, query);
    return window;
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

QCoro::Task<AccountingRepository::ExpenseRows> AccountingRepository::expenseRows(ExpenseFilter filter, QString search,
                                                                                 QDateTime now,
                                                                                 AccountingDao::ExpenseKey after,
                                                                                 int limit) {
  auto job = [query = AccountingDao::ExpenseListQuery{daoFilter(filter), std::move(search), now},
              after = std::move(after), limit](DbJobContext& c) { return expenseRowsIn(c, query, after, limit); };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}
