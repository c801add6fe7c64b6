#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>

#include "database/daos/accounting_dao.h"
#include "database/daos/sync_dao.h"
#include "models/accounting_models.h"
#include "platform/owned.h"
#include "platform/provider_container.h"
#include "repositories/database_providers.h"
#include "platform/secure_storage_service.h"
#include "services/expense_service.h"
#include "services/invoice_service.h"
#include "services/tax_rate_service.h"
#include "utils/ordered_json.h"

// Which local expenses to read; every bound is optional and inclusive.
struct ExpenseFilter {
  std::optional<QString> categoryId{};
  std::optional<QDateTime> startDate{};
  std::optional<QDateTime> endDate{};
};

// Offline-first access to expenses, expense categories, invoices and tax rates: reads the local
// tables, stores the server's lists into them, and records a new expense on the device. A new
// expense and its queued write for the server are one job and one transaction, so a failure
// leaves neither; the queue is told (`onEnqueued`) only after the commit.
class AccountingRepository : public LifeTracked {
 public:
  // The server's side of each list, for the seeds below.
  struct Services {
    std::shared_ptr<ExpenseService> expenses;
    std::shared_ptr<InvoiceService> invoices;
    std::shared_ptr<TaxRateService> taxRates;
  };
  AccountingRepository(AccountingDao& dao, SyncDao& syncDao, SecureStorageService storage, Services services);

  // The expense form's body: "category_id" (text or null), "description" (text), "amount" (a
  // number) and "receipt_ref" (text, when given). A description that is not text or an amount
  // that is not a number fails (JsonTypeError) before anything is written. Stored as made on the
  // device (sync_status 1) and queued as POST /accounting/expenses with "_local_id".
  QCoro::Task<Expense> createExpense(OrderedJsonObject body);
  // Drops the local row of an expense the server deleted (a pull never removes it).
  QCoro::Task<void> deleteLocalExpense(QString id);

  // How a change of an expense made on the device was kept.
  enum class UnsentChange {
    none,       // no queued write of it is unfinished: the change is the server's to make
    rewritten,  // its create was never sent: the create now carries the change (a delete drops
                // it), and nothing else goes
    followUp,   // a send of its create was begun (the server may hold it) or another write of it
                // still waits: the change is queued behind them and reaches the server's id once
                // the create's answer names it
  };
  // An edit (the form's body, as for createExpense) of an expense that still has queued writes:
  // in one transaction the local row takes the body's fields, and either the never-sent create's
  // payload takes them too (keys of the payload the form does not own stay) or a PUT is queued.
  // A create is rewritten only while no send of it was begun: its key must never carry two
  // bodies. `none` writes nothing.
  QCoro::Task<UnsentChange> editUnsentExpense(QString id, OrderedJsonObject body);
  // The same for a delete: the local row goes, and with it the create that was never sent (the
  // server never hears of the expense) or, once a send was begun, a DELETE is queued after it.
  QCoro::Task<UnsentChange> deleteUnsentExpense(QString id);

  // By name, in the database's default text order.
  QCoro::Task<QList<ExpenseCategory>> getExpenseCategories();
  // The active rates, in table order.
  QCoro::Task<QList<TaxRate>> getTaxRates();

  // The server's lists over the local rows with the same ids; rows the list lacks stay. An
  // expense still waiting to be pushed, or named by a queued write not yet accepted, keeps its
  // local row or its absence (the server copy is skipped), and user_id is never written. A copy
  // that may be a new expense of the device's whose create is not answered yet waits for that
  // answer (AccountingDao::storeServerExpensesIn, as the pull stores them). An empty list (after
  // the skip) writes nothing.
  // The server's answers, stored only while `asked` (the session current when the server call
  // started: `session()` then) is still the current one; SessionEnded otherwise.
  QCoro::Task<void> upsertExpensesFromApi(SessionTicket asked, QList<Expense> expenses);
  QCoro::Task<void> upsertExpenseCategoriesFromApi(SessionTicket asked, QList<ExpenseCategory> categories);
  QCoro::Task<void> upsertInvoicesFromApi(SessionTicket asked, QList<Invoice> invoices);
  QCoro::Task<void> upsertTaxRatesFromApi(SessionTicket asked, QList<TaxRate> rates);
  SessionTicket session() const { return storage_.session(); }

  // Seeds: each reads the server's list and stores it as the upserts above do; a failed read
  // writes nothing and fails with its error.
  // The server's expenses within the filter, then every expense category (both read first).
  QCoro::Task<void> seedExpensesFromService(ExpenseFilter filter);
  // The server's invoices, only those with exactly `status` when given.
  QCoro::Task<void> seedInvoicesFromService(std::optional<QString> status);
  QCoro::Task<void> seedTaxRatesFromService();

  // The expenses incurred within [from, to], summed in SQL and rounded to the cent.
  QCoro::Task<double> expensesTotal(QDateTime from, QDateTime to);

  // A mapped expense's createdAt is its row's incurred_at, so it is the row's own sort key.
  static AccountingDao::ExpenseKey pageKey(const Expense& last) { return {last.createdAt, last.id}; }

  // The expense list: rows of the filter and search in list order, read a page at a time, with
  // each of their days' total over every matching row (not only those read).
  struct ExpenseRows {
    QList<Expense> expenses;
    bool hasMore = false;                 // rows follow the last one
    QHash<QDate, double> dayTotals;       // by local date of incurredAt
  };
  // The first rows, and beside them what the list shows whatever it has read: the totals of the
  // filter's expenses (no search) from today's, Monday's and the month's first midnight on, and
  // whether the filter holds any expense at all.
  struct ExpenseWindow : ExpenseRows {
    double today = 0;
    double week = 0;
    double month = 0;
    bool any = false;
  };
  QCoro::Task<ExpenseWindow> expenseWindow(ExpenseFilter filter, QString search, QDateTime now, int limit);
  // Tells after every write to the local expenses (a sync pass's re-key or pull included) that
  // the rows a list shows may have changed (see AccountingDao::watchExpenseWrites).
  std::unique_ptr<WatchBase> watchExpenseWrites() { return dao_.watchExpenseWrites(); }
  // The `limit` rows after `after`.
  QCoro::Task<ExpenseRows> expenseRows(ExpenseFilter filter, QString search, QDateTime now,
                                       AccountingDao::ExpenseKey after, int limit);

  // The invoice list: a keyset page in list order (AccountingDao::getInvoicePage), only exactly
  // `status` when given, the first page without `after`.
  struct InvoiceRows {
    QList<Invoice> invoices;
    bool hasMore = false;  // rows follow the last one
  };
  QCoro::Task<InvoiceRows> invoiceRows(std::optional<QString> status, std::optional<AccountingDao::InvoiceKey> after,
                                       int limit);
  // The rows shown read again from the top: every row up to `through` (the last row shown; none:
  // the first `limit`), at most `limit`. So rows the server added among them come in beside the
  // rows shown, and none is pushed out at the end.
  QCoro::Task<InvoiceRows> invoiceRowsThrough(std::optional<QString> status,
                                              std::optional<AccountingDao::InvoiceKey> through, int limit);
  static AccountingDao::InvoiceKey invoicePageKey(const Invoice& last) {
    return {AccountingDao::invoiceRank(last.status), last.issuedAt, last.id};
  }

  // A row without incurred_at reads as incurred at `now`, with no createdAt.
  static Expense mapExpense(LocalExpense row, const QDateTime& now);
  static ExpenseCategory mapCategory(const LocalExpenseCategory& row);
  static Invoice mapInvoice(LocalInvoice row);
  static TaxRate mapTaxRate(const LocalTaxRate& row);

 private:
  AccountingDao& dao_;
  SyncDao& syncDao_;
  SecureStorageService storage_;
  Services services_;
};

inline const Provider<AccountingRepository> accountingRepositoryProvider{
    "accountingRepositoryProvider", [](ProviderContainer& c) {
      return std::make_shared<AccountingRepository>(
          c.read(accountingDaoProvider), c.read(syncDaoProvider), c.read(secureStorageProvider),
          AccountingRepository::Services{.expenses = c.readShared(expenseServiceProvider),
                                         .invoices = c.readShared(invoiceServiceProvider),
                                         .taxRates = c.readShared(taxRateServiceProvider)});
    }};
