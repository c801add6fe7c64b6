#pragma once

// Invoices, expense categories, expenses and tax rates. Only expenses are made on the device;
// the rest are server copies stored by the upserts.
//
//   auto expenses = co_await accountingDao.getAllExpenses();   // newest incurred_at first
//   co_await accountingDao.upsertTaxRates(rates);              // absent columns keep their values

#include "database/app_database.h"

#include <QCoro/QCoroTask>

#include <vector>

class AccountingDao {
 public:
  explicit AccountingDao(AppDatabase& db) : db_(db) {}

  const LocalInvoicesTable& localInvoices() const { return db_.localInvoices(); }
  const LocalExpenseCategoriesTable& localExpenseCategories() const { return db_.localExpenseCategories(); }
  const LocalExpensesTable& localExpenses() const { return db_.localExpenses(); }
  const LocalTaxRatesTable& localTaxRates() const { return db_.localTaxRates(); }

  QCoro::Task<std::vector<LocalExpense>> getAllExpenses();
  QCoro::Task<std::vector<LocalExpenseCategory>> getAllExpenseCategories();
  QCoro::Task<std::vector<LocalInvoice>> getAllInvoices();
  QCoro::Task<std::vector<LocalTaxRate>> getAllTaxRates();
  QCoro::Task<void> insertExpense(LocalExpensesCompanion expense);
  QCoro::Task<void> resolveExpenseLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  static void rekeyExpense(DbJobContext& c, const QString& localId, const QString& serverId);
  QCoro::Task<void> upsertExpenses(std::vector<LocalExpensesCompanion> expenses);
  QCoro::Task<void> upsertExpenseCategories(std::vector<LocalExpenseCategoriesCompanion> categories);
  QCoro::Task<void> upsertInvoices(std::vector<LocalInvoicesCompanion> invoices);
  QCoro::Task<void> upsertTaxRates(std::vector<LocalTaxRatesCompanion> rates);

 private:
  AppDatabase& db_;
};
