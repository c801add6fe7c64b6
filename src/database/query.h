#pragma once

// Statements of the typed layer, run inside a job on the database worker. Every value is bound
// as a parameter; table and column names come only from the table declarations.
//
//   auto job = [rec](DbJobContext& c) { query::insert(c, rec, query::Mode::Upsert); };
//   co_await db.run(std::move(job));
//   auto rows = query::select<LocalService>(c, "WHERE \"is_active\" = 1 ORDER BY \"name\"");

#include "database/tables/table_support.h"
#include "platform/database_worker.h"

#include <optional>
#include <string>
#include <vector>

namespace query {

enum class Mode { Insert, Upsert };

void bindValue(SQLite::Statement& st, int index, const SqlValue& value);
void bindAll(SQLite::Statement& st, const std::vector<SqlValue>& args, int first = 1);

// Inserts the given columns; an upsert sets only those columns on an existing row with the same key.
// Runs the integrity test of an insert first (in both modes) and throws before any statement.
void insertMap(DbJobContext& c, const TableInfo& table, const ColumnMap& map, Mode mode);
// Sets the given columns on the rows matching `where`; answers the number of rows changed.
int updateMap(DbJobContext& c, const TableInfo& table, const ColumnMap& map, const std::string& where,
              const std::vector<SqlValue>& args);
// Runs a statement that writes `table`; marks it changed when a row changed. Answers the changes.
int execute(DbJobContext& c, const char* table, const std::string& sql, const std::vector<SqlValue>& args = {});
// The first column of the first row, as an integer (0 when there is no row).
qint64 scalar(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args = {});
std::optional<QString> scalarText(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args = {});

// How many rows the statement answered the last time it ran on this thread (at least one), so a
// read reserves its vector once instead of growing it step by step.
std::size_t expectedRows(const SQLite::Statement& st);
void rememberRows(const SQLite::Statement& st, std::size_t rows);

template <class Companion>
void insert(DbJobContext& c, const Companion& record, Mode mode = Mode::Insert) {
  const TableInfo& table = Companion::Table::info();
  const ColumnMap map = record.columnMap();
  table.checkIntegrity(map, true, [&] { return record.toString(); });
  insertMap(c, table, map, mode);
}

template <class Companion>
int update(DbJobContext& c, const Companion& record, const std::string& where, const std::vector<SqlValue>& args) {
  const TableInfo& table = Companion::Table::info();
  const ColumnMap map = record.columnMap();
  table.checkIntegrity(map, false, [&] { return record.toString(); });
  if (map.empty()) return 0;
  return updateMap(c, table, map, where, args);
}

// Updates the row whose primary key is `key`.
template <class Companion>
int updateByKey(DbJobContext& c, const Companion& record, const SqlValue& key) {
  const TableInfo& table = Companion::Table::info();
  return update(c, record, "\"" + std::string(table.columns[table.keyColumn].columnName) + "\" = ?", {key});
}

// Rows of the row record's table; `tail` follows "SELECT <all columns> FROM <table>".
template <class Row>
std::vector<Row> select(DbJobContext& c, const std::string& tail = {}, const std::vector<SqlValue>& args = {}) {
  const TableInfo& table = Row::Table::info();
  auto& st = c.prepare("SELECT " + table.selectList() + " FROM \"" + table.name + "\" " + tail);
  bindAll(st, args);
  std::vector<Row> rows;
  try {
    if (!st.executeStep()) return rows;
    const RowCursor row(st);
    rows.reserve(expectedRows(st));
    do Row::Table::read(row, rows.emplace_back());
    while (st.executeStep());
    rememberRows(st, rows.size());
    if (rows.capacity() > 2 * rows.size() + 16) rows.shrink_to_fit();  // far fewer rows than last time
  } catch (...) {
    st.reset();  // a half-read statement would keep its read open
    throw;
  }
  return rows;
}

template <class Row>
std::optional<Row> selectOne(DbJobContext& c, const std::string& tail, const std::vector<SqlValue>& args) {
  auto rows = select<Row>(c, tail + " LIMIT 1", args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

template <class Row>
std::optional<Row> selectByKey(DbJobContext& c, const SqlValue& key) {
  const TableInfo& table = Row::Table::info();
  return selectOne<Row>(c, "WHERE \"" + std::string(table.columns[table.keyColumn].columnName) + "\" = ?", {key});
}

}  // namespace query
