#pragma once

// Every local expense as the expense list reads it (newest incurred first, rows without a time
// last), for tests that look at what a form, a load or a sync pass left in the table.
//
//   const QList<Expense> local = listedExpenses(*world.container);

#include "platform/clock.h"
#include "platform/provider_container.h"
#include "repositories/accounting_repository.h"
#include "support/await_task.h"

inline QList<Expense> listedExpenses(ProviderContainer& container) {
  auto read = container.read(accountingRepositoryProvider).expenseWindow({}, {}, Clock::instance().now(), 100000);
  return awaitTask(std::move(read)).expenses;
}
