#include "database/product_search.h"

#include <SQLiteCpp/Statement.h>

#include <QSet>

#include <string>

namespace product_search {

namespace {

// Trigrams of the texts as stored (case_sensitive: fold_case has folded them already, in every
// script; the tokenizer's own folding differs from it). No positions (detail = none) and no
// lengths: the index only tells which products hold a trigram, at half the size and write cost
// of one with positions; the search checks the texts of the products it keeps.
const char* const kTableSql =
    "CREATE VIRTUAL TABLE \"local_product_search\" USING fts5(\"folded_name\", \"folded_sku\", "
    "tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0)";

// The index's terms with the products holding each, for the texts too short for a trigram.
const char* const kTermsSql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.\"local_product_search_terms\" USING "
    "fts5vocab(main, \"local_product_search\", instance)";

// While the index is being built, the products up to this rowid are in it; the others wait for
// the next step. The table exists only then.
const char* const kProgressSql =
    "CREATE TABLE \"local_product_search_progress\" (\"done_through\" INTEGER NOT NULL)";

// A text as the index stores it: folded, and two pad characters after it, so that its last
// characters start trigrams of their own. (No name or SKU holds U+0001.)
std::string stored(const char* column) { return std::string("fold_case(") + column + ") || char(1, 1)"; }

std::string indexRow(const char* row) {
  const std::string r = row;
  return "INSERT INTO \"local_product_search\" (rowid, \"folded_name\", \"folded_sku\") VALUES (" + r + ".rowid, " +
         stored((r + ".\"name\"").c_str()) + ", " + stored((r + ".\"sku\"").c_str()) + "); ";
}
std::string unindexRow(const char* row) {
  return std::string("DELETE FROM \"local_product_search\" WHERE rowid = ") + row + ".rowid; ";
}

struct Trigger {
  const char* name;
  std::string sql;
};

// The triggers that keep the index, as SQLite stores them (a changed definition is made anew).
// While the index is being built they leave the products after the progress mark to the build.
// A row of the index that a write finds in its place (left by a writer without these triggers)
// is replaced, never a reason for the product's write to fail. (FTS5 refuses INSERT OR REPLACE
// inside the update of an upsert, hence the delete first.)
std::vector<Trigger> triggers(bool building) {
  const std::string indexed = building ? " (SELECT \"done_through\" FROM \"local_product_search_progress\")" : "";
  return {
      {"local_products_search_insert",
       std::string("CREATE TRIGGER \"local_products_search_insert\" AFTER INSERT ON \"local_products\" ") +
           (building ? "WHEN new.rowid <=" + indexed + " " : "") + "BEGIN " + unindexRow("new") + indexRow("new") +
           "END"},
      // The pull stores every product it brings with the same name again: only a change re-indexes.
      {"local_products_search_update",
       std::string("CREATE TRIGGER \"local_products_search_update\" AFTER UPDATE OF \"name\", \"sku\" ON "
                   "\"local_products\" WHEN (old.\"name\" IS NOT new.\"name\" OR old.\"sku\" IS NOT new.\"sku\")") +
           (building ? " AND new.rowid <=" + indexed : "") + " BEGIN " + unindexRow("old") + indexRow("new") + "END"},
      {"local_products_search_delete", std::string("CREATE TRIGGER \"local_products_search_delete\" AFTER DELETE ON "
                                                   "\"local_products\" BEGIN ") +
                                           unindexRow("old") + "END"},
  };
}

std::string storedSql(SQLite::Database& db, const char* type, const char* name) {
  SQLite::Statement st(db, "SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = ? AND \"name\" = ?");
  st.bind(1, type);
  st.bind(2, name);
  return st.executeStep() ? st.getColumn(0).getString() : std::string();
}

bool building(SQLite::Database& db) { return !storedSql(db, "table", "local_product_search_progress").empty(); }

void makeTriggers(SQLite::Database& db, bool whileBuilding) {
  for (const Trigger& trigger : triggers(whileBuilding)) {
    const std::string stored = storedSql(db, "trigger", trigger.name);
    if (stored == trigger.sql) continue;
    if (!stored.empty()) db.exec(std::string("DROP TRIGGER \"") + trigger.name + "\"");
    db.exec(trigger.sql);
  }
}

// Runs `body` in a savepoint: at open it is the whole transaction, in a wipe it nests in the
// wipe's.
template <class F>
void inSavepoint(SQLite::Database& db, F body) {
  db.exec("SAVEPOINT product_search");
  try {
    body();
  } catch (...) {
    try {
      db.exec("ROLLBACK TO product_search");
      db.exec("RELEASE product_search");
    } catch (...) {
    }
    throw;
  }
  db.exec("RELEASE product_search");
}

// The needle's text as one FTS5 string: every character stands for itself, a double quote is
// written twice.
std::string quoted(const QString& text) {
  QString q = text;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return (QLatin1Char('"') + q + QLatin1Char('"')).toStdString();
}

}  // namespace

bool ensure(SQLite::Database& db, int builtAtOpen) {
  bool complete = true;
  inSavepoint(db, [&] {
    if (storedSql(db, "table", "local_product_search") != kTableSql) {
      // Missing, or of an earlier shape: made anew and filled from the first product on.
      // (Dropping a large index is quick, deleting its rows is not.)
      drop(db);
      db.exec(kTableSql);
      db.exec(kProgressSql);
      db.exec("INSERT INTO \"local_product_search_progress\" (\"done_through\") VALUES (0)");
    }
    const bool whileBuilding = building(db);
    makeTriggers(db, whileBuilding);
    complete = !whileBuilding;
  });
  db.exec(kTermsSql);
  if (complete) return true;
  // Few products are indexed at once: the build would take less time than scheduling it. More
  // wait for the background, so the open stays quick.
  const bool few = db.execAndGet("SELECT COUNT(*) FROM (SELECT 1 FROM \"local_products\" LIMIT " +
                                 std::to_string(builtAtOpen + 1) + ")")
                       .getInt() <= builtAtOpen;
  return few && buildStep(db, builtAtOpen + 1);
}

void drop(SQLite::Database& db) {
  for (const Trigger& trigger : triggers(false))
    db.exec(std::string("DROP TRIGGER IF EXISTS \"") + trigger.name + "\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search_progress\"");
}

bool isComplete(SQLite::Database& db) { return !building(db); }

bool buildStep(SQLite::Database& db, int rows) {
  bool complete = false;
  inSavepoint(db, [&] {
    if (!building(db)) {
      complete = true;
      return;
    }
    const qint64 done = db.execAndGet("SELECT \"done_through\" FROM \"local_product_search_progress\"").getInt64();
    // The step's last rowid: the products after `done`, `rows` of them at most.
    SQLite::Statement last(db,
                           "SELECT MAX(rowid), COUNT(*) FROM (SELECT rowid FROM \"local_products\" WHERE rowid > ? "
                           "ORDER BY rowid LIMIT ?)");
    last.bind(1, static_cast<int64_t>(done));
    last.bind(2, rows);
    last.executeStep();
    const bool any = !last.getColumn(0).isNull();
    const qint64 through = any ? last.getColumn(0).getInt64() : done;
    const int count = last.getColumn(1).getInt();
    last.reset();
    if (any) {
      // A row already in the index there was left by a writer without the triggers: replaced.
      SQLite::Statement index(db, "INSERT OR REPLACE INTO \"local_product_search\" (rowid, \"folded_name\", "
                                  "\"folded_sku\") SELECT rowid, " +
                                      stored("\"name\"") + ", " + stored("\"sku\"") +
                                      " FROM \"local_products\" WHERE rowid > ? AND rowid <= ?");
      index.bind(1, static_cast<int64_t>(done));
      index.bind(2, static_cast<int64_t>(through));
      index.exec();
    }
    if (count < rows) {
      // Every product is in: the everyday triggers take over.
      db.exec("DROP TABLE \"local_product_search_progress\"");
      makeTriggers(db, false);
      complete = true;
    } else {
      SQLite::Statement mark(db, "UPDATE \"local_product_search_progress\" SET \"done_through\" = ?");
      mark.bind(1, static_cast<int64_t>(through));
      mark.exec();
    }
  });
  return complete;
}

std::optional<Candidates> candidates(const QString& folded) {
  const QList<uint> characters = folded.toUcs4();
  if (characters.isEmpty() || characters.contains(0u)) return std::nullopt;
  if (characters.size() < 3) {
    // The trigrams that start with the text: every place it stands in a name or a SKU starts one,
    // the pad characters included.
    const std::string prefix = folded.toStdString();
    return Candidates{"temp.\"local_product_search_terms\"",
                      "\"local_product_search_terms\".\"term\" >= ? AND \"local_product_search_terms\".\"term\" <= ?",
                      {QString::fromStdString(prefix), folded + QString::fromUcs4(U"\U0010FFFF\U0010FFFF")},
                      "\"local_product_search_terms\".\"doc\""};
  }
  // Every trigram of the text, each once: the products holding all of them.
  QSet<QString> seen;
  std::string query;
  for (qsizetype i = 0; i + 3 <= characters.size(); ++i) {
    const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + i), 3);
    if (seen.contains(trigram)) continue;
    seen.insert(trigram);
    if (!query.empty()) query += " AND ";
    query += quoted(trigram);
  }
  return Candidates{"\"local_product_search\"",
                    "\"local_product_search\" MATCH ?",
                    {QString::fromStdString(query)},
                    "\"local_product_search\".rowid"};
}

}  // namespace product_search
