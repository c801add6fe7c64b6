#include "database/product_search.h"

#include <QScopeGuard>

#include <SQLiteCpp/Statement.h>

#include <string>

namespace product_search {

namespace {

// Trigrams of the texts as stored (case_sensitive: fold_case has folded them already, in every
// script; the tokenizer's own folding differs from it). The full detail keeps each trigram's
// position, so a quoted text matches exactly where it stands whole in a name or a SKU.
const char* const kTable =
    "CREATE VIRTUAL TABLE IF NOT EXISTS \"local_product_search\" USING fts5(\"name\", \"sku\", "
    "tokenize = 'trigram case_sensitive 1')";

struct Trigger {
  const char* name;
  const char* sql;
};
// A row of the index that a write finds in its place (left by a writer without these triggers)
// is replaced, never a reason for the product's write to fail. (FTS5 refuses INSERT OR REPLACE
// inside the update of an upsert, hence the delete first.)
const Trigger kTriggers[] = {
    {"local_products_search_insert",
     "CREATE TRIGGER IF NOT EXISTS \"local_products_search_insert\" AFTER INSERT ON \"local_products\" BEGIN "
     "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
     "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
     "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END"},
    // The pull stores every product it brings with the same name again: only a change re-indexes.
    {"local_products_search_update",
     "CREATE TRIGGER IF NOT EXISTS \"local_products_search_update\" AFTER UPDATE OF \"name\", \"sku\" ON "
     "\"local_products\" WHEN old.\"name\" IS NOT new.\"name\" OR old.\"sku\" IS NOT new.\"sku\" BEGIN "
     "DELETE FROM \"local_product_search\" WHERE rowid = new.rowid; "
     "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
     "VALUES (new.rowid, fold_case(new.\"name\"), fold_case(new.\"sku\")); END"},
    {"local_products_search_delete",
     "CREATE TRIGGER IF NOT EXISTS \"local_products_search_delete\" AFTER DELETE ON \"local_products\" BEGIN "
     "DELETE FROM \"local_product_search\" WHERE rowid = old.rowid; END"},
};

bool exists(SQLite::Database& db, const char* type, const char* name) {
  SQLite::Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
  st.bind(1, type);
  st.bind(2, name);
  return st.executeStep();
}

}  // namespace

void ensure(SQLite::Database& db) {
  bool complete = exists(db, "table", "local_product_search");
  for (const Trigger& trigger : kTriggers) complete = complete && exists(db, "trigger", trigger.name);
  if (complete) return;
  // A savepoint: at open it is the whole transaction, in a wipe it nests in the wipe's.
  db.exec("SAVEPOINT product_search");
  try {
    // Made anew rather than emptied: dropping a large index is quick, deleting its rows is not.
    drop(db);
    db.exec(kTable);
    for (const Trigger& trigger : kTriggers) db.exec(trigger.sql);
    db.exec(
        "INSERT INTO \"local_product_search\" (rowid, \"name\", \"sku\") "
        "SELECT rowid, fold_case(\"name\"), fold_case(\"sku\") FROM \"local_products\"");
  } catch (...) {
    db.exec("ROLLBACK TO product_search");
    db.exec("RELEASE product_search");
    throw;
  }
  db.exec("RELEASE product_search");
}

void drop(SQLite::Database& db) {
  for (const Trigger& trigger : kTriggers) db.exec(std::string("DROP TRIGGER IF EXISTS \"") + trigger.name + "\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search\"");
}

QString matchQuery(const QString& folded) {
  // One FTS5 string: every character stands for itself, a double quote is written twice.
  QString quoted = folded;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool worthUsing(DbJobContext& c, const QString& folded) {
  if (folded.toUcs4().size() < kShortestFound) return false;
  auto& st = c.prepareKeyed("local_product_search.holders",
                            [] { return std::string("SELECT COUNT(*) FROM (") + kHoldersOf + " LIMIT ?)"; });
  const auto done = qScopeGuard([&st] { st.tryReset(); });
  st.bind(1, matchQuery(folded).toStdString());
  st.bind(2, kMostHolders);
  return st.executeStep() && st.getColumn(0).getInt() < kMostHolders;
}

}  // namespace product_search
