#pragma once

// The floor that bench_expenses and bench_accounting both measure the expense list's reads
// against: what the list reads to show a page, in plain SQLite on the connection it is given (the
// benches run it as a job on the database worker, where the app reads) and plain Qt for the local
// days. A page of the category and date range in list order (newest incurred first, ties by id),
// one row more than shown, into plain structs of every column; the total of each day on it; and
// for a first page the totals from today's, Monday's and the month's first midnight, and (when no
// row is shown) whether any expense matches at all. A search, as the list's, narrows the page and
// its day totals (folded with the connection's fold_case, as the app folds), not the figures.
//
//   auto read = [q](DbJobContext& c) { return plainExpenseWindow(c.db.getHandle(), q); };

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "repositories/accounting_repository.h"
#include "utils/formatters.h"

struct PlainExpense {
  std::string id, tenantId, categoryId, categoryName, userId, description;
  double amount = 0;
  std::string receiptRef;
  int64_t incurredAt = 0, updatedAt = 0, syncStatus = 0;
};

struct PlainExpenseQuery {
  std::optional<std::string> categoryId;
  std::optional<int64_t> start, end;  // inclusive, in seconds
  std::optional<std::string> search;  // in the description or the category's name, any case
  int64_t now = 0;
  int limit = 100;
  // The last row of the page before, for a later page; a first page also reads the figures.
  std::optional<std::pair<int64_t, std::string>> after;
};

struct PlainExpenseWindow {
  std::vector<PlainExpense> rows;
  bool hasMore = false;
  std::vector<std::pair<QDate, double>> dayTotals;
  double today = 0, week = 0, month = 0;
  bool any = false;
};

namespace expense_floor {

inline std::string text(sqlite3_stmt* st, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return t ? std::string(t, size_t(sqlite3_column_bytes(st, column))) : std::string();
}

// The category, the date range and (with `withSearch`) the search as conditions, each starting
// with " AND ", bound from `first`.
inline std::string conditions(const PlainExpenseQuery& q, bool withSearch = false) {
  std::string where;
  if (q.categoryId) where += " AND category_id = ?";
  if (q.start) where += " AND incurred_at >= ?";
  if (q.end) where += " AND incurred_at <= ?";
  if (withSearch && q.search)
    where +=
        " AND (instr(fold_case(description), fold_case(?)) > 0 OR "
        "instr(fold_case(COALESCE(category_name, '')), fold_case(?)) > 0)";
  return where;
}
inline int bindConditions(sqlite3_stmt* st, const PlainExpenseQuery& q, int first, bool withSearch = false) {
  if (q.categoryId) sqlite3_bind_text(st, first++, q.categoryId->c_str(), -1, SQLITE_TRANSIENT);
  if (q.start) sqlite3_bind_int64(st, first++, *q.start);
  if (q.end) sqlite3_bind_int64(st, first++, *q.end);
  if (withSearch && q.search)
    for (int i = 0; i < 2; ++i) sqlite3_bind_text(st, first++, q.search->c_str(), -1, SQLITE_TRANSIENT);
  return first;
}

// SUM(amount) of the rows from `from` on (and before `to`, when given) that match the query.
inline double sumFrom(sqlite3* db, const PlainExpenseQuery& q, int64_t from, std::optional<int64_t> to,
                      bool withSearch = false) {
  const std::string sql = "SELECT SUM(amount) FROM local_expenses WHERE incurred_at >= ?" +
                          std::string(to ? " AND incurred_at < ?" : "") + conditions(q, withSearch);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;  // the callers check it
  sqlite3_bind_int64(st, 1, from);
  int next = 2;
  if (to) sqlite3_bind_int64(st, next++, *to);
  bindConditions(st, q, next, withSearch);
  const double total = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0.0;
  sqlite3_finalize(st);
  return total;
}

inline int64_t midnight(const QDate& day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); }

}  // namespace expense_floor

inline PlainExpenseWindow plainExpenseWindow(sqlite3* db, const PlainExpenseQuery& q) {
  using namespace expense_floor;
  PlainExpenseWindow out;
  const std::string sql =
      "SELECT id, tenant_id, category_id, category_name, user_id, description, amount, receipt_ref, incurred_at, "
      "updated_at, sync_status FROM local_expenses WHERE incurred_at IS NOT NULL" +
      conditions(q, true) + (q.after ? " AND (incurred_at, id) < (?, ?)" : "") +
      " ORDER BY incurred_at DESC, id DESC LIMIT ?";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  int next = bindConditions(st, q, 1, true);
  if (q.after) {
    sqlite3_bind_int64(st, next++, q.after->first);
    sqlite3_bind_text(st, next++, q.after->second.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int(st, next, q.limit + 1);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.rows.push_back(PlainExpense{text(st, 0), text(st, 1), text(st, 2), text(st, 3), text(st, 4), text(st, 5),
                                    sqlite3_column_double(st, 6), text(st, 7), sqlite3_column_int64(st, 8),
                                    sqlite3_column_int64(st, 9), sqlite3_column_int64(st, 10)});
  sqlite3_finalize(st);
  out.hasMore = int(out.rows.size()) > q.limit;
  if (out.hasMore) out.rows.resize(size_t(q.limit));

  for (const PlainExpense& row : out.rows) {
    const QDate day = QDateTime::fromSecsSinceEpoch(row.incurredAt).date();
    if (!out.dayTotals.empty() && out.dayTotals.back().first == day) continue;
    out.dayTotals.emplace_back(day, sumFrom(db, q, midnight(day), midnight(day.addDays(1)), true));
  }
  if (q.after) return out;

  const QDate today = QDateTime::fromSecsSinceEpoch(q.now).date();
  out.today = sumFrom(db, q, midnight(today), std::nullopt);
  out.week = sumFrom(db, q, midnight(today.addDays(1 - today.dayOfWeek())), std::nullopt);
  out.month = sumFrom(db, q, midnight(QDate(today.year(), today.month(), 1)), std::nullopt);
  // With a search, whether any expense of the filter exists is read whatever the page holds.
  out.any = !out.rows.empty() && !q.search;
  if (!out.any) {
    const std::string exists = "SELECT EXISTS (SELECT 1 FROM local_expenses WHERE 1" + conditions(q) + ")";
    sqlite3_prepare_v2(db, exists.c_str(), -1, &st, nullptr);
    bindConditions(st, q, 1);
    out.any = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
    sqlite3_finalize(st);
  }
  return out;
}

// Whether the floor read what the repository read: the same rows in the same order, the same day
// totals and (for a first page) the same today/week/month figures, each rounded to the cent.
inline bool sameExpenseWindow(const PlainExpenseWindow& plain, const AccountingRepository::ExpenseWindow& ours) {
  if (qsizetype(plain.rows.size()) != ours.expenses.size() || plain.hasMore != ours.hasMore ||
      qsizetype(plain.dayTotals.size()) != ours.dayTotals.size())
    return false;
  for (qsizetype i = 0; i < ours.expenses.size(); ++i)
    if (plain.rows[size_t(i)].id != ours.expenses[i].id.toStdString()) return false;
  for (const auto& [day, total] : plain.dayTotals)
    if (roundMoney(total) != ours.dayTotals.value(day, -1)) return false;
  return roundMoney(plain.today) == ours.today && roundMoney(plain.week) == ours.week &&
         roundMoney(plain.month) == ours.month;
}
