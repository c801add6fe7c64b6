#include "database/daos/accounting_dao.h"

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/daos/unanswered_creates.h"
#include "utils/formatters.h"

#include <algorithm>
#include <iterator>

QCoro::Task<std::vector<LocalExpenseCategory>> AccountingDao::getAllExpenseCategories() {
  auto job = [](DbJobContext& c) { return query::select<LocalExpenseCategory>(c, "ORDER BY \"name\""); };
  co_return co_await db_.run(std::move(job));
}

int AccountingDao::invoiceRank(const QString& status) {
  if (status == QLatin1String("issued")) return 0;
  if (status == QLatin1String("draft")) return 1;
  if (status == QLatin1String("paid")) return 2;
  if (status == QLatin1String("cancelled")) return 3;
  return 4;
}

namespace {

constexpr int kLastInvoiceRank = 4;

// One rank's rows after `after` (none: from its first), dated then undated: each part one range of
// the list's index, read in its order, so a page costs its own rows wherever it starts.
void readInvoiceRank(DbJobContext& c, int rank, const std::optional<QString>& status,
                     const std::optional<AccountingDao::InvoiceKey>& after, int limit,
                     std::vector<LocalInvoice>& rows) {
  // The status is tested on the row ("+" keeps it from steering the planner off the list's index),
  // and the order leaves out the rank, fixed within the range: spelled out, it costs a sort.
  const std::string inRank = std::string("WHERE " ZORVEK_INVOICE_RANK_SQL " = ?") +
                             (status ? " AND +\"status\" = ?" : "");
  auto rankArgs = [&] {
    std::vector<SqlValue> args{qint64(rank)};
    if (status) args.push_back(*status);
    return args;
  };
  const int wanted = limit - int(rows.size());
  if (wanted <= 0) return;
  if (!after || after->issuedAt) {
    std::vector<SqlValue> args = rankArgs();
    std::string where = inRank + " AND \"issued_at\" IS NOT NULL";
    if (after) {
      where += " AND (\"issued_at\", \"id\") < (?, ?)";
      args.push_back(dao::seconds(*after->issuedAt));
      args.push_back(after->id);
    }
    args.push_back(qint64(wanted));
    std::vector<LocalInvoice> dated = query::select<LocalInvoice>(
        c, where + " ORDER BY \"issued_at\" DESC, \"id\" DESC LIMIT ?", args);
    std::move(dated.begin(), dated.end(), std::back_inserter(rows));
  }
  const int left = limit - int(rows.size());
  if (left <= 0) return;
  std::vector<SqlValue> args = rankArgs();
  std::string where = inRank + " AND \"issued_at\" IS NULL";
  if (after && !after->issuedAt) {
    where += " AND \"id\" < ?";
    args.push_back(after->id);
  }
  args.push_back(qint64(left));
  std::vector<LocalInvoice> undated = query::select<LocalInvoice>(
      c, where + " ORDER BY \"issued_at\" DESC, \"id\" DESC LIMIT ?", args);
  std::move(undated.begin(), undated.end(), std::back_inserter(rows));
}

}  // namespace

QCoro::Task<std::vector<LocalInvoice>> AccountingDao::getInvoicePage(std::optional<QString> status,
                                                                     std::optional<InvoiceKey> after, int limit) {
  auto job = [status = std::move(status), after = std::move(after), limit](DbJobContext& c) {
    std::vector<LocalInvoice> rows;
    // One status has one rank; without one, the ranks follow each other from the page's start.
    const int first = status ? invoiceRank(*status) : (after ? after->rank : 0);
    const int last = status ? first : kLastInvoiceRank;
    for (int rank = first; rank <= last && int(rows.size()) < limit; ++rank) {
      const bool continues = after && after->rank == rank;
      if (after && after->rank > rank) continue;
      readInvoiceRank(c, rank, status, continues ? after : std::nullopt, limit, rows);
    }
    return rows;
  };
  co_return co_await db_.runInBackground(std::move(job));
}

QCoro::Task<std::vector<LocalTaxRate>> AccountingDao::getAllTaxRates() {
  auto job = [](DbJobContext& c) { return query::select<LocalTaxRate>(c, "WHERE \"is_active\" = 1"); };
  co_return co_await db_.run(std::move(job));
}

std::unique_ptr<WatchBase> AccountingDao::watchExpenseWrites() {
  // No statement: the watcher reads what it needs itself, for its own filter and time.
  return db_.watch<bool>({QStringLiteral("local_expenses")}, [](DbJobContext&) { return true; });
}

QCoro::Task<void> AccountingDao::insertExpense(LocalExpensesCompanion expense) {
  auto job = [expense](DbJobContext& c) { insertExpenseIn(c, expense); };
  co_await db_.run(std::move(job));
}

void AccountingDao::insertExpenseIn(DbJobContext& c, const LocalExpensesCompanion& expense) {
  query::insert(c, expense);
}

std::optional<QString> AccountingDao::expenseCategoryNameIn(DbJobContext& c, const QString& categoryId) {
  auto& st = c.prepare("SELECT \"name\" FROM \"local_expense_categories\" WHERE \"id\" = ?");
  query::bindAll(st, {categoryId});
  std::optional<QString> name;
  if (st.executeStep()) name = QString::fromStdString(st.getColumn(0).getString());
  st.reset();
  return name;
}

QCoro::Task<void> AccountingDao::deleteExpense(QString id) {
  auto job = [id](DbJobContext& c) {
    query::execute(c, "local_expenses", "DELETE FROM \"local_expenses\" WHERE \"id\" = ?", {id});
  };
  co_await db_.run(std::move(job));
}

void AccountingDao::rekeyExpense(DbJobContext& c, const QString& localId, const QString& serverId) {
  if (localId != serverId && rekey::exists(c, "local_expenses", serverId)) {
    // An edit or a delete made on the device after the create is newer than the copy.
    const bool deviceWins = rekey::hasUnfinishedWrite(c, QStringLiteral("expense"), localId);
    query::execute(c, "local_expenses", "DELETE FROM \"local_expenses\" WHERE \"id\" = ?",
                   {deviceWins ? serverId : localId});
  }
  query::updateByKey(c, LocalExpensesCompanion{.id = serverId, .syncStatus = qint64(0)}, localId);
  rekey::rewriteQueuedReferences(c, localId, serverId);
}

QCoro::Task<void> AccountingDao::resolveExpenseLocalId(QString localId, QString serverId) {
  auto job = [localId, serverId](DbJobContext& c) { c.transaction([&] { rekeyExpense(c, localId, serverId); }); };
  co_await db_.run(std::move(job));
}

namespace {

// Whether a server copy holds what a create of the device's sent, as the server keeps it.
bool holdsSentExpense(const QJsonObject& sent, const LocalExpensesCompanion& copy) {
  using namespace sent_fields;
  return sameMoney(sent, "amount", copy.amount) && sameText(sent, "description", copy.description) &&
         sameText(sent, "category_id", copy.categoryId) && sameTextIfSent(sent, "receipt_ref", copy.receiptRef);
}

}  // namespace

void AccountingDao::storeServerExpensesIn(DbJobContext& c, std::vector<LocalExpensesCompanion> copies) {
  const QString kind = QStringLiteral("expense");
  QSet<QString> newer = rekey::recordsWithUnfinishedWrites(c, kind);
  {
    auto& st = c.prepare("SELECT \"id\" FROM \"local_expenses\" WHERE \"sync_status\" = 1");
    while (st.executeStep()) newer.insert(QString::fromStdString(st.getColumn(0).getString()));
    st.reset();
  }
  std::erase_if(copies, [&](const LocalExpensesCompanion& e) { return e.id.present() && newer.contains(*e.id); });
  deferCopiesOfUnansweredCreates(c, kind, "local_expenses", copies, &holdsSentExpense);
  if (!copies.empty()) dao::upsertBatch(c, copies);
}

QCoro::Task<void> AccountingDao::upsertExpenses(SessionTicket asked, std::vector<LocalExpensesCompanion> expenses) {
  if (expenses.empty()) co_return;
  // Read and written in one job, so no queued write can settle in between.
  auto job = [asked, expenses = std::move(expenses)](DbJobContext& c) mutable {
    asked.require();
    c.transaction([&] { storeServerExpensesIn(c, std::move(expenses)); });
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> AccountingDao::upsertExpenseCategories(SessionTicket asked,
                                                         std::vector<LocalExpenseCategoriesCompanion> categories) {
  if (categories.empty()) co_return;
  auto job = [asked, categories = std::move(categories)](DbJobContext& c) {
    asked.require();
    dao::upsertBatch(c, categories);
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> AccountingDao::upsertInvoices(SessionTicket asked, std::vector<LocalInvoicesCompanion> invoices) {
  if (invoices.empty()) co_return;
  auto job = [asked, invoices = std::move(invoices)](DbJobContext& c) {
    asked.require();
    dao::upsertBatch(c, invoices);
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> AccountingDao::upsertTaxRates(SessionTicket asked, std::vector<LocalTaxRatesCompanion> rates) {
  if (rates.empty()) co_return;
  auto job = [asked, rates = std::move(rates)](DbJobContext& c) {
    asked.require();
    dao::upsertBatch(c, rates);
  };
  co_await db_.run(std::move(job));
}

double AccountingDao::expensesWithin(DbJobContext& c, const QDateTime& from, const QDateTime& to) {
  auto& st =
      c.prepare("SELECT COALESCE(SUM(\"amount\"), 0) FROM \"local_expenses\" WHERE \"incurred_at\" BETWEEN ? AND ?");
  query::bindAll(st, {dao::seconds(from), dao::seconds(to)});
  const double total = st.executeStep() ? st.getColumn(0).getDouble() : 0.0;
  st.reset();
  return total;
}

namespace {

// The category and (with `withSearch`) the search, as conditions each starting with " AND ".
std::string matchConditions(const AccountingDao::ExpenseListQuery& q, bool withSearch, std::vector<SqlValue>& args) {
  std::string where;
  if (q.filter.categoryId) {
    where += " AND \"category_id\" = ?";
    args.push_back(*q.filter.categoryId);
  }
  if (withSearch && !q.search.isEmpty()) {
    where +=
        " AND (instr(fold_case(\"description\"), fold_case(?)) > 0 OR "
        "instr(fold_case(COALESCE(\"category_name\", '')), fold_case(?)) > 0)";
    args.push_back(q.search);
    args.push_back(q.search);
  }
  return where;
}

// The date bounds on rows with a time, each starting with " AND ".
std::string boundConditions(const AccountingDao::ExpenseFilter& f, std::vector<SqlValue>& args) {
  std::string where;
  if (f.startDate) {
    where += " AND \"incurred_at\" >= ?";
    args.push_back(dao::seconds(*f.startDate));
  }
  if (f.endDate) {
    where += " AND \"incurred_at\" <= ?";
    args.push_back(dao::seconds(*f.endDate));
  }
  return where;
}

// Whether a row without a time, standing at `now`, passes the date bounds.
bool timelessPasses(const AccountingDao::ExpenseListQuery& q) {
  return (!q.filter.startDate || q.now >= *q.filter.startDate) && (!q.filter.endDate || q.now <= *q.filter.endDate);
}

// The whole filter as conditions, for whether any expense matches: a row without a time passes
// the date bounds when `now` does.
std::string listConditions(const AccountingDao::ExpenseListQuery& q, bool withSearch, std::vector<SqlValue>& args) {
  std::string where;
  if (q.filter.startDate || q.filter.endDate) {
    const std::string bounds = boundConditions(q.filter, args).substr(5);  // without the first " AND "
    where += " AND ((" + bounds + (timelessPasses(q) ? ") OR \"incurred_at\" IS NULL)" : "))");
  }
  return where + matchConditions(q, withSearch, args);
}

double sumOf(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  query::bindAll(st, args);
  double total = 0;
  if (st.executeStep() && !st.isColumnNull(0)) total = st.getColumn(0).getDouble();
  st.reset();
  return total;
}

// The sum of the list's expenses incurred from `from` on (before `to`, when given), with those
// without a time when `now` lies there too. The rows with a time and those without are summed
// apart: "OR incurred_at IS NULL" would keep SQLite off the index range on the time, and with a
// category chosen it read every row of the category for each sum.
double sumWithin(DbJobContext& c, const AccountingDao::ExpenseListQuery& q, bool withSearch, const QDateTime& from,
                 const std::optional<QDateTime>& to) {
  std::vector<SqlValue> args{dao::seconds(from)};
  std::string sql = "SELECT SUM(\"amount\") FROM \"local_expenses\" WHERE \"incurred_at\" >= ?";
  if (to) {
    sql += " AND \"incurred_at\" < ?";
    args.push_back(dao::seconds(*to));
  }
  // One statement each: both push their arguments, which must follow the text's order.
  sql += boundConditions(q.filter, args);
  sql += matchConditions(q, withSearch, args);
  double total = sumOf(c, sql, args);
  if (q.now >= from && (!to || q.now < *to) && timelessPasses(q)) {
    std::vector<SqlValue> timeless;
    total += sumOf(c,
                   "SELECT SUM(\"amount\") FROM \"local_expenses\" WHERE \"incurred_at\" IS NULL" +
                       matchConditions(q, withSearch, timeless),
                   timeless);
  }
  return roundMoney(total);
}

}  // namespace

std::vector<LocalExpense> AccountingDao::expenseListPageIn(DbJobContext& c, const ExpenseListQuery& q,
                                                           const std::optional<ExpenseKey>& after, int limit) {
  // Rows with a time, then those without: each part a range of an index in list order.
  std::vector<LocalExpense> rows;
  if (!after || after->incurredAt) {
    std::vector<SqlValue> args;
    std::string where = "WHERE \"incurred_at\" IS NOT NULL" + boundConditions(q.filter, args);
    if (after) {
      where += " AND (\"incurred_at\", \"id\") < (?, ?)";
      args.push_back(dao::seconds(*after->incurredAt));
      args.push_back(after->id);
    }
    where += matchConditions(q, true, args);
    args.push_back(qint64(limit));
    rows = query::select<LocalExpense>(c, where + " ORDER BY \"incurred_at\" DESC, \"id\" DESC LIMIT ?", args);
  }
  if (int(rows.size()) < limit && timelessPasses(q)) {
    std::vector<SqlValue> args;
    std::string where = "WHERE \"incurred_at\" IS NULL";
    if (after && !after->incurredAt) {
      where += " AND \"id\" < ?";
      args.push_back(after->id);
    }
    where += matchConditions(q, true, args);
    args.push_back(qint64(limit - int(rows.size())));
    std::vector<LocalExpense> timeless =
        query::select<LocalExpense>(c, where + " ORDER BY \"incurred_at\" DESC, \"id\" DESC LIMIT ?", args);
    std::move(timeless.begin(), timeless.end(), std::back_inserter(rows));
  }
  return rows;
}

std::vector<double> AccountingDao::expenseDayTotalsIn(DbJobContext& c, const ExpenseListQuery& q,
                                                      const std::vector<QDate>& days) {
  std::vector<double> totals;
  totals.reserve(days.size());
  for (const QDate& day : days)
    totals.push_back(sumWithin(c, q, true, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))));
  return totals;
}

std::vector<double> AccountingDao::expenseSumsFromIn(DbJobContext& c, const ExpenseListQuery& q,
                                                     const std::vector<QDateTime>& starts) {
  std::vector<double> sums;
  sums.reserve(starts.size());
  for (const QDateTime& start : starts) sums.push_back(sumWithin(c, q, false, start, std::nullopt));
  return sums;
}

bool AccountingDao::anyExpenseIn(DbJobContext& c, const ExpenseListQuery& q) {
  std::vector<SqlValue> args;
  const std::string where = "WHERE 1" + listConditions(q, false, args);
  return query::scalar(c, "SELECT EXISTS (SELECT 1 FROM \"local_expenses\" " + where + ")", args) != 0;
}
