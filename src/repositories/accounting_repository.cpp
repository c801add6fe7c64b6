#include "repositories/accounting_repository.h"

#include "utils/formatters.h"

Expense AccountingRepository::mapExpense(const LocalExpense& row) {
  Expense e;
  e.id = row.id;
  e.tenantId = row.tenantId;
  e.categoryId = row.categoryId;
  e.categoryName = row.categoryName;
  e.description = row.description;
  e.amount = row.amount;
  e.receiptRef = row.receiptRef;
  e.incurredAt = row.incurredAt.value_or(QDateTime());
  e.createdAt = row.updatedAt;
  return e;
}

QCoro::Task<QList<Expense>> AccountingRepository::getExpenses(ExpenseFilter filter) {
  const std::vector<LocalExpense> rows = co_await dao_.getAllExpenses();
  QList<Expense> expenses;
  for (const auto& row : rows) {
    Expense e = mapExpense(row);
    if (filter.categoryId && e.categoryId != filter.categoryId) continue;
    if ((filter.startDate || filter.endDate) && !e.incurredAt.isValid()) continue;
    if (filter.startDate && e.incurredAt < *filter.startDate) continue;
    if (filter.endDate && e.incurredAt > *filter.endDate) continue;
    expenses << std::move(e);
  }
  co_return expenses;
}

QCoro::Task<double> AccountingRepository::expensesTotal(QDateTime from, QDateTime to) {
  auto job = [from, to](DbJobContext& c) { return roundMoney(AccountingDao::expensesWithin(c, from, to)); };
  co_return co_await dao_.read(std::move(job));
}

namespace {
AccountingDao::ExpenseFilter daoFilter(const ExpenseFilter& f) { return {f.categoryId, f.startDate, f.endDate}; }
}  // namespace

QCoro::Task<QList<Expense>> AccountingRepository::page(ExpenseFilter filter,
                                                       std::optional<AccountingDao::ExpenseKey> after, int limit) {
  auto read = dao_.getExpensePage(daoFilter(filter), std::move(after), limit);
  const std::vector<LocalExpense> rows = co_await std::move(read);
  QList<Expense> expenses;
  expenses.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) expenses << mapExpense(row);
  co_return expenses;
}

QCoro::Task<int> AccountingRepository::count(ExpenseFilter filter) {
  auto read = dao_.countExpenses(daoFilter(filter));
  co_return co_await std::move(read);
}
