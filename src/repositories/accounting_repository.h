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

  static Expense mapExpense(const LocalExpense& row);

 private:
  AccountingDao& dao_;
};

inline const Provider<AccountingRepository> accountingRepositoryProvider{
    "accountingRepositoryProvider",
    [](ProviderContainer& c) { return std::make_shared<AccountingRepository>(c.read(accountingDaoProvider)); }};
