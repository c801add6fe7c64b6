#pragma once

// The products' search capability written in plain SQL, for the floors of the benches that store
// products: the same search index as the app's (its table, its bands of the name order, its
// folded texts), filled the plain way after the rows are in: the bands drawn over the names
// sorted in C++, then the index filled from the products in statements of a few thousand rows
// (one statement for all of them is slower). The file is made by the app, so the floor writes the
// app's tables and indexes; the app's triggers that note the products written for its own index
// are taken off first, the others (the stock value's) stay.
//
//   sqlite3* db = ...;                        // a connection with AppDatabase::addSqlFunctions
//   product_search_floor::takeOffNotes(db);
//   ... plain inserts ...
//   product_search_floor::index(db);          // inside the floor's transaction

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/product_search.h"

namespace product_search_floor {

inline void takeOffNotes(sqlite3* db) {
  for (const char* trigger :
       {"local_products_search_insert", "local_products_search_update", "local_products_search_delete"})
    sqlite3_exec(db, (std::string("DROP TRIGGER IF EXISTS ") + trigger).c_str(), nullptr, nullptr, nullptr);
}

// Draws the bands over every product's name and fills the index from every product; answers
// whether every statement ran.
inline bool index(sqlite3* db) {
  bool ok = true;
  auto run = [&](const char* sql) { ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && ok; };
  std::vector<std::string> names;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM local_products", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::sort(names.begin(), names.end());
  run("DELETE FROM local_product_search_bands");
  sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO local_product_search_bands (first_name, band) VALUES (?, ?)", -1, &st,
                     nullptr);
  int band = 0;
  for (std::size_t i = 0; i < names.size() || i == 0; i += product_search::kBandSize) {
    sqlite3_bind_text(st, 1, i == 0 ? "" : names[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, band++);
    ok = sqlite3_step(st) == SQLITE_DONE && ok;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db,
                     "INSERT INTO local_product_search (rowid, folded_name, folded_sku) SELECT ((SELECT band FROM "
                     "local_product_search_bands WHERE first_name <= name ORDER BY first_name DESC LIMIT 1) << 40) + "
                     "rowid, fold_case(name) || char(1, 1), fold_case(sku) || char(1, 1) FROM local_products WHERE "
                     "rowid > ? AND rowid <= ?",
                     -1, &st, nullptr);
  sqlite3_int64 last = 0;
  sqlite3_stmt* max = nullptr;
  sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(rowid), 0) FROM local_products", -1, &max, nullptr);
  if (sqlite3_step(max) == SQLITE_ROW) last = sqlite3_column_int64(max, 0);
  sqlite3_finalize(max);
  for (sqlite3_int64 from = 0; from < last; from += 2000) {
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, from + 2000);
    ok = sqlite3_step(st) == SQLITE_DONE && ok;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  return ok;
}

}  // namespace product_search_floor
