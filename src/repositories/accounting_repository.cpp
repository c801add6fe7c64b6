#include "repositories/accounting_repository.h"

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
