#pragma once

// The typed layer under every local table. A table is declared once, as an X-macro list of its
// columns (see local_services.h for the shape), and ZORVEK_DECLARE_TABLE derives from that one
// list the row record (immutable copy of a stored row), the write record ("Companion": every
// member absent, given, or given as NULL), the table class with its DDL, the integrity test and
// the row mapping. Nothing per table is written by hand, so the fourteen cannot drift apart.
//
//   LocalServicesCompanion c{.id = QString("s1"), .tenantId = QString("t1"), .name = QString("Cut")};
//   c.createdAt = std::nullopt;           // given as NULL
//   c.columnMap();                        // given members only, in declared order
//
// Date-times are stored as whole Unix seconds and read back as local time; booleans as 1/0.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

enum class ColumnType { Text, Integer, Real, Bool, DateTime };
enum class ColumnKind { Required, Default, Optional, AutoIncrement };

// A value as SQLite stores it: NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

struct ColumnInfo {
  const char* fieldName;   // camelCase name of the record member
  const char* columnName;  // snake_case name in SQLite
  ColumnType type;
  ColumnKind kind;
  const char* defaultSql;  // literal for ColumnKind::Default, else ""
  int sinceVersion;        // schema version that introduced the column

  bool nullable() const { return kind == ColumnKind::Optional; }
  bool requiredOnInsert() const { return kind == ColumnKind::Required; }
};

// Given members of a write record: column index (or -1 for rowid) and stored value.
struct ColumnEntry {
  int column;
  SqlValue value;
};
using ColumnMap = std::vector<ColumnEntry>;

struct TableInfo {
  TableInfo(const char* name_, std::vector<ColumnInfo> columns_, int keyColumn_, int sinceVersion_, int index_)
      : name(name_),
        columns(std::move(columns_)),
        keyColumn(keyColumn_),
        sinceVersion(sinceVersion_),
        index(index_),
        select_(columnList(1 << 30)) {}

  const char* name;
  std::vector<ColumnInfo> columns;
  int keyColumn;     // index of the one primary-key column
  int sinceVersion;  // schema version that introduced the table
  int index;         // position in the schema order (0-based)

  bool autoIncrementKey() const { return columns[keyColumn].kind == ColumnKind::AutoIncrement; }
  // CREATE TABLE statement with the columns that existed at `version`, in declared order.
  std::string createSql(int version, const char* tableName = nullptr) const;
  // "col1", "col2", ... of every declared column, for SELECT lists.
  const std::string& selectList() const { return select_; }
  // Quoted column names that exist at `version`, comma separated.
  std::string columnList(int version) const;
  // Failures of the integrity test, each as "field: text", in declared order.
  std::vector<std::pair<QString, QString>> integrityFailures(const ColumnMap& map, bool isInsert) const;
  // Throws InvalidDataException when the write may not go ahead; `recordText` is called only then.
  template <class TextFn>
  void checkIntegrity(const ColumnMap& map, bool isInsert, TextFn recordText) const {
    auto failures = integrityFailures(map, isInsert);
    if (!failures.empty()) throwIntegrityError(recordText(), failures);
  }
  [[noreturn]] static void throwIntegrityError(const QString& recordText,
                                               const std::vector<std::pair<QString, QString>>& failures);

 private:
  std::string select_;
};

// A write refused before any statement reached SQLite. what() is the text beginning "Sorry, ".
class InvalidDataException : public std::runtime_error {
 public:
  explicit InvalidDataException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }
  QString toString() const { return QStringLiteral("InvalidDataException: ") + message_; }

 private:
  QString message_;
};

// One member of a write record: absent, or given (for an optional column possibly as NULL).
template <class T>
class Value {
 public:
  Value() = default;
  static Value absent() { return Value(); }
  // Implicit on purpose (a record reads as its values); the constraint leaves copies and moves
  // of a Value to the implicit constructors.
  template <class U>
  // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
  requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U&&>) Value(U&& v)
      : v_(std::in_place, std::forward<U>(v)) {}

  bool present() const { return v_.has_value(); }
  const T& value() const { return *v_; }
  const T& operator*() const { return *v_; }

  bool operator==(const Value&) const = default;

 private:
  std::optional<T> v_;
};

namespace table_detail {

template <ColumnType T>
struct BaseType;
template <>
struct BaseType<ColumnType::Text> {
  using type = QString;
};
template <>
struct BaseType<ColumnType::Integer> {
  using type = qint64;
};
template <>
struct BaseType<ColumnType::Real> {
  using type = double;
};
template <>
struct BaseType<ColumnType::Bool> {
  using type = bool;
};
template <>
struct BaseType<ColumnType::DateTime> {
  using type = QDateTime;
};

template <ColumnType T, ColumnKind K>
using FieldType = std::conditional_t<K == ColumnKind::Optional, std::optional<typename BaseType<T>::type>,
                                     typename BaseType<T>::type>;

// Whole seconds since the epoch; the fraction of a second is dropped.
qint64 toUnixSeconds(const QDateTime& t);
QDateTime fromUnixSeconds(qint64 seconds);  // local time; throws when out of range

inline SqlValue toSql(const QString& v) { return v; }
inline SqlValue toSql(qint64 v) { return v; }
inline SqlValue toSql(double v) { return v; }
inline SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
inline SqlValue toSql(const QDateTime& v) { return toUnixSeconds(v); }
template <class T>
SqlValue toSql(const std::optional<T>& v) {
  return v ? toSql(*v) : SqlValue{};
}

QString formatValue(const QString& v);
QString formatValue(qint64 v);
QString formatValue(double v);
QString formatValue(bool v);
QString formatValue(const QDateTime& v);
template <class T>
QString formatValue(const std::optional<T>& v) {
  return v ? formatValue(*v) : QStringLiteral("null");
}
QString formatSql(const SqlValue& v);

inline QJsonValue jsonValue(const QString& v) { return v; }
inline QJsonValue jsonValue(qint64 v) { return v; }
inline QJsonValue jsonValue(double v) { return v; }
inline QJsonValue jsonValue(bool v) { return v; }
inline QJsonValue jsonValue(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
template <class T>
QJsonValue jsonValue(const std::optional<T>& v) {
  return v ? jsonValue(*v) : QJsonValue(QJsonValue::Null);
}

inline bool fieldEquals(const QString& a, const QString& b) { return a == b; }
inline bool fieldEquals(qint64 a, qint64 b) { return a == b; }
inline bool fieldEquals(double a, double b) { return a == b; }  // NaN equals nothing
inline bool fieldEquals(bool a, bool b) { return a == b; }
inline bool fieldEquals(const QDateTime& a, const QDateTime& b) {
  return (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC) && a == b;
}
template <class T>
bool fieldEquals(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || fieldEquals(*a, *b);
}

inline size_t fieldHash(const QString& v) { return qHash(v); }
inline size_t fieldHash(qint64 v) { return qHash(v); }
inline size_t fieldHash(double v) { return qHash(v); }
inline size_t fieldHash(bool v) { return qHash(v); }
inline size_t fieldHash(const QDateTime& v) { return qHash(v.toMSecsSinceEpoch()); }
template <class T>
size_t fieldHash(const std::optional<T>& v) {
  return v ? fieldHash(*v) : size_t(0x9e3779b9);
}
inline size_t combineHash(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b9 + (seed << 6) + (seed >> 2)); }
size_t sqlHash(const SqlValue& v);

class LocalTimes;

}  // namespace table_detail

// The current row of a running statement, read column by column. The column handles are made
// once per statement and follow its steps, so reading a value costs no handle of its own; the
// thread's local-time conversions are looked up once too. Made on a row (after a step that
// answered one); valid while the statement lives.
class RowCursor {
 public:
  explicit RowCursor(const SQLite::Statement& st);
  ~RowCursor();
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;

  bool isNull(int index) const;
  const SQLite::Column& column(int index) const { return columns_[std::size_t(index)]; }
  table_detail::LocalTimes& localTimes() const { return *times_; }
  // The column's text; a text equal to one the column gave lately is that same (shared) string.
  QString text(int index) const;

 private:
  struct Texts;
  std::vector<SQLite::Column> columns_;
  table_detail::LocalTimes* times_;
  std::unique_ptr<Texts> texts_;
};

namespace table_detail {

// Reads one result column into a record field; a NULL in a non-nullable column fails the read.
void readField(const RowCursor& row, int index, const char* column, QString& out);
void readField(const RowCursor& row, int index, const char* column, qint64& out);
void readField(const RowCursor& row, int index, const char* column, double& out);
void readField(const RowCursor& row, int index, const char* column, bool& out);
void readField(const RowCursor& row, int index, const char* column, QDateTime& out);
// The value of a column known not to be NULL.
void readPresent(const RowCursor& row, int index, QString& out);
void readPresent(const RowCursor& row, int index, qint64& out);
void readPresent(const RowCursor& row, int index, double& out);
void readPresent(const RowCursor& row, int index, bool& out);
void readPresent(const RowCursor& row, int index, QDateTime& out);
template <class T>
void readField(const RowCursor& row, int index, const char*, std::optional<T>& out) {
  if (row.isNull(index)) {
    out.reset();
    return;
  }
  readPresent(row, index, out.emplace());
}

// The same for a statement read without a cursor (a single value or row).
void readField(const SQLite::Statement& st, int index, const char* column, QString& out);
void readField(const SQLite::Statement& st, int index, const char* column, qint64& out);
void readField(const SQLite::Statement& st, int index, const char* column, double& out);
void readField(const SQLite::Statement& st, int index, const char* column, bool& out);
void readField(const SQLite::Statement& st, int index, const char* column, QDateTime& out);
template <class T>
void readField(const SQLite::Statement& st, int index, const char* column, std::optional<T>& out) {
  if (st.isColumnNull(index)) {
    out.reset();
    return;
  }
  T v{};
  readField(st, index, column, v);
  out = std::move(v);
}

inline void appendPart(QString& s, bool& first, const char* name, const QString& text) {
  if (!first) s += QStringLiteral(", ");
  first = false;
  s += QLatin1String(name);
  s += QStringLiteral(": ");
  s += text;
}

// A row used as a write gives every present value and leaves missing optional values out.
template <class T>
void giveIfPresent(Value<T>& member, const T& value) {
  member = value;
}
template <class T>
void giveIfPresent(Value<std::optional<T>>& member, const std::optional<T>& value) {
  if (value) member = value;
}

template <class T>
QString formatMember(const Value<T>& v) {
  return v.present() ? QStringLiteral("Value(") + formatValue(v.value()) + QLatin1Char(')')
                     : QStringLiteral("Value.absent()");
}

}  // namespace table_detail

// Equality over the column maps: the same columns given, with equal values.
bool columnMapsEqual(const ColumnMap& a, const ColumnMap& b);
size_t columnMapHash(const ColumnMap& m);

// ---- generator macros -------------------------------------------------------------------
// A column list is `#define X_COLUMNS(COL) COL(field, "column", Type, Kind, "default", since) ...`

#define ZV_INFO(f, col, type, kind, dflt, since) ColumnInfo{#f, col, ColumnType::type, ColumnKind::kind, dflt, since},
#define ZV_ROW_FIELD(f, col, type, kind, dflt, since) table_detail::FieldType<ColumnType::type, ColumnKind::kind> f{};
#define ZV_COMPANION_FIELD(f, col, type, kind, dflt, since) \
  Value<table_detail::FieldType<ColumnType::type, ColumnKind::kind>> f{};
#define ZV_ROW_EQ(f, col, type, kind, dflt, since) &&table_detail::fieldEquals(f, o.f)
#define ZV_ROW_HASH(f, col, type, kind, dflt, since) h = table_detail::combineHash(h, table_detail::fieldHash(f));
#define ZV_ROW_TEXT(f, col, type, kind, dflt, since) \
  table_detail::appendPart(s, first, #f, table_detail::formatValue(f));
#define ZV_ROW_JSON(f, col, type, kind, dflt, since) o.insert(QStringLiteral(#f), table_detail::jsonValue(f));
#define ZV_ROW_READ(f, col, type, kind, dflt, since) table_detail::readField(row, i++, col, r.f);
#define ZV_ROW_TO_COMPANION(f, col, type, kind, dflt, since) table_detail::giveIfPresent(c.f, f);
#define ZV_COMPANION_MAP(f, col, type, kind, dflt, since)            \
  if (f.present()) m.push_back({i, table_detail::toSql(f.value())}); \
  ++i;
#define ZV_COMPANION_TEXT(f, col, type, kind, dflt, since) \
  table_detail::appendPart(s, first, #f, table_detail::formatMember(f));

// Tables with a text key keep SQLite's hidden row number: their write record ends in `rowid`.
#define ZV_WITH_ROWID(part) ZV_ROWID_##part
#define ZV_WITHOUT_ROWID(part)
#define ZV_ROWID_MEMBER Value<qint64> rowid{};
#define ZV_ROWID_MAP \
  if (rowid.present()) m.push_back({-1, table_detail::toSql(rowid.value())});
#define ZV_ROWID_TEXT table_detail::appendPart(s, first, "rowid", table_detail::formatMember(rowid));

#define ZORVEK_DECLARE_TABLE(Decl, Row, Companion, sqlName, keyIndex, since, schemaIndex, COLUMNS, ROWID) \
  struct Row;                                                                                             \
  struct Companion;                                                                                       \
  class Decl##Table {                                                                                     \
   public:                                                                                                \
    using RowType = Row;                                                                                  \
    using CompanionType = Companion;                                                                      \
    static const TableInfo& info() {                                                                      \
      static const TableInfo t{sqlName, {COLUMNS(ZV_INFO)}, keyIndex, since, schemaIndex};                \
      return t;                                                                                           \
    }                                                                                                     \
    const char* actualTableName() const { return info().name; }                                           \
    const std::vector<ColumnInfo>& columns() const { return info().columns; }                             \
    const ColumnInfo& primaryKey() const { return info().columns[info().keyColumn]; }                     \
    inline void validateIntegrity(const Companion& c, bool isInsert) const;                               \
    static Row map(const SQLite::Statement& st, int first = 0);                                           \
    /* Fills `r` from the cursor's row, its columns from `first` on, in declared order. */                \
    static void read(const RowCursor& row, Row& r, int first = 0);                                        \
  };                                                                                                      \
  struct Companion {                                                                                      \
    COLUMNS(ZV_COMPANION_FIELD)                                                                           \
    ROWID(MEMBER)                                                                                         \
    using Table = Decl##Table;                                                                            \
    ColumnMap columnMap() const {                                                                         \
      ColumnMap m;                                                                                        \
      int i = 0;                                                                                          \
      COLUMNS(ZV_COMPANION_MAP)                                                                           \
      ROWID(MAP)                                                                                          \
      (void)i;                                                                                            \
      return m;                                                                                           \
    }                                                                                                     \
    QString toString() const {                                                                            \
      QString s = QStringLiteral(#Companion "(");                                                         \
      bool first = true;                                                                                  \
      COLUMNS(ZV_COMPANION_TEXT)                                                                          \
      ROWID(TEXT)                                                                                         \
      return s + QLatin1Char(')');                                                                        \
    }                                                                                                     \
    bool operator==(const Companion& o) const { return columnMapsEqual(columnMap(), o.columnMap()); }     \
    size_t hash() const { return columnMapHash(columnMap()); }                                            \
  };                                                                                                      \
  struct Row {                                                                                            \
    COLUMNS(ZV_ROW_FIELD)                                                                                 \
    using Table = Decl##Table;                                                                            \
    bool operator==(const Row& o) const { return true COLUMNS(ZV_ROW_EQ); }                               \
    size_t hash() const {                                                                                 \
      size_t h = qHash(QLatin1String(#Row));                                                              \
      COLUMNS(ZV_ROW_HASH)                                                                                \
      return h;                                                                                           \
    }                                                                                                     \
    QString toString() const {                                                                            \
      QString s = QStringLiteral(#Row "(");                                                               \
      bool first = true;                                                                                  \
      COLUMNS(ZV_ROW_TEXT)                                                                                \
      return s + QLatin1Char(')');                                                                        \
    }                                                                                                     \
    QJsonObject toJson() const {                                                                          \
      QJsonObject o;                                                                                      \
      COLUMNS(ZV_ROW_JSON)                                                                                \
      return o;                                                                                           \
    }                                                                                                     \
    /* A row used as a write: every present value; missing optional values left out. */                   \
    Companion toCompanion() const {                                                                       \
      Companion c;                                                                                        \
      COLUMNS(ZV_ROW_TO_COMPANION)                                                                        \
      return c;                                                                                           \
    }                                                                                                     \
  };                                                                                                      \
  inline void Decl##Table::validateIntegrity(const Companion& c, bool isInsert) const {                   \
    info().checkIntegrity(c.columnMap(), isInsert, [&] { return c.toString(); });                         \
  }                                                                                                       \
  inline void Decl##Table::read(const RowCursor& row, Row& r, int first) {                                \
    int i = first;                                                                                        \
    COLUMNS(ZV_ROW_READ)                                                                                  \
  }                                                                                                       \
  inline Row Decl##Table::map(const SQLite::Statement& st, int first) {                                   \
    Row r;                                                                                                \
    read(RowCursor(st), r, first);                                                                        \
    return r;                                                                                             \
  }
