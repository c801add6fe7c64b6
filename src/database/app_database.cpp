#include "database/app_database.h"

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/sync_dao.h"
#include "database/product_search.h"
#include "database/product_search_builder.h"
#include "database/query.h"
#include "database/stock_value_total.h"
#include "utils/fold_case.h"
#include "utils/formatters.h"

#include <QDir>
#include <QStandardPaths>

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QString>

#include <cmath>
#include <set>
#include <stdexcept>

namespace {

// Indexes of the reads a busy shop makes often (home figures, keyset pages of the long lists,
// the queue's due rows). They are additions to the tables, not part of the versioned schema:
// made at every open when missing, and kept by every upgrade.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_created\" ON \"local_sale_orders\" (\"created_at\", \"id\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_sale_time\" ON \"local_sale_orders\" "
    "(COALESCE(\"ordered_at\", \"created_at\"), \"status\", \"total_amount\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_status\" ON \"local_sale_orders\" (\"status\", \"created_at\", "
    "\"id\")",
    // The sales list's order (newest first by created, else ordered time) and its keyset pages.
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_list\" ON \"local_sale_orders\" "
    "(COALESCE(\"created_at\", \"ordered_at\"), \"id\")",
    // The sales tab's figures, counted again after every sale: by status, and the credit sales
    // with their totals, each one index range without reading the orders' rows. Both carry the
    // status itself: SQLite takes an index for covering only when it holds the columns read.
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_state\" ON \"local_sale_orders\" (lower(\"status\"), "
    "\"status\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_orders_credit\" ON \"local_sale_orders\" (\"sale_type\", "
    "\"status\", \"total_amount\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_sale_order_items_order\" ON \"local_sale_order_items\" (\"sale_order_id\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_expenses_incurred\" ON \"local_expenses\" (\"incurred_at\", \"id\")",
    "CREATE INDEX IF NOT EXISTS \"idx_local_expenses_category\" ON \"local_expenses\" (\"category_id\", "
    "\"incurred_at\", \"id\")",
    // The catalog's pages in name order carry what its filters and search test, so a page reads a
    // product's row only when the product is kept. It replaces the narrower name index.
    "DROP INDEX IF EXISTS \"idx_local_products_name\"",
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_list\" ON \"local_products\" (\"name\", \"id\", \"sku\", "
    "\"is_active\", \"category_id\", \"stock_quantity\", \"reorder_level\", \"expiry_date\")",
    // Home's stock figures, counted over every product without reading the rows. "is_active" goes
    // last: leading, it would be chosen for the pages' "is_active = 1" over the name order.
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_stock\" ON \"local_products\" (\"stock_quantity\", "
    "\"reorder_level\", \"expiry_date\", \"is_active\")",
    // The catalog's figures, one partial index each that holds the columns its count tests, so a
    // count walks only the products it counts (a few thousand of 100,000), not every product.
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_inactive\" ON \"local_products\" (\"is_active\") "
    "WHERE \"is_active\" IS NOT 1",
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_low\" ON \"local_products\" (\"stock_quantity\", "
    "\"reorder_level\", \"is_active\") "
    "WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND \"stock_quantity\" <= \"reorder_level\"",
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_out\" ON \"local_products\" (\"stock_quantity\", "
    "\"is_active\") WHERE \"is_active\" = 1 AND \"stock_quantity\" <= 0",
    "CREATE INDEX IF NOT EXISTS \"idx_local_products_expiry\" ON \"local_products\" (\"expiry_date\", "
    "\"stock_quantity\", \"is_active\") "
    "WHERE \"is_active\" = 1 AND \"stock_quantity\" > 0 AND \"expiry_date\" IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS \"idx_sync_queue_status_retry\" ON \"sync_queue\" (\"status\", \"next_retry_at\")",
    // Every write that names another record looks up whether its create was accepted (CurrentIds).
    "CREATE INDEX IF NOT EXISTS \"idx_sync_queue_local_id\" ON \"sync_queue\" (\"entity_local_id\")",
    // A write's completion looks up the record's other id among the accepted creates.
    "CREATE INDEX IF NOT EXISTS \"idx_sync_queue_server_id\" ON \"sync_queue\" (\"entity_server_id\") "
    "WHERE \"entity_server_id\" IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS \"idx_local_customers_name\" ON \"local_customers\" (\"name\", \"id\")",
    // The services list's keyset pages: the active services in name order, ties by id.
    "CREATE INDEX IF NOT EXISTS \"idx_local_services_list\" ON \"local_services\" (\"is_active\", \"name\", \"id\")",
    // The invoice list's keyset pages: one range per status rank, dated rows by time and id.
    "CREATE INDEX IF NOT EXISTS \"idx_local_invoices_list\" ON \"local_invoices\" (" ZORVEK_INVOICE_RANK_SQL
    ", \"issued_at\", \"id\")",
};

// round_money(x): the application's money rounding (two decimals, half away from zero) inside
// SQL, so sums computed by SQLite equal the ones computed in C++.
void roundMoneyFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const double amount = sqlite3_value_double(args[0]);
  // Whole amounts (most shilling prices and stocks) are their own rounding: skip the text round trip.
  const bool whole = std::abs(amount) < 1e15 && amount == std::floor(amount);
  sqlite3_result_double(context, whole ? amount + 0.0 : roundMoney(amount));
}

// fold_case(x): x with its case folded as the application folds it (utils/fold_case.h). NULL
// stays NULL.
void foldCaseFunction(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int bytes = sqlite3_value_bytes(args[0]);
  // One buffer per thread: the function runs for every row a trigger or a scan folds.
  thread_local std::string folded;
  foldCaseUtf8(std::string_view(text, std::size_t(bytes)), folded);
  sqlite3_result_text(context, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

void roundOlderStocks(SQLite::Database& db) {
  db.exec("UPDATE \"local_products\" SET \"stock_quantity\" = ROUND(\"stock_quantity\", 6) + 0.0 "
          "WHERE \"stock_quantity\" <> ROUND(\"stock_quantity\", 6)");
}

std::set<std::string> storedColumns(SQLite::Database& db, const char* table) {
  std::set<std::string> columns;
  SQLite::Statement st(db, std::string("PRAGMA table_info(\"") + table + "\")");
  while (st.executeStep()) columns.insert(st.getColumn(1).getString());
  return columns;
}

// Adds a declared column to a stored table unless it is already there. An added column is
// nullable without a default, so existing rows hold NULL in it.
void addColumnIfMissing(SQLite::Database& db, const TableInfo& table, const char* column) {
  if (storedColumns(db, table.name).count(column)) return;
  for (const auto& c : table.columns) {
    if (std::string(c.columnName) != column) continue;
    db.exec(std::string("ALTER TABLE \"") + table.name + "\" ADD COLUMN \"" + column + "\" " +
            (c.type == ColumnType::Text   ? "TEXT"
             : c.type == ColumnType::Real ? "REAL"
                                          : "INTEGER"));
    return;
  }
  throw std::logic_error(std::string("undeclared column ") + column);
}

// Rebuilds a table into its present definition, keeping every row and the values of the
// columns it already had.
void rebuildTable(SQLite::Database& db, const TableInfo& table) {
  const auto old = storedColumns(db, table.name);
  std::string kept;
  for (const auto& c : table.columns) {
    if (!old.count(c.columnName)) continue;
    if (!kept.empty()) kept += ", ";
    kept += std::string("\"") + c.columnName + "\"";
  }
  const std::string tmp = std::string(table.name) + "_rebuild";
  db.exec("DROP TABLE IF EXISTS \"" + tmp + "\"");
  db.exec(table.createSql(AppDatabase::schemaVersion, tmp.c_str()));
  db.exec("INSERT INTO \"" + tmp + "\" (" + kept + ") SELECT " + kept + " FROM \"" + table.name + "\"");
  db.exec(std::string("DROP TABLE \"") + table.name + "\"");
  db.exec("ALTER TABLE \"" + tmp + "\" RENAME TO \"" + table.name + "\"");
}

// Each step runs in its own transaction together with the version it reaches, so an
// interrupted upgrade leaves a consistent earlier version and the next open goes on from there.
void upgrade(SQLite::Database& db, int from, const AppDatabase::Options& options) {
  const std::function<void(SQLite::Database&)> steps[] = {
      [](SQLite::Database& d) { d.exec(LocalStaffMembersTable::info().createSql(AppDatabase::schemaVersion)); },
      [](SQLite::Database& d) { rebuildTable(d, LocalSaleOrderItemsTable::info()); },
      [](SQLite::Database& d) { d.exec(LocalServicesTable::info().createSql(AppDatabase::schemaVersion)); },
      [](SQLite::Database& d) { addColumnIfMissing(d, LocalStaffMembersTable::info(), "staff_id"); },
      [](SQLite::Database& d) { addColumnIfMissing(d, LocalProductsTable::info(), "expiry_date"); },
      [](SQLite::Database& d) {
        addColumnIfMissing(d, LocalStaffMembersTable::info(), "branch_id");
        addColumnIfMissing(d, SyncQueueTable::info(), "branch_id");
      },
      [](SQLite::Database& d) {
        addColumnIfMissing(d, SyncQueueTable::info(), "sent_at");
        // Whether an earlier version began to send an unfinished row is not known: the server may
        // hold it, so it counts as sent (at the earliest time it could have been).
        d.exec("UPDATE \"sync_queue\" SET \"sent_at\" = \"created_at\" WHERE \"sent_at\" IS NULL AND \"status\" != " +
               std::to_string(int(SyncQueueStatus::completed)));
      },
  };
  for (int target = 2; target <= AppDatabase::schemaVersion; ++target) {
    if (from >= target) continue;
    SQLite::Transaction tx(db);
    steps[target - 2](db);
    db.exec("PRAGMA user_version = " + std::to_string(target));
    if (options.beforeUpgradeCommit) options.beforeUpgradeCommit(target);
    tx.commit();
  }
}

}  // namespace

AppDatabase::AppDatabase() : AppDatabase(QString()) {}

AppDatabase::AppDatabase(QString path) : AppDatabase(std::move(path), Options()) {}

AppDatabase::AppDatabase(QString path, Options options) {
  const bool buildSearchIndex = options.buildSearchIndex;
  worker_ = std::make_unique<DatabaseWorker>([path = std::move(path), options = std::move(options)] {
    return open(path.isEmpty() ? defaultPath() : path, options);
  });
  if (buildSearchIndex) searchBuilder_ = std::make_unique<ProductSearchBuilder>(*worker_);
}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::defaultPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) throw std::runtime_error("Could not open the local database: no documents folder");
  QDir().mkpath(folder);
  return QDir(folder).filePath(QStringLiteral("zorvek.db"));
}

std::unique_ptr<SQLite::Database> AppDatabase::open(const QString& path, const Options& options) {
  try {
    // The connection lives on the database worker's one thread, so SQLite need not lock it around
    // every call (a long list reads a few calls per column of every row).
    // The busy time-out is set before the first statement: even reading the header waits for a
    // file another program is writing.
    auto db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                                                 int(options.busyTimeout.count()));
    // Reading the header fails here for a file that is not a database (or a damaged one); such a
    // file is left exactly as it is.
    const int version = db->execAndGet("PRAGMA user_version").getInt();
    // A shop-size file is tens of MB; reads that fetch rows by rowid (a search's products) miss
    // SQLite's default 2 MB cache on almost every row. At 16 MB the rows of a 100,000-product
    // catalog stay cached from one keystroke to the next.
    db->exec("PRAGMA cache_size = -16384");
    if (version == 0) {
      SQLite::Transaction tx(*db);
      for (const TableInfo* table : allTables()) db->exec(table->createSql(schemaVersion));
      db->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
      tx.commit();
    } else if (version < schemaVersion) {
      upgrade(*db, version, options);
    }
    addSqlFunctions(db->getHandle());
    // A file of a newer version keeps what that version made of it.
    if (version <= schemaVersion) {
      for (const char* index : kIndexes) db->exec(index);
      product_search::ensure(*db);  // its triggers call fold_case
      // The first open that keeps the stock value also rounds the stocks of rows stored before
      // every write rounded them, so the stock counts can compare the stored figure.
      if (StockValueTotal::keep(*db)) roundOlderStocks(*db);
    }
    return db;
  } catch (const SQLite::Exception& e) {
    // Keeps SQLite's code, so a file held by another program reads as such (utils/busy_file.h).
    throw SQLite::Exception("Could not open the local database " + path.toStdString() + ": " + e.what(),
                            e.getErrorCode());
  } catch (const std::exception& e) {
    throw std::runtime_error("Could not open the local database " + path.toStdString() + ": " + e.what());
  }
}

void AppDatabase::addSqlFunctions(sqlite3* connection) {
  sqlite3_create_function_v2(connection, "round_money", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             roundMoneyFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(connection, "fold_case", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             foldCaseFunction, nullptr, nullptr, nullptr);
}

QCoro::Task<void> AppDatabase::wipeAllLocalData() {
  auto job = [](DbJobContext& c) { wipeAllIn(c); };
  co_await run(std::move(job));
}

void AppDatabase::wipeAllIn(DbJobContext& c) {
  c.transaction([&] {
    // Deleting every product through the search index's triggers would note each one for the
    // index: the index goes first and comes back empty. The stock value's triggers go too, and
    // come back with the total counted anew (0).
    product_search::drop(c.db);
    StockValueTotal::dropTriggers(c.db);
    for (const TableInfo* table : allTables()) {
      query::execute(c, table->name, std::string("DELETE FROM \"") + table->name + "\"");
      c.markChanged(table->name);
    }
    product_search::ensure(c.db);
    c.markChanged(product_search::kTable);
    StockValueTotal::keep(c.db);
  });
}

SyncDao& AppDatabase::syncDao() {
  if (!syncDao_) syncDao_ = std::make_unique<SyncDao>(*this);
  return *syncDao_;
}
SalesDao& AppDatabase::salesDao() {
  if (!salesDao_) salesDao_ = std::make_unique<SalesDao>(*this);
  return *salesDao_;
}
InventoryDao& AppDatabase::inventoryDao() {
  if (!inventoryDao_) inventoryDao_ = std::make_unique<InventoryDao>(*this);
  return *inventoryDao_;
}
AccountingDao& AppDatabase::accountingDao() {
  if (!accountingDao_) accountingDao_ = std::make_unique<AccountingDao>(*this);
  return *accountingDao_;
}
ServicesDao& AppDatabase::servicesDao() {
  if (!servicesDao_) servicesDao_ = std::make_unique<ServicesDao>(*this);
  return *servicesDao_;
}
StaffDao& AppDatabase::staffDao() {
  if (!staffDao_) staffDao_ = std::make_unique<StaffDao>(*this);
  return *staffDao_;
}
