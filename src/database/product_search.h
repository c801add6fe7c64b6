#pragma once

// The products' search index: every product's name and SKU as fold_case folds them, cut into
// trigrams by an FTS5 table ("local_product_search", keyed by the product row's rowid) that
// triggers on "local_products" keep in step with every write. It answers which products may
// hold a text (the candidates); the search keeps those whose folded name or SKU really holds it,
// so a candidate too many never shows. Texts of one or two characters are found too: each stored
// text ends with two pad characters, so every character of a name starts a trigram, and the
// trigrams that start with the text are one range of the index's terms.
//
//   product_search::ensure(db);                  // at every open, once fold_case is registered
//   while (!product_search::buildStep(db, 2000)) {}   // a new index is filled in steps (see below)
//   product_search::candidates(folded)           // where the products that may hold a text come from
//
// A file of an earlier version, or one whose index was dropped, gets a new, empty index at open
// and is filled by `buildStep`, a few thousand products a step, in the worker's background
// lane (ProductSearchBuilder): while it is being built (`isComplete` false) the search reads
// every name in list order instead, which finds the same products, only slower.
//
// The triggers call fold_case, which only the application's connection has: a writer without it
// (the sqlite3 shell) drops them, indexes its own rows and puts them back (bench/fill-shop does).

#include <SQLiteCpp/Database.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "database/tables/table_support.h"

namespace product_search {

// The index's table, as the watchers name it: a build that ends marks it changed.
inline constexpr const char* kTable = "local_product_search";

// Products a file may hold for a new index to be filled at open rather than in the background.
constexpr int kBuiltAtOpen = 2000;
// Makes the index and its triggers where they are missing or of an earlier shape. An index made
// here starts empty; one of a file with at most `builtAtOpen` products is filled at once, a larger
// one waits for `buildStep`. Answers whether the index is complete.
bool ensure(SQLite::Database& db, int builtAtOpen = kBuiltAtOpen);
// Drops the index, its triggers and its progress, so deleting every product costs no trigger per
// row; `ensure` makes them again afterwards.
void drop(SQLite::Database& db);

// Whether every product is in the index.
bool isComplete(SQLite::Database& db);
// Indexes up to `rows` more products, in rowid order, as one transaction; the step that indexes
// the last of them puts the index's everyday triggers in place. Answers whether the index is
// complete. A step on a complete index does nothing.
bool buildStep(SQLite::Database& db, int rows);

// Where the products that may hold `folded` (a search text folded by QString::toCaseFolded) come
// from: `table`, joined as the outer loop of a read, gives the rowid `rowid` of such a product on
// each of its rows where `condition` (bound with `args`) holds. Every product whose folded name or
// SKU holds the text is among them, some more than once, and some that do not hold it. None for a
// text the index cannot answer (an empty one, one with a NUL).
struct Candidates {
  std::string table;
  std::string condition;
  std::vector<SqlValue> args;
  std::string rowid;
};
std::optional<Candidates> candidates(const QString& folded);

}  // namespace product_search
