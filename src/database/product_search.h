#pragma once

// The products' search index: every product's name and SKU as fold_case folds them, in an FTS5
// table of trigrams ("local_product_search", keyed by the product row's rowid) that triggers on
// "local_products" keep in step with every write. A search text of three characters or more
// finds the products that hold it through its trigrams, instead of folding every name of the
// table on each keystroke.
//
//   product_search::ensure(db);   // at every open, once fold_case is registered
//   if (product_search::worthUsing(c, needle))
//     where += " AND rowid IN (" + std::string(product_search::kHoldersOf) + ")";   // bind matchQuery(needle)
//
// The triggers call fold_case, which only the application's connection has: a writer without it
// (the sqlite3 shell) drops them, indexes its own rows and puts them back (bench/fill-shop does).

#include <SQLiteCpp/Database.h>

#include <QString>

#include "platform/database_worker.h"

namespace product_search {

// Makes the index and its triggers where they are missing and, when anything was missing, fills
// the index from every product (a file of an earlier version, or one whose index was dropped).
void ensure(SQLite::Database& db);
// Drops the index and its triggers, so deleting every product costs no trigger per row; `ensure`
// makes them again afterwards.
void drop(SQLite::Database& db);

// A text shorter than this (in characters) holds no trigram: the index cannot find it.
constexpr int kShortestFound = 3;
// From this many products holding the text on, a scan in name order finds a page sooner than
// reading and sorting every product that holds it.
constexpr int kMostHolders = 5000;

// The rowids of the products whose folded name or SKU holds the text bound as matchQuery().
inline constexpr const char* kHoldersOf =
    "SELECT rowid FROM \"local_product_search\" WHERE \"local_product_search\" MATCH ?";

// The index's query for the products whose folded name or SKU holds `folded` as it stands.
QString matchQuery(const QString& folded);

// Whether the products holding `folded` (a search text folded by QString::toCaseFolded) are best
// found through the index: the text is long enough to have trigrams, and fewer than kMostHolders
// products hold it.
bool worthUsing(DbJobContext& c, const QString& folded);

}  // namespace product_search
