#include "database/stock_value_total.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QScopeGuard>

#include <cmath>
#include <string>

#include "platform/database_worker.h"
#include "utils/formatters.h"

namespace {

// A product's line in whole cents: its stock times its cost through the application's money
// rounding. The same expression values the products and the noted lines, so what a change adds
// and later takes away cancels exactly.
std::string lineCents(const char* row) {
  const std::string r = row;
  return "CAST(ROUND(round_money(COALESCE(" + r + "\"stock_quantity\", 0) * COALESCE(" + r +
         "\"cost_price\", 0)) * 100) AS INTEGER)";
}

const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS \"local_stock_value\" (\"id\" INTEGER PRIMARY KEY CHECK (\"id\" = 1), "
    "\"cents\" INTEGER NOT NULL)",
    // +1 for a line that came, -1 for one that went; the line's stock and cost as they were.
    "CREATE TABLE IF NOT EXISTS \"local_stock_value_lines\" (\"sign\" INTEGER NOT NULL, \"stock_quantity\" REAL, "
    "\"cost_price\" REAL)",
};

struct Trigger {
  const char* name;
  const char* sql;  // as SQLite stores it, so a changed definition is seen and made anew
};

// Only active products count. An update notes lines only when the stock, the cost or the
// activity changed: a pull that rewrites a product as it was notes nothing.
const Trigger kTriggers[] = {
    {"local_stock_value_insert",
     "CREATE TRIGGER \"local_stock_value_insert\" AFTER INSERT ON \"local_products\" WHEN NEW.\"is_active\" = 1 "
     "BEGIN INSERT INTO \"local_stock_value_lines\" VALUES (1, NEW.\"stock_quantity\", NEW.\"cost_price\"); END"},
    {"local_stock_value_delete",
     "CREATE TRIGGER \"local_stock_value_delete\" AFTER DELETE ON \"local_products\" WHEN OLD.\"is_active\" = 1 "
     "BEGIN INSERT INTO \"local_stock_value_lines\" VALUES (-1, OLD.\"stock_quantity\", OLD.\"cost_price\"); END"},
    {"local_stock_value_update",
     "CREATE TRIGGER \"local_stock_value_update\" AFTER UPDATE OF \"stock_quantity\", \"cost_price\", \"is_active\" "
     "ON \"local_products\" WHEN OLD.\"stock_quantity\" IS NOT NEW.\"stock_quantity\" OR OLD.\"cost_price\" IS NOT "
     "NEW.\"cost_price\" OR OLD.\"is_active\" IS NOT NEW.\"is_active\" "
     "BEGIN "
     "INSERT INTO \"local_stock_value_lines\" SELECT -1, OLD.\"stock_quantity\", OLD.\"cost_price\" "
     "WHERE OLD.\"is_active\" = 1; "
     "INSERT INTO \"local_stock_value_lines\" SELECT 1, NEW.\"stock_quantity\", NEW.\"cost_price\" "
     "WHERE NEW.\"is_active\" = 1; "
     "END"},
};

// Makes the trigger unless it stands as defined; answers whether it had to.
bool makeTrigger(SQLite::Database& db, const Trigger& trigger) {
  SQLite::Statement stored(db, "SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = 'trigger' AND \"name\" = ?");
  stored.bind(1, trigger.name);
  if (stored.executeStep()) {
    if (stored.getColumn(0).getString() == trigger.sql) return false;
    stored.reset();
    db.exec(std::string("DROP TRIGGER \"") + trigger.name + "\"");
  }
  db.exec(trigger.sql);
  return true;
}

void storeCounted(SQLite::Database& db) {
  SQLite::Statement store(db, "INSERT OR REPLACE INTO \"local_stock_value\" (\"id\", \"cents\") VALUES (1, ?)");
  store.bind(1, static_cast<int64_t>(StockValueTotal::countCents(db)));
  store.exec();
  db.exec("DELETE FROM \"local_stock_value_lines\"");
}

double fromCents(qint64 cents) { return roundMoney(double(cents) / 100.0); }

}  // namespace

bool StockValueTotal::keep(SQLite::Database& db) {
  db.exec("SAVEPOINT stock_value_keep");
  try {
    for (const char* table : kTables) db.exec(table);
    bool made = false;
    for (const Trigger& trigger : kTriggers) made = makeTrigger(db, trigger) || made;
    const bool kept = db.execAndGet("SELECT COUNT(*) FROM \"local_stock_value\"").getInt() == 1;
    if (made || !kept) storeCounted(db);
    db.exec("RELEASE stock_value_keep");
    return made || !kept;
  } catch (...) {
    try {
      db.exec("ROLLBACK TO stock_value_keep");
      db.exec("RELEASE stock_value_keep");
    } catch (...) {
    }
    throw;
  }
}

qint64 StockValueTotal::countCents(SQLite::Database& db) {
  SQLite::Statement count(db, "SELECT COALESCE(SUM(" + lineCents("") +
                                  "), 0) FROM \"local_products\" WHERE \"is_active\" = 1");
  return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

void StockValueTotal::dropTriggers(SQLite::Database& db) {
  for (const Trigger& trigger : kTriggers) db.exec(std::string("DROP TRIGGER IF EXISTS \"") + trigger.name + "\"");
}

double StockValueTotal::read(DbJobContext& c) {
  auto& st = c.prepareKeyed("local_stock_value.read", [] {
    return "SELECT (SELECT \"cents\" FROM \"local_stock_value\" WHERE \"id\" = 1), COUNT(*), COALESCE(SUM(\"sign\" * " +
           lineCents("") + "), 0) FROM \"local_stock_value_lines\"";
  });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  if (!st.executeStep()) return 0.0;
  if (st.getColumn(0).isNull()) {
    // No total kept (removed by hand): count it, and keep it from here on.
    st.tryReset();
    c.transaction([&] { storeCounted(c.db); });
    return fromCents(c.db.execAndGet("SELECT \"cents\" FROM \"local_stock_value\"").getInt64());
  }
  const qint64 kept = st.getColumn(0).getInt64();
  const int lines = st.getColumn(1).getInt();
  const qint64 noted = st.getColumn(2).getInt64();
  st.tryReset();
  if (lines > foldAfter) {
    c.transaction([&] {
      SQLite::Statement fold(c.db, "UPDATE \"local_stock_value\" SET \"cents\" = ? WHERE \"id\" = 1");
      fold.bind(1, static_cast<int64_t>(kept + noted));
      fold.exec();
      c.db.exec("DELETE FROM \"local_stock_value_lines\"");
    });
  }
  return fromCents(kept + noted);
}
