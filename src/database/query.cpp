#include "database/query.h"

#include <unordered_map>

namespace query {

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

void bindAll(SQLite::Statement& st, const std::vector<SqlValue>& args, int first) {
  for (size_t i = 0; i < args.size(); ++i) bindValue(st, first + int(i), args[i]);
}

namespace {

const char* columnName(const TableInfo& table, int column) {
  return column < 0 ? "rowid" : table.columns[column].columnName;
}

// The text of an insert depends only on the table, the given columns and the mode: build it once.
const std::string& insertSql(const TableInfo& table, const ColumnMap& map, Mode mode) {
  thread_local std::unordered_map<std::string, std::string> cache;
  std::string key;
  key.reserve(map.size() + 8);
  key += table.name;
  key += mode == Mode::Upsert ? '!' : '?';
  for (const auto& e : map) key += char(e.column + 2);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  std::string sql = "INSERT INTO \"" + std::string(table.name) + "\"";
  if (map.empty()) {
    sql += " DEFAULT VALUES";
  } else {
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
      sets += name + " = excluded." + name;
    }
    sql += " (" + cols + ") VALUES (" + params + ")";
    if (mode == Mode::Upsert)
      sql += std::string(" ON CONFLICT(\"") + table.columns[table.keyColumn].columnName + "\") DO UPDATE SET " + sets;
  }
  return cache.emplace(std::move(key), std::move(sql)).first->second;
}

}  // namespace

void insertMap(DbJobContext& c, const TableInfo& table, const ColumnMap& map, Mode mode) {
  auto& st = c.prepare(insertSql(table, map, mode));
  int index = 1;
  for (const auto& e : map) bindValue(st, index++, e.value);
  st.exec();
  c.markChanged(QString::fromLatin1(table.name));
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
  if (changed > 0) c.markChanged(QString::fromLatin1(table.name));
  return changed;
}

int execute(DbJobContext& c, const char* table, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  const int changed = st.exec();
  if (changed > 0 && table) c.markChanged(QString::fromLatin1(table));
  return changed;
}

qint64 scalar(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  qint64 value = 0;
  if (st.executeStep()) value = st.getColumn(0).getInt64();
  st.reset();
  return value;
}

std::optional<QString> scalarText(DbJobContext& c, const std::string& sql, const std::vector<SqlValue>& args) {
  auto& st = c.prepare(sql);
  bindAll(st, args);
  std::optional<QString> value;
  if (st.executeStep() && !st.isColumnNull(0)) value = QString::fromStdString(st.getColumn(0).getString());
  st.reset();
  return value;
}

}  // namespace query
