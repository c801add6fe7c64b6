/*
 * Binds typed values and runs the statements of the typed layer inside a worker job. It covers
 * inserts and updates built from a column map, plain writes that mark their table changed only
 * when a row changed, and single-value reads that reset their statement after one step. An
 * insert's statement is fetched by a key made of table, columns and mode, while the others are
 * prepared from their SQL text. A per-thread map records how many rows each statement last
 * answered, so a later read can reserve its vector once.
 */
#include "database/query.h"

#include <algorithm>
#include <unordered_map>

namespace query {

// Integers, reals and UTF-8 text bind as such; any other alternative binds NULL.
void bindValue(SQLite::Statement& st, int index, const SqlValue& value) {
  if (auto* i = std::get_if<qint64>(&value)) {
    st.bind(index, static_cast<int64_t>(*i));
  } else if (auto* d = std::get_if<double>(&value)) {
    st.bind(index, *d);
  } else if (auto* s = std::get_if<QString>(&value)) {
    st.bind(index, s->toStdString());
  } else {
    st.bind(index);
  }
}

// `first` lets a caller bind after parameters it has already bound, as updateMap does after its
// SET values.
void bindAll(SQLite::Statement& st, const std::vector<SqlValue>& args, int first) {
  for (size_t i = 0; i < args.size(); ++i) bindValue(st, first + int(i), args[i]);
}

namespace {

// Rows answered by each statement the last time it ran, on this thread (the database worker's).
// A statement is cached for the connection's life, so its address names it.
thread_local std::unordered_map<const SQLite::Statement*, std::size_t> lastRows;

}  // namespace

std::size_t expectedRows(const SQLite::Statement& st) {
  const auto it = lastRows.find(&st);
  // A statement not yet seen, or one that last answered no rows, reserves a single row.
  return it == lastRows.end() ? 1 : std::max<std::size_t>(it->second, 1);
}

void rememberRows(const SQLite::Statement& st, std::size_t rows) { lastRows[&st] = rows; }

namespace {

const char* columnName(const TableInfo& table, int column) {
  // A negative column index stands for the implicit rowid.
  return column < 0 ? "rowid" : table.columns[column].columnName;
}

std::string insertSql(const TableInfo& table, const ColumnMap& map, Mode mode) {
  std::string sql = "INSERT INTO \"" + std::string(table.name) + "\"";
  if (map.empty()) return sql + " DEFAULT VALUES";
  std::string cols, params, sets;
  for (const auto& e : map) {
    if (!cols.empty()) {
      cols += ", ";
      params += ", ";
      sets += ", ";
    }
    const std::string name = std::string("\"") + columnName(table, e.column) + "\"";
    cols += name;
    params += '?';
    sets.append(name).append(" = excluded.").append(name);
  }
  sql += " (" + cols + ") VALUES (" + params + ")";
  if (mode == Mode::Upsert)
    sql += std::string(" ON CONFLICT(\"") + table.columns[table.keyColumn].columnName + "\") DO UPDATE SET " + sets;
  return sql;
}

}  // namespace

void insertMap(DbJobContext& c, const TableInfo& table, const ColumnMap& map, Mode mode) {
  // The statement depends only on the table, the given columns and the mode: key it by those.
  std::string key;
  key.reserve(map.size() + 24);
  key += '\x01';
  key += table.name;
  key += mode == Mode::Upsert ? '!' : '?';
  // Each column becomes one byte offset by 2, so the rowid's -1 becomes 1 and column 3 becomes 5;
  // no byte is ever zero.
  for (const auto& e : map) key += char(e.column + 2);
  auto& st = c.prepareKeyed(key, [&] { return insertSql(table, map, mode); });
  // Texts are bound without a second copy; they live until the statement has run.
  std::vector<std::string> texts;
  // Reserving keeps push_back from reallocating, which would move strings the statement already
  // points to.
  texts.reserve(map.size());
  int index = 1;
  for (const auto& e : map) {
    if (auto* s = std::get_if<QString>(&e.value)) {
      texts.push_back(s->toStdString());
      st.bindNoCopy(index++, texts.back());
    } else {
      bindValue(st, index++, e.value);
    }
  }
  st.exec();
  c.markChanged(table.name);
}

int updateMap(DbJobContext& c, const TableInfo& table, const ColumnMap& map, const std::string& where,
              const std::vector<SqlValue>& args) {
  std::string sql = "UPDATE \"" + std::string(table.name) + "\" SET ";
  bool first = true;
  for (const auto& e : map) {
    if (!first) sql += ", ";
    first = false;
    sql += std::string("\"") + columnName(table, e.column) + "\" = ?";
  }
  if (!where.empty()) sql += " WHERE " + where;
  auto& st = c.prepare(sql);
  int index = 1;
  for (const auto& e : map) bindValue(st, index++, e.value);
  bindAll(st, args, index);
  const int changed = st.exec();
  // An update that matched no row leaves the table unmarked, so nothing reads it again for it.
  if (changed > 0) c.markChanged(table.name);
  return changed;
}

int execute(DbJobContext& c, const char* table, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  const int changed = st.exec();
  if (changed > 0 && table) c.markChanged(table);
  return changed;
}

qint64 scalar(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  qint64 value = 0;
  if (st.executeStep()) value = st.getColumn(0).getInt64();
  // The reset frees the statement for its next use; with no row the answer stays 0.
  st.reset();
  return value;
}

std::optional<QString> scalarText(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  std::optional<QString> value;
  // Both a missing row and a NULL value answer nullopt.
  if (st.executeStep() && !st.isColumnNull(0)) value = QString::fromStdString(st.getColumn(0).getString());
  st.reset();
  return value;
}

}  // namespace query
