#pragma once

// The value of the stock on hand (every active product's stock times its cost, each product's
// line rounded to the cent), kept so that reading it after a sale costs what the sale changed,
// not a sum over every product.
//
// Triggers on "local_products" note each changed line in "local_stock_value_lines" (the old
// line taken away, the new one added) inside the statement that changes the product, whoever
// writes it; they use SQLite's own functions only. A read adds the noted lines, valued with the
// application's money rounding, to the kept total. Both are whole cents in integers, so adding and taking away
// never drifts; past `foldAfter` lines a read folds them into the total.
//
//   StockValueTotal::keep(db);                  // at every open, after the schema
//   double value = StockValueTotal::read(c);    // in a job on the worker

#include <QtGlobal>

namespace SQLite {
class Database;
}
class DbJobContext;

class StockValueTotal {
 public:
  static constexpr int foldAfter = 1000;

  // Makes the two tables and the triggers when missing (or different), and counts the total
  // from the products when none is kept or a trigger had to be made: a change made meanwhile
  // was not noted. Returns whether it counted. Needs round_money() on the connection.
  static bool keep(SQLite::Database& db);

  // The kept value, rounded to the cent.
  static double read(DbJobContext& c);

  // The value counted over every active product, kept total aside, in cents.
  static qint64 countCents(SQLite::Database& db);

  // Drops the triggers: a wipe deletes every product without noting a line each, then calls
  // keep(), which makes them again and counts the total anew.
  static void dropTriggers(SQLite::Database& db);
};
