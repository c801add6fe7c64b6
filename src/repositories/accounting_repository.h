#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

#include "database/daos/accounting_dao.h"
#include "models/accounting_models.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"

// Which local expenses to read; every bound is optional and inclusive.
struct ExpenseFilter {
  std::optional<QString> categoryId{};
  std::optional<QDateTime> startDate{};
  std::optional<QDateTime> endDate{};
};

// Offline-first access to expenses: reads the local tables.
class AccountingRepository {
 public:
  explicit AccountingRepository(AccountingDao& dao) : dao_(dao) {}

  // Local expenses, newest incurred first, that match every given bound. An expense stored
  // without a time never matches a date bound.
  QCoro::Task<QList<Expense>> getExpenses(ExpenseFilter filter);
  QCoro::Task<QList<Expense>> getExpenses() { return getExpenses(ExpenseFilter{}); }

  // The expenses incurred within [from, to], summed in SQL and rounded to the cent.
  QCoro::Task<double> expensesTotal(QDateTime from, QDateTime to);

  // A keyset page in list order (newest incurred first), with the count beside it.
  QCoro::Task<QList<Expense>> page(ExpenseFilter filter, std::optional<AccountingDao::ExpenseKey> after, int limit);
  QCoro::Task<int> count(ExpenseFilter filter);
  static AccountingDao::ExpenseKey pageKey(const Expense& last) {
    return {last.incurredAt.isValid() ? std::optional<QDateTime>(last.incurredAt) : std::nullopt, last.id};
  }

  static Expense mapExpense(const LocalExpense& row);

 private:
  AccountingDao& dao_;
};

inline const Provider<AccountingRepository> accountingRepositoryProvider{
    "accountingRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<AccountingRepository>(c.read(accountingDaoProvider)); }};
