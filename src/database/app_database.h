#pragma once

// The application's one local SQLite database, "zorvek.db" in the documents folder.
//
// Nothing touches the disk until the first statement: that job opens the file on the database
// worker, creates the schema (a new file) or upgrades it step by step to `schemaVersion`.
// Reach the tables through the data-access objects (`syncDao()`, `salesDao()` ...), which the
// providers in repositories/database_providers.h hand out. Every call is a job on the worker,
// awaited on the UI thread:
//
//   co_await db.salesDao().insertCustomer(record);
//   co_await db.wipeAllLocalData();
//
// `run` and `watch` are the building blocks the data-access objects use for their statements.

#include "database/tables/tables.h"
#include "database/watch.h"
#include "platform/database_worker.h"
#include "platform/session_generation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class SyncDao;
class SalesDao;
class InventoryDao;
class AccountingDao;
class ServicesDao;
class StaffDao;
class ProductSearchBuilder;
struct sqlite3;

class AppDatabase : public QObject {
  Q_OBJECT
 public:
  static constexpr int schemaVersion = 8;

  // How long a statement waits for the file while another program holds it (a backup or sync
  // tool copying it, a virus scanner, a person looking into it) before it gives up with
  // SQLITE_BUSY. Such a reader lets go within a second or two; a cashier waits a few seconds
  // for a sale to be confirmed, but not indefinitely: past this the sale is refused, with the
  // cart kept, and the cashier can try again.
  static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};

  struct Options {
    // Whether the products' search index is kept up in the background: filled after the open,
    // and given the products each write noted (false: it stays as the writes leave it, for tests
    // that build it step by step).
    bool buildSearchIndex = true;
    // Called inside each upgrade step's transaction, after the step and before its commit,
    // with the version the step reaches; a throw aborts the step (used to test interruptions).
    std::function<void(int version)> beforeUpgradeCommit{};
    // How long the connection waits for a file another program holds (shorter in tests).
    std::chrono::milliseconds busyTimeout = defaultBusyTimeout;
  };

  // "zorvek.db" in the user's documents folder.
  AppDatabase();
  // An explicit file (tests, benchmarks).
  explicit AppDatabase(QString path);
  AppDatabase(QString path, Options options);
  ~AppDatabase() override;

  // Where the file lives (the documents folder's "zorvek.db" for the default constructor).
  static QString defaultPath();

  // Adds the application's SQL functions (round_money, fold_case) to a connection: the schema's
  // triggers call them, so a connection of another program that writes the tables needs them.
  static void addSqlFunctions(sqlite3* connection);

  // One job on the worker; a transaction must stay inside one job.
  // (Callers: build the job as a named local before `co_await db.run(std::move(job))`. g++ 12
  // destroys some temporaries of a co_await expression twice, lambdas with captures included.)
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> run(F job) {
    auto awaiter = worker_->run(std::move(job));
    // Moved in: QCoro copies an awaiter given as an lvalue, and with it the job and everything
    // the job captured (a pull's thousands of records).
    co_return co_await std::move(awaiter);
  }

  // The same in the worker's background lane, for refreshes of what is shown: the job waits
  // until no other job is queued, so it never delays a write.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> runInBackground(F job) {
    auto awaiter = worker_->runInBackground(std::move(job));
    co_return co_await std::move(awaiter);
  }

  // A watched query over `tables`; see database/watch.h.
  template <class T>
  std::unique_ptr<Watch<T>> watch(QSet<QString> tables, std::function<T(DbJobContext&)> query) {
    return std::make_unique<Watch<T>>(*worker_, std::move(tables), std::move(query));
  }

  DatabaseWorker& worker() { return *worker_; }

  // Deletes every row of every table in one transaction (schema order). Ids of the queue keep
  // rising afterwards.
  QCoro::Task<void> wipeAllLocalData();
  // The same inside the caller's job (it nests in the caller's transaction).
  static void wipeAllIn(DbJobContext& c);

  // Table objects, in schema order.
  const LocalCustomersTable& localCustomers() const { return localCustomers_; }
  const LocalSaleOrdersTable& localSaleOrders() const { return localSaleOrders_; }
  const LocalSaleOrderItemsTable& localSaleOrderItems() const { return localSaleOrderItems_; }
  const LocalProductsTable& localProducts() const { return localProducts_; }
  const LocalProductCategoriesTable& localProductCategories() const { return localProductCategories_; }
  const LocalStockMovementsTable& localStockMovements() const { return localStockMovements_; }
  const LocalInvoicesTable& localInvoices() const { return localInvoices_; }
  const LocalExpenseCategoriesTable& localExpenseCategories() const { return localExpenseCategories_; }
  const LocalExpensesTable& localExpenses() const { return localExpenses_; }
  const LocalTaxRatesTable& localTaxRates() const { return localTaxRates_; }
  const LocalServicesTable& localServices() const { return localServices_; }
  const SyncQueueTable& syncQueue() const { return syncQueue_; }
  const SyncMetaTable& syncMeta() const { return syncMeta_; }
  const LocalStaffMembersTable& localStaffMembers() const { return localStaffMembers_; }

  // Data-access objects: made on first use, then the same object for the database's life.
  SyncDao& syncDao();
  SalesDao& salesDao();
  InventoryDao& inventoryDao();
  AccountingDao& accountingDao();
  ServicesDao& servicesDao();
  StaffDao& staffDao();

 private:
  static std::unique_ptr<SQLite::Database> open(const QString& path, const Options& options);

  std::unique_ptr<DatabaseWorker> worker_;
  std::unique_ptr<ProductSearchBuilder> searchBuilder_;

  LocalCustomersTable localCustomers_;
  LocalSaleOrdersTable localSaleOrders_;
  LocalSaleOrderItemsTable localSaleOrderItems_;
  LocalProductsTable localProducts_;
  LocalProductCategoriesTable localProductCategories_;
  LocalStockMovementsTable localStockMovements_;
  LocalInvoicesTable localInvoices_;
  LocalExpenseCategoriesTable localExpenseCategories_;
  LocalExpensesTable localExpenses_;
  LocalTaxRatesTable localTaxRates_;
  LocalServicesTable localServices_;
  SyncQueueTable syncQueue_;
  SyncMetaTable syncMeta_;
  LocalStaffMembersTable localStaffMembers_;

  std::unique_ptr<SyncDao> syncDao_;
  std::unique_ptr<SalesDao> salesDao_;
  std::unique_ptr<InventoryDao> inventoryDao_;
  std::unique_ptr<AccountingDao> accountingDao_;
  std::unique_ptr<ServicesDao> servicesDao_;
  std::unique_ptr<StaffDao> staffDao_;
};
