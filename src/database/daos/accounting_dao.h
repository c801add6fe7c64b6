#pragma once

// Invoices, expense categories, expenses and tax rates. Only expenses are made on the device;
// the rest are server copies stored by the upserts.
//
//   auto categories = co_await accountingDao.getAllExpenseCategories();   // by name
//   co_await accountingDao.upsertTaxRates(rates);              // absent columns keep their values

#include "database/app_database.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class AccountingDao {
 public:
  explicit AccountingDao(AppDatabase& db) : db_(db) {}

  const LocalInvoicesTable& localInvoices() const { return db_.localInvoices(); }
  const LocalExpenseCategoriesTable& localExpenseCategories() const { return db_.localExpenseCategories(); }
  const LocalExpensesTable& localExpenses() const { return db_.localExpenses(); }
  const LocalTaxRatesTable& localTaxRates() const { return db_.localTaxRates(); }

  QCoro::Task<std::vector<LocalExpenseCategory>> getAllExpenseCategories();
  QCoro::Task<std::vector<LocalTaxRate>> getAllTaxRates();
  // The sum of the expenses incurred within [from, to], as summed by SQLite (worker side).
  static double expensesWithin(DbJobContext& c, const QDateTime& from, const QDateTime& to);

  // Which expenses a list shows; date bounds are inclusive.
  struct ExpenseFilter {
    std::optional<QString> categoryId{};
    std::optional<QDateTime> startDate{};
    std::optional<QDateTime> endDate{};
  };
  // A row's place in list order (newest incurred first, rows without a time last, ties by id).
  struct ExpenseKey {
    std::optional<QDateTime> incurredAt;
    QString id;
  };

  // The invoice list's keyset pages, in list order: by status rank (invoiceRank), then newest
  // issued first, undated last, ties by id; only exactly `status` when one is given. `after` is
  // the last row of the previous page.
  struct InvoiceKey {
    int rank = 0;
    std::optional<QDateTime> issuedAt;
    QString id;
  };
  // Issued 0, draft 1, paid 2, cancelled 3, any other status 4.
  static int invoiceRank(const QString& status);
  QCoro::Task<std::vector<LocalInvoice>> getInvoicePage(std::optional<QString> status,
                                                        std::optional<InvoiceKey> after, int limit);

  // The expense list's reads (worker side). The list treats a row without incurred_at as incurred
  // at `now` for its date bounds and its totals, and shows it last. `search` is matched, any
  // case, in the description and the category name.
  struct ExpenseListQuery {
    ExpenseFilter filter;
    QString search;
    QDateTime now;
  };
  // A keyset page of the list in list order; `after` is the last row of the previous page.
  static std::vector<LocalExpense> expenseListPageIn(DbJobContext& c, const ExpenseListQuery& query,
                                                     const std::optional<ExpenseKey>& after, int limit);
  // The sum of the list's expenses (search included) on each of `days` (local dates), in order.
  static std::vector<double> expenseDayTotalsIn(DbJobContext& c, const ExpenseListQuery& query,
                                                const std::vector<QDate>& days);
  // The sums of the filter's expenses (no search) incurred from each of `starts` on, later ones
  // included, in order.
  static std::vector<double> expenseSumsFromIn(DbJobContext& c, const ExpenseListQuery& query,
                                               const std::vector<QDateTime>& starts);
  // Whether any expense matches the filter (no search).
  static bool anyExpenseIn(DbJobContext& c, const ExpenseListQuery& query);

  // Runs again after every committed write to the expenses table (and once when made), so a list
  // can read the rows it shows again; its value means nothing. A write that changes no row does
  // not count.
  std::unique_ptr<WatchBase> watchExpenseWrites();

  // Runs a read of the caller's as one job in the worker's background lane.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> read(F job) {
    return db_.runInBackground(std::move(job));
  }

  // One write job of the caller's (an expense and its queued write in one transaction).
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> write(F job) {
    return db_.run(std::move(job));
  }

  QCoro::Task<void> insertExpense(LocalExpensesCompanion expense);
  // The same inside the caller's job (worker side).
  static void insertExpenseIn(DbJobContext& c, const LocalExpensesCompanion& expense);
  // The name of a locally known expense category (worker side); none for an unknown id.
  static std::optional<QString> expenseCategoryNameIn(DbJobContext& c, const QString& categoryId);
  // Removes the local row of an expense the server deleted; an unknown id changes nothing.
  QCoro::Task<void> deleteExpense(QString id);
  QCoro::Task<void> resolveExpenseLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  // When a load already stored the server's copy, the device's row wins while a later write of it
  // (an edit, a delete) still waits to be sent, and the copy wins otherwise.
  static void rekeyExpense(DbJobContext& c, const QString& localId, const QString& serverId);
  // Server copies, stored only while `asked`, the session that read them, is the current one
  // (SessionEnded otherwise, nothing written).
  QCoro::Task<void> upsertExpenses(SessionTicket asked, std::vector<LocalExpensesCompanion> expenses);
  QCoro::Task<void> upsertExpenseCategories(SessionTicket asked,
                                            std::vector<LocalExpenseCategoriesCompanion> categories);
  QCoro::Task<void> upsertInvoices(SessionTicket asked, std::vector<LocalInvoicesCompanion> invoices);
  QCoro::Task<void> upsertTaxRates(SessionTicket asked, std::vector<LocalTaxRatesCompanion> rates);

 private:
  // Stores the server's copies of expenses (worker side, inside upsertExpenses's job): the one
  // way they reach the table, from a pull or a list's read. Skipped: an expense that a queued
  // write still unfinished names (rekey::recordsWithUnfinishedWrites) or that waits to be pushed
  // (sync_status 1), whose device row is newer; and, put off until its create is answered, a copy
  // of an id the device does not know with the content of a create of the device's that was sent
  // and is not answered yet (amount to the cent, description, category, receipt when sent; see
  // unanswered_creates.h). Nothing left writes nothing.
  static void storeServerExpensesIn(DbJobContext& c, std::vector<LocalExpensesCompanion> copies);

  AppDatabase& db_;
};
