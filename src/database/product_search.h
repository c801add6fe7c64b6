#pragma once

// The products' search index: every product's name and SKU as fold_case folds them, cut into
// trigrams by an FTS5 table ("local_product_search"). It answers which products may hold a text
// (the candidates); the search keeps those whose folded name or SKU really holds it, so a
// candidate too many never shows.
//
// Its rows are keyed in list order, coarsely: a product's key is its band, then its rowid
// (band << 40 | rowid). The bands cut the name order into runs of about `kBandSize` products
// ("local_product_search_bands": the first name of each), so the index gives the candidates band
// after band, and a search that has its page stops at the end of the band it is in, however many
// products hold the text after it (a brand's name, which starts 5,000 names). Texts of one or two
// characters are found too: each stored text ends with two pad characters, so every character of
// a name starts a trigram, and the trigrams that start with the text are one range of the index's
// terms.
//
// Triggers on "local_products" note each product written ("local_product_search_pending"), and
// the index takes the noted products in a few statements at a time (`catchUp`): a batch's job at
// its end, single writes a moment later in the background (ProductSearchBuilder). A search reads
// the noted products beside the index's candidates, so it finds what the table holds at once. The
// products a batch adds are not noted one by one: they come after the build's mark, and the batch
// indexes them as a build does (`storeBatch`).
//
//   product_search::ensure(db);                  // at every open, once fold_case is registered
//   product_search::buildStep(db, 2000);         // fills a new index, a step at a time (below)
//   product_search::catchUp(db, 2000);           // takes in the products written since
//   product_search::candidates(db, folded)       // where the products that may hold a text come from
//
// The bands are drawn when the index is made, and again when the catalog has grown well past
// them: at an open, or before a batch of products larger than the catalog (a first pull, a seed),
// which is then stored into the bands drawn for it. A new index starts empty and is filled by
// `buildStep`, a few thousand products a step, in the worker's background lane: while it is being
// built (`isComplete` false) the search reads every name in list order instead, which finds the
// same products, only slower.
//
// The triggers and the index's texts call fold_case, which only the application's connection has:
// a writer without it (the sqlite3 shell) takes the triggers off and indexes its own rows (see
// bench/fill-shop). The key assumes rowids below 2^40, as SQLite hands them out.

#include <SQLiteCpp/Database.h>

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/tables/table_support.h"

namespace product_search {

// The index's table, as the watchers name it: a build that ends marks it changed.
inline constexpr const char* kTable = "local_product_search";

// Products a band holds when the bands are drawn.
constexpr int kBandSize = 256;
// Products a file may hold for a new index to be filled at open rather than in the background.
constexpr int kBuiltAtOpen = 2000;

// Makes the index and its triggers where they are missing or of an earlier shape, or anew when
// the catalog has grown to more than twice the products its bands were drawn for. An index made
// here starts empty; one of a file with at most `builtAtOpen` products is filled at once, a larger
// one waits for `buildStep`. Answers whether the index is complete.
bool ensure(SQLite::Database& db, int builtAtOpen = kBuiltAtOpen);
// Drops the index, its bands, its triggers and its progress, so deleting every product costs no
// trigger per row; `ensure` makes them again afterwards.
void drop(SQLite::Database& db);

// Whether every product is in the index.
bool isComplete(SQLite::Database& db);
// Indexes up to `rows` more products after the build's mark, in rowid order, as one transaction;
// the step that indexes the last of them clears the mark, and every write is noted from then on.
// Answers whether the index is complete. A step on a complete index does nothing.
bool buildStep(SQLite::Database& db, int rows);

// Writes note the products they change (a plain insert each, `kWritten`), and the index takes
// them in afterwards, in a few statements for many products: written one product a statement,
// FTS5 writes its pending terms out at every statement, at ten times the cost (and once written in
// a transaction, before every later statement of it: a batch's job takes them in at its end).
// Takes up to `rows` of them into the index; answers whether none waits any more.
bool catchUp(SQLite::Database& db, int rows);
// Takes in every product written since, a few thousand a statement: after a batch, in its job.
void catchUpAll(SQLite::Database& db);
// Runs `store`, a batch's writes inside the caller's transaction, and takes the batch into the
// index. The build's mark is set after the products stored before, so the ones the batch adds are
// not noted (a note is written, read and deleted per product) but indexed as a build does, a few
// thousand a statement; the ones it changes or deletes are noted and taken in after. A batch that
// fails part way leaves the mark set: the background build takes the rest (as after an open).
void storeBatch(SQLite::Database& db, const std::function<void()>& store);
// The products written since the index last took them in, one row each (its rowid as "product"):
// a search reads them besides the index's candidates, and not the index's rows for them (which
// may hold their texts of before).
inline constexpr const char* kWritten = "local_product_search_pending";
// Whether the index answers a search at its speed: complete, and few written products waiting.
bool isCaughtUp(SQLite::Database& db);
// The band of the product a read over "local_products" is on, as an SQL expression.
std::string bandOfProduct();

// Before a batch of products is stored: when the batch is larger than the catalog the bands were
// drawn for, draws them anew over the stored names and the batch's, and notes the stored products
// (fewer than the batch) as written, to be indexed again by them with the batch. Before any write
// to the index in the transaction (see catchUp).
// Only for a complete index; nothing otherwise.
void prepareForBatch(SQLite::Database& db, const std::vector<QString>& names);

// Where the products that may hold `folded` (a search text folded by QString::toCaseFolded) come
// from: `table`, joined as the outer loop of a read, gives on each of its rows where `condition`
// (bound with `args`) holds the rowid `rowid` of such a product and its band `band`, in the order
// of the bands. Every product whose folded name or SKU holds the text is among them, some that do
// not too. None for a text the index cannot answer: an empty one, one with a NUL, a character or
// two that start too many different trigrams (held by most products: the list order finds those).
struct Candidates {
  std::string table;
  std::string condition;
  std::vector<SqlValue> args;
  std::string rowid;
  std::string band;
};
std::optional<Candidates> candidates(SQLite::Database& db, const QString& folded);

}  // namespace product_search
