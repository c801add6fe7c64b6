#include "database/product_search.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QSet>

#include <algorithm>
#include <string>

namespace product_search {

namespace {

// Trigrams of the texts as stored (case_sensitive: fold_case has folded them already, in every
// script; the tokenizer's own folding differs from it). No positions (detail = none) and no
// lengths: the index only tells which products hold a trigram, at a third of the size of one with
// positions; the search checks the texts of the products it keeps. It keeps its own copy of the
// texts, so a row is removed by its key alone, whatever folded it.
const char* const kTableSql =
    "CREATE VIRTUAL TABLE \"local_product_search\" USING fts5(\"folded_name\", \"folded_sku\", "
    "tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0)";

// The first name of each band, in list order; the first band's is the empty text, so every name
// has a band.
const char* const kBandsSql =
    "CREATE TABLE \"local_product_search_bands\" (\"first_name\" TEXT NOT NULL PRIMARY KEY, \"band\" INTEGER NOT "
    "NULL) WITHOUT ROWID";

// How many products the bands were drawn for, and while the index is being built the rowid up to
// which the products are in it (NULL once every product is).
const char* const kStateSql =
    "CREATE TABLE \"local_product_search_state\" (\"products\" INTEGER NOT NULL, \"done_through\" INTEGER)";

// The products written since the index last caught up with them, each with the key of its row in
// the index then (NULL: none). Writes note their products here, a plain insert each; the index
// takes them in a few statements afterwards (`catchUp`): written one product to a statement, FTS5
// would write its pending terms out at every statement, at ten times the cost.
const char* const kPendingSql =
    "CREATE TABLE \"local_product_search_pending\" (\"product\" INTEGER PRIMARY KEY, \"old_key\" INTEGER)";

// The index's terms with the products holding each, for the texts too short for a trigram.
const char* const kTermsSql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.\"local_product_search_terms\" USING "
    "fts5vocab(main, \"local_product_search\", instance)";

// A key is the band, then the product's rowid in the low 40 bits.
constexpr const char* kRowidOfKey = "(\"local_product_search\".rowid & 1099511627775)";
constexpr const char* kBandOfKey = "(\"local_product_search\".rowid >> 40)";

// Characters or pairs that start more trigrams than this are held by most products.
constexpr int kMostTerms = 64;

// A text as the index stores it: folded, and two pad characters after it, so that its last
// characters start trigrams of their own. (No name or SKU holds U+0001.)
std::string stored(const std::string& column) { return "fold_case(" + column + ") || char(1, 1)"; }

// The band and the key of the product `row` ("new", "old", a table's name, or "" for the columns of
// the statement's own table).
std::string bandOf(const std::string& row) {
  const std::string prefix = row.empty() ? "" : row + ".";
  return "(SELECT \"band\" FROM \"local_product_search_bands\" WHERE \"first_name\" <= " + prefix +
         "\"name\" ORDER BY \"first_name\" DESC LIMIT 1)";
}
std::string keyOf(const std::string& row) {
  return "(" + bandOf(row) + " << 40) + " + (row.empty() ? "" : row + ".") + "rowid";
}

// Notes product `row` as written; the first note of a product keeps the key its row had in the
// index then (`withKey`: the row of a product that was stored before the write). (Not INSERT OR
// IGNORE: inside an upsert's update, SQLite applies the upsert's own conflict rule instead.)
std::string noteWritten(const std::string& row, bool withKey) {
  return "INSERT INTO \"local_product_search_pending\" (\"product\", \"old_key\") SELECT " + row + ".rowid, " +
         (withKey ? keyOf(row) : std::string("NULL")) +
         " WHERE NOT EXISTS (SELECT 1 FROM \"local_product_search_pending\" WHERE \"product\" = " + row +
         ".rowid); ";
}

struct Trigger {
  const char* name;
  std::string sql;
};

// The triggers that note the products written, as SQLite stores them (a changed definition is made
// anew). A product after the build's mark is never noted: the build takes it as it is (while a new
// index is being built, and the products a batch adds: see storeBatch). A complete index has no
// mark, and every write is noted.
std::vector<Trigger> triggers() {
  auto noted = [](const char* row) {
    return std::string("COALESCE(") + row +
           ".rowid <= (SELECT \"done_through\" FROM \"local_product_search_state\"), 1)";
  };
  return {
      {"local_products_search_insert", "CREATE TRIGGER \"local_products_search_insert\" AFTER INSERT ON "
                                       "\"local_products\" WHEN " +
                                           noted("new") + " BEGIN " + noteWritten("new", false) + "END"},
      // The pull stores every product it brings with the same name again: only a change is noted.
      {"local_products_search_update",
       "CREATE TRIGGER \"local_products_search_update\" AFTER UPDATE OF \"name\", \"sku\" ON \"local_products\" "
       "WHEN (old.\"name\" IS NOT new.\"name\" OR old.\"sku\" IS NOT new.\"sku\") AND " +
           noted("old") + " BEGIN " + noteWritten("old", true) + "END"},
      {"local_products_search_delete", "CREATE TRIGGER \"local_products_search_delete\" AFTER DELETE ON "
                                       "\"local_products\" WHEN " +
                                           noted("old") + " BEGIN " + noteWritten("old", true) + "END"},
  };
}

std::string storedSql(SQLite::Database& db, const char* type, const char* name) {
  SQLite::Statement st(db, "SELECT \"sql\" FROM \"sqlite_master\" WHERE \"type\" = ? AND \"name\" = ?");
  st.bind(1, type);
  st.bind(2, name);
  return st.executeStep() ? st.getColumn(0).getString() : std::string();
}

void makeTriggers(SQLite::Database& db) {
  for (const Trigger& trigger : triggers()) {
    const std::string stored = storedSql(db, "trigger", trigger.name);
    if (stored == trigger.sql) continue;
    if (!stored.empty()) db.exec(std::string("DROP TRIGGER \"") + trigger.name + "\"");
    db.exec(trigger.sql);
  }
}

// Runs `body` as one write: alone (at open, a step of the background build) it is the whole
// transaction, begun IMMEDIATE so that a file another program holds is waited for like every
// other write (a deferred one would read first, and SQLite refuses a connection holding a read
// the write lock at once; see DbJobContext::begin); in a wipe or a batch it nests in the
// caller's transaction.
template <class F>
void asOneWrite(SQLite::Database& db, F body) {
  const bool outermost = sqlite3_get_autocommit(db.getHandle()) != 0;
  db.exec(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT product_search");
  try {
    body();
    db.exec(outermost ? "COMMIT" : "RELEASE product_search");
  } catch (...) {
    try {
      if (!outermost) {
        db.exec("ROLLBACK TO product_search");
        db.exec("RELEASE product_search");
      } else if (!sqlite3_get_autocommit(db.getHandle())) {  // also after a COMMIT a busy file refused
        db.exec("ROLLBACK");
      }
    } catch (...) {
    }
    throw;
  }
}

std::vector<std::string> storedNames(SQLite::Database& db) {
  std::vector<std::string> names;
  SQLite::Statement st(db, "SELECT \"name\" FROM \"local_products\" ORDER BY \"name\"");
  while (st.executeStep()) names.push_back(st.getColumn(0).getString());
  return names;
}

// Draws the bands over `names` (in byte order): every kBandSize-th name starts one.
void drawBands(SQLite::Database& db, const std::vector<std::string>& names) {
  db.exec("DELETE FROM \"local_product_search_bands\"");
  SQLite::Statement band(db, "INSERT INTO \"local_product_search_bands\" (\"first_name\", \"band\") VALUES (?, ?)");
  std::string last;
  int number = 0;
  band.bind(1, last);
  band.bind(2, number);
  band.exec();
  for (std::size_t i = kBandSize; i < names.size(); i += kBandSize) {
    if (names[i] == last) continue;  // one name held by a band's worth of products
    last = names[i];
    band.reset();
    band.bind(1, last);
    band.bind(2, ++number);
    band.exec();
  }
}

// An empty index with bands drawn for the stored products, to be filled by buildStep.
void makeNew(SQLite::Database& db) {
  // Dropping a large index is quick, deleting its rows is not.
  drop(db);
  db.exec(kTableSql);
  db.exec(kBandsSql);
  db.exec(kStateSql);
  db.exec(kPendingSql);
  const std::vector<std::string> names = storedNames(db);
  drawBands(db, names);
  SQLite::Statement state(db,
                          "INSERT INTO \"local_product_search_state\" (\"products\", \"done_through\") VALUES (?, 0)");
  state.bind(1, static_cast<int64_t>(names.size()));
  state.exec();
}

bool hasTable(SQLite::Database& db, const char* name) { return !storedSql(db, "table", name).empty(); }

// The catalog holds more than twice the products the bands were drawn for (and more than a few).
bool grownPastBands(SQLite::Database& db) {
  return db
             .execAndGet("SELECT (SELECT COUNT(*) FROM \"local_products\") > 2 * \"products\" + " +
                         std::to_string(kBuiltAtOpen) + " FROM \"local_product_search_state\"")
             .getInt() != 0;
}

// The needle's text as one FTS5 string: every character stands for itself, a double quote is
// written twice.
std::string quoted(const QString& text) {
  QString q = text;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return (QLatin1Char('"') + q + QLatin1Char('"')).toStdString();
}

// The index's query for the products holding a trigram that starts with `prefix` (one or two
// characters), or none when too many different ones do. Each term is found by one seek past the
// one before it.
std::optional<std::string> termsStartingWith(SQLite::Database& db, const QString& prefix) {
  SQLite::Statement next(db,
                         "SELECT \"term\" FROM temp.\"local_product_search_terms\" WHERE \"term\" >= ? AND "
                         "\"term\" <= ? LIMIT 1");
  const std::string last = (prefix + QString::fromUcs4(U"\U0010FFFF\U0010FFFF")).toStdString();
  std::string from = prefix.toStdString();
  std::string query;
  for (int terms = 0;; ++terms) {
    next.reset();
    next.bind(1, from);
    next.bind(2, last);
    if (!next.executeStep()) break;
    if (terms == kMostTerms) return std::nullopt;
    const std::string term = next.getColumn(0).getString();
    query += (query.empty() ? "" : " OR ") + quoted(QString::fromStdString(term));
    // The least text after the term (bound with its length, the NUL included).
    from = term + '\0';
  }
  return query;
}

}  // namespace

bool ensure(SQLite::Database& db, int builtAtOpen) {
  bool complete = true;
  asOneWrite(db, [&] {
    const bool shaped = storedSql(db, "table", "local_product_search") == kTableSql &&
                        storedSql(db, "table", "local_product_search_pending") == kPendingSql &&
                        hasTable(db, "local_product_search_bands") && hasTable(db, "local_product_search_state");
    // Missing, of an earlier shape, or drawn for a catalog far smaller: made anew and filled from
    // the first product on.
    if (!shaped || (isComplete(db) && grownPastBands(db))) makeNew(db);
    complete = isComplete(db);
    makeTriggers(db);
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
  for (const Trigger& trigger : triggers())
    db.exec(std::string("DROP TRIGGER IF EXISTS \"") + trigger.name + "\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search_bands\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search_state\"");
  db.exec("DROP TABLE IF EXISTS \"local_product_search_pending\"");
}

bool isComplete(SQLite::Database& db) {
  if (!hasTable(db, "local_product_search_state")) return false;
  SQLite::Statement st(db, "SELECT \"done_through\" IS NULL FROM \"local_product_search_state\"");
  return st.executeStep() && st.getColumn(0).getInt() != 0;
}

bool buildStep(SQLite::Database& db, int rows) {
  // Nothing to write: no transaction, so a step over a complete index never takes the write lock.
  if (!hasTable(db, "local_product_search_state") || isComplete(db)) return true;
  bool complete = false;
  asOneWrite(db, [&] {
    // Complete, or missing (dropped by a wipe, or by another program: the next open makes it).
    if (isComplete(db) || !hasTable(db, "local_product_search_state")) {
      complete = true;
      return;
    }
    const qint64 done = db.execAndGet("SELECT \"done_through\" FROM \"local_product_search_state\"").getInt64();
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
      // A row already in the index there was left by a writer without the triggers: replaced. (A
      // product after the mark is never noted as written: the build takes it as it is.)
      SQLite::Statement index(db, "INSERT OR REPLACE INTO \"local_product_search\" (rowid, \"folded_name\", "
                                  "\"folded_sku\") SELECT " +
                                      keyOf("") + ", " + stored("\"name\"") + ", " + stored("\"sku\"") +
                                      " FROM \"local_products\" WHERE rowid > ? AND rowid <= ?");
      index.bind(1, static_cast<int64_t>(done));
      index.bind(2, static_cast<int64_t>(through));
      index.exec();
    }
    SQLite::Statement mark(db, "UPDATE \"local_product_search_state\" SET \"done_through\" = ?");
    if (count < rows) {
      // Every product is in: the mark goes, and every write is noted from now on.
      mark.bind(1);
      complete = true;
    } else {
      mark.bind(1, static_cast<int64_t>(through));
    }
    mark.exec();
  });
  return complete;
}

void prepareForBatch(SQLite::Database& db, const std::vector<QString>& names) {
  if (!isComplete(db)) return;
  const qint64 drawnFor = db.execAndGet("SELECT \"products\" FROM \"local_product_search_state\"").getInt64();
  if (qint64(names.size()) <= 2 * drawnFor + kBuiltAtOpen) return;
  asOneWrite(db, [&] {
    std::vector<std::string> all = storedNames(db);
    all.reserve(all.size() + names.size());
    for (const QString& name : names) all.push_back(name.toStdString());
    std::sort(all.begin(), all.end());
    // The stored products (fewer than the batch) are noted as written, with their keys by the
    // bands of before, and go into the index again by the new ones with the batch. The index
    // itself is not touched here: once FTS5 has been written in a transaction, it writes its
    // pending terms out before every later statement of it, the batch's too.
    db.exec("INSERT OR IGNORE INTO \"local_product_search_pending\" (\"product\", \"old_key\") SELECT rowid, " +
            keyOf("") + " FROM \"local_products\"");
    drawBands(db, all);
    SQLite::Statement state(db, "UPDATE \"local_product_search_state\" SET \"products\" = ?");
    state.bind(1, static_cast<int64_t>(all.size()));
    state.exec();
  });
}

bool catchUp(SQLite::Database& db, int rows) {
  bool caughtUp = false;
  if (!hasTable(db, "local_product_search_pending")) return true;  // see buildStep
  // Nothing noted: no transaction, no write lock (see buildStep).
  if (!db.execAndGet("SELECT EXISTS (SELECT 1 FROM \"local_product_search_pending\")").getInt()) return true;
  asOneWrite(db, [&] {
    // The first `rows` written products, by rowid.
    SQLite::Statement last(db,
                           "SELECT MAX(\"product\"), COUNT(*) FROM (SELECT \"product\" FROM "
                           "\"local_product_search_pending\" ORDER BY \"product\" LIMIT ?)");
    last.bind(1, rows);
    last.executeStep();
    if (last.getColumn(0).isNull()) {
      caughtUp = true;
      return;
    }
    const int64_t through = last.getColumn(0).getInt64();
    caughtUp = last.getColumn(1).getInt() < rows;
    last.reset();
    auto run = [&](const std::string& sql) {
      SQLite::Statement st(db, sql);
      st.bind(1, through);
      st.exec();
    };
    // Their rows of before go, and the rows of the products as they are now come; a row found in
    // the new one's place was left by a writer without the triggers, and is replaced.
    run("DELETE FROM \"local_product_search\" WHERE rowid IN (SELECT \"old_key\" FROM "
        "\"local_product_search_pending\" WHERE \"product\" <= ? AND \"old_key\" IS NOT NULL)");
    // The notes are walked in order and each product looked up by its rowid (an IN list would be
    // copied and sorted first).
    run("INSERT OR REPLACE INTO \"local_product_search\" (rowid, \"folded_name\", \"folded_sku\") SELECT " +
        keyOf("p") + ", " + stored("p.\"name\"") + ", " + stored("p.\"sku\"") +
        " FROM \"local_product_search_pending\" AS n JOIN \"local_products\" AS p ON p.rowid = n.\"product\" "
        "WHERE n.\"product\" <= ?");
    run("DELETE FROM \"local_product_search_pending\" WHERE \"product\" <= ?");
  });
  return caughtUp;
}

void storeBatch(SQLite::Database& db, const std::function<void()>& store) {
  if (!isComplete(db)) {  // the build under way takes the products the batch adds
    store();
    catchUpAll(db);
    return;
  }
  db.exec("UPDATE \"local_product_search_state\" SET \"done_through\" = (SELECT COALESCE(MAX(rowid), 0) FROM "
          "\"local_products\")");
  store();
  while (!buildStep(db, kBuiltAtOpen)) {
  }
  catchUpAll(db);
}

void catchUpAll(SQLite::Database& db) {
  // Statements of a few thousand rows each: one for all of them is slower.
  while (!catchUp(db, kBuiltAtOpen)) {
  }
}

bool isCaughtUp(SQLite::Database& db) {
  return isComplete(db) && db.execAndGet("SELECT COUNT(*) FROM (SELECT 1 FROM \"local_product_search_pending\" LIMIT " +
                                         std::to_string(kBuiltAtOpen + 1) + ")")
                                   .getInt() <= kBuiltAtOpen;
}

std::string bandOfProduct() { return bandOf("\"local_products\""); }

std::optional<Candidates> candidates(SQLite::Database& db, const QString& folded) {
  const QList<uint> characters = folded.toUcs4();
  if (characters.isEmpty() || characters.contains(0u)) return std::nullopt;
  std::string query;
  if (characters.size() < 3) {
    // The trigrams that start with the text: every place it stands in a name or a SKU starts one,
    // the pad characters included.
    const std::optional<std::string> terms = termsStartingWith(db, folded);
    if (!terms) return std::nullopt;
    if (terms->empty())
      return Candidates{"\"local_product_search\"", "0", {}, kRowidOfKey, kBandOfKey};  // held by none
    query = *terms;
  } else {
    // Every trigram of the text, each once: the products holding all of them.
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= characters.size(); ++i) {
      const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData() + i), 3);
      if (seen.contains(trigram)) continue;
      seen.insert(trigram);
      query += (query.empty() ? "" : " AND ") + quoted(trigram);
    }
  }
  return Candidates{"\"local_product_search\"",
                    "\"local_product_search\" MATCH ?",
                    {QString::fromStdString(query)},
                    kRowidOfKey,
                    kBandOfKey};
}

}  // namespace product_search
