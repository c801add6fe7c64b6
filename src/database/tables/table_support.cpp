/*
 * Turns the column lists of TableInfo into CREATE TABLE text and quoted column lists, checks a
 * write record's ColumnMap against its columns before any write, and compares and hashes such
 * maps. It also converts between stored Unix seconds and Qt date-times through a per-thread
 * LocalTimes cache, formats values as text for toString, and reads result columns into record
 * fields. RowCursor reads every column of a statement's current row through one handle per column.
 * It shares the text of repeated values down a list, and it shares the thread's LocalTimes with
 * readPresent for date-times.
 */
#include "database/tables/table_support.h"

#include <QLocale>

#include <SQLiteCpp/Column.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/local_offsets.h"

namespace {

// Bool and DateTime have no SQLite type of their own and are stored as INTEGER (1/0, and whole
// Unix seconds). The final return only serves a value outside the enum.
const char* sqlType(ColumnType t) {
  switch (t) {
    case ColumnType::Text:
      return "TEXT";
    case ColumnType::Real:
      return "REAL";
    case ColumnType::Integer:
    case ColumnType::Bool:
    case ColumnType::DateTime:
      return "INTEGER";
  }
  return "TEXT";
}

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

}  // namespace

// Only columns with sinceVersion <= version are emitted, so the DDL matches that schema version.
// For example, local_products at version 5 leaves out expiry_date (since 6). A non-null tableName
// replaces the declared name.
std::string TableInfo::createSql(int version, const char* tableName) const {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(tableName ? tableName : name) + " (";
  bool first = true;
  for (const auto& c : columns) {
    if (c.sinceVersion > version) continue;
    if (!first) sql += ", ";
    first = false;
    sql += quoted(c.columnName);
    sql += ' ';
    sql += sqlType(c.type);
    switch (c.kind) {
      case ColumnKind::Required:
        sql += " NOT NULL";
        break;
      case ColumnKind::Default:
        sql += std::string(" NOT NULL DEFAULT ") + c.defaultSql;
        break;
      case ColumnKind::Optional:
        break;
      case ColumnKind::AutoIncrement:
        sql += " NOT NULL PRIMARY KEY AUTOINCREMENT";
        break;
    }
    // Bool columns are limited to 0 and 1, matching toSql(bool).
    if (c.type == ColumnType::Bool) sql += " CHECK (" + quoted(c.columnName) + " IN (0, 1))";
  }
  // An AutoIncrement key already carries PRIMARY KEY inline (AUTOINCREMENT is only allowed there),
  // so the table-level clause is added just for other keys.
  if (!autoIncrementKey()) sql += ", PRIMARY KEY (" + quoted(columns[keyColumn].columnName) + ")";
  return sql + ")";
}

// Applies the same version filter as createSql, so a column list fits the table built for that
// version.
std::string TableInfo::columnList(int version) const {
  std::string out;
  for (const auto& c : columns) {
    if (c.sinceVersion > version) continue;
    if (!out.empty()) out += ", ";
    out += quoted(c.columnName);
  }
  return out;
}

// Walks the columns and the map together, which relies on the map being in ascending column order,
// as columnMap builds it, with the rowid entry (-1) last. For each column, an entry that is given
// as NULL fails unless the column is Optional; this includes Default and AutoIncrement columns. An
// absent member fails only on insert and only for Required columns. Example: an insert of
// LocalServicesCompanion with id and tenantId but no name gives one failure, for "name"; an update
// that gives nothing gives none.
std::vector<std::pair<QString, QString>> TableInfo::integrityFailures(const ColumnMap& map, bool isInsert) const {
  std::vector<std::pair<QString, QString>> failures;
  size_t pos = 0;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const auto& c = columns[i];
    while (pos < map.size() && map[pos].column >= 0 && map[pos].column < i) ++pos;
    const bool given = pos < map.size() && map[pos].column == i;
    if (given) {
      if (std::holds_alternative<std::monostate>(map[pos].value) && !c.nullable())
        failures.emplace_back(QString::fromLatin1(c.fieldName),
                              QStringLiteral("This column is not nullable and doesn't have a default value. "
                                             "Null fields thus can't be inserted."));
    } else if (isInsert && c.requiredOnInsert()) {
      failures.emplace_back(QString::fromLatin1(c.fieldName),
                            QStringLiteral("This value was required, but isn't present"));
    }
  }
  return failures;
}

void TableInfo::throwIntegrityError(const QString& recordText,
                                    const std::vector<std::pair<QString, QString>>& failures) {
  // The message lists one "• field: reason" line per failure, in declared order.
  QString text = QStringLiteral("Sorry, ") + recordText + QStringLiteral(" cannot be used for that because: \n");
  for (const auto& [field, why] : failures)
    text += QStringLiteral("• ") + field + QStringLiteral(": ") + why + QLatin1Char('\n');
  throw InvalidDataException(text);
}

// Maps are equal only with the same columns in the same order and the same kinds of value. Doubles
// compare by ==, so a NaN makes two maps unequal, while 0.0 and -0.0 match.
bool columnMapsEqual(const ColumnMap& a, const ColumnMap& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].column != b[i].column || a[i].value.index() != b[i].value.index()) return false;
    if (std::holds_alternative<double>(a[i].value)) {
      if (!(std::get<double>(a[i].value) == std::get<double>(b[i].value))) return false;
    } else if (a[i].value != b[i].value) {
      return false;
    }
  }
  return true;
}

// Mixes each column index and its value in order, so equal maps as defined above give equal
// hashes.
size_t columnMapHash(const ColumnMap& m) {
  size_t h = 0;
  for (const auto& e : m)
    h = table_detail::combineHash(table_detail::combineHash(h, qHash(e.column)), table_detail::sqlHash(e.value));
  return h;
}

namespace table_detail {

// Stored times are read as the local clock's (LocalOffsets makes them with the zone's offset at
// their instant, without the C library where it can). Rows repeat their times (an order's three
// stamps, a batch written with one "now"), so each thread remembers its recent readings, which
// then share one value, and its recent conversions of Qt's local date-times back to seconds. A
// change of the TZ variable (tests switch zones) forgets them.
class LocalTimes {
 public:
  // There is one instance per thread. Each call first checks TZ, so a zone change clears both
  // caches before they are used again.
  static LocalTimes& here() {
    thread_local LocalTimes conversions;
    conversions.followZone();
    conversions.offsets_ = &LocalOffsets::here();  // follows the zone too
    return conversions;
  }

  // A direct-mapped cache: the slot is seconds modulo 256, and a colliding time overwrites it. For
  // example, 1000 and 1256 both land in slot 232. A time the offsets cannot express throws rather
  // than being cached.
  QDateTime local(qint64 seconds) {
    Local& slot = locals_[std::size_t(seconds) % kLocals];
    if (slot.filled && slot.seconds == seconds) return slot.time;
    QDateTime t = offsets_->localTime(seconds);
    if (!t.isValid()) throw std::runtime_error("Stored date-time is out of range: " + std::to_string(seconds));
    slot = {seconds, t, true};
    return t;
  }

  // Only Qt's local date-times are looked up: the others convert without the C library.
  qint64 seconds(const QDateTime& t) {
    const qint64 day = t.date().toJulianDay();
    const int msecs = t.time().msecsSinceStartOfDay();
    const bool daylight = t.isDaylightTime();  // tells apart the two readings of an hour set back
    for (const Seconds& e : seconds_)
      if (e.filled && e.day == day && e.msecs == msecs && e.daylight == daylight) return e.seconds;
    // Integer division drops the milliseconds toward zero; for a time before the epoch this rounds
    // up, so -1500 ms gives -1.
    const qint64 s = t.toMSecsSinceEpoch() / 1000;
    // The four entries are replaced round-robin, oldest first.
    seconds_[next_] = {day, msecs, daylight, s, true};
    next_ = (next_ + 1) % kSeconds;
    return s;
  }

 private:
  static constexpr std::size_t kLocals = 256;
  static constexpr std::size_t kSeconds = 4;
  struct Local {
    qint64 seconds = 0;
    QDateTime time;
    bool filled = false;
  };
  struct Seconds {
    qint64 day = 0;
    int msecs = 0;
    bool daylight = false;
    qint64 seconds = 0;
    bool filled = false;
  };

  // Unset and set TZ count as different zones even when the set value is empty; any change resets
  // every slot to unfilled.
  void followZone() {
    const char* tz = std::getenv("TZ");
    const bool set = tz != nullptr;
    if (set == zoneSet_ && (!set || zoneName_ == tz)) return;
    zoneSet_ = set;
    zoneName_ = set ? tz : "";
    for (Local& l : locals_) l = Local{};
    for (Seconds& e : seconds_) e = Seconds{};
  }

  bool zoneSet_ = false;
  std::string zoneName_;
  LocalOffsets* offsets_ = nullptr;
  std::array<Local, kLocals> locals_{};
  std::array<Seconds, kSeconds> seconds_{};
  std::size_t next_ = 0;
};

qint64 toUnixSeconds(const QDateTime& t) {
  // Times that are UTC, offset-based or invalid convert directly; only valid local times go
  // through the thread's cache.
  if (t.timeSpec() != Qt::LocalTime || !t.isValid()) return t.toMSecsSinceEpoch() / 1000;
  return LocalTimes::here().seconds(t);
}

QDateTime fromUnixSeconds(qint64 seconds) { return LocalTimes::here().local(seconds); }

QString formatValue(const QString& v) { return v; }
QString formatValue(qint64 v) { return QString::number(v); }
QString formatValue(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Whole numbers keep a ".0"; everything else is the shortest text that reads back the same.
  if (v == std::floor(v) && std::fabs(v) < 1e21) return QString::number(v, 'f', 0) + QStringLiteral(".0");
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
QString formatValue(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString formatValue(const QDateTime& v) {
  QString s = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // Only UTC is marked, with "Z"; local and other time specs print bare.
  if (v.timeSpec() == Qt::UTC) s += QLatin1Char('Z');
  return s;
}
QString formatSql(const SqlValue& v) {
  if (auto* i = std::get_if<qint64>(&v)) return formatValue(*i);
  if (auto* d = std::get_if<double>(&v)) return formatValue(*d);
  // TEXT is returned without quotes, and NULL prints as "null".
  if (auto* s = std::get_if<QString>(&v)) return *s;
  return QStringLiteral("null");
}

size_t sqlHash(const SqlValue& v) {
  if (auto* i = std::get_if<qint64>(&v)) return qHash(*i);
  if (auto* d = std::get_if<double>(&v)) return qHash(*d);
  if (auto* s = std::get_if<QString>(&v)) return qHash(*s);
  // NULL hashes to a fixed constant, so all NULL entries hash alike.
  return 0x51;
}

namespace {
[[noreturn]] void nullInRequired(const char* column) {
  throw std::runtime_error(std::string("Unexpected NULL in non-nullable column \"") + column + "\"");
}
}  // namespace

void readPresent(const RowCursor& row, int index, QString& out) { out = row.text(index); }
void readPresent(const RowCursor& row, int index, qint64& out) { out = row.column(index).getInt64(); }
void readPresent(const RowCursor& row, int index, double& out) { out = row.column(index).getDouble(); }
// Any nonzero integer reads as true.
void readPresent(const RowCursor& row, int index, bool& out) { out = row.column(index).getInt64() != 0; }
void readPresent(const RowCursor& row, int index, QDateTime& out) {
  // Uses the cursor's LocalTimes, fetched once per cursor rather than once per value.
  out = row.localTimes().local(row.column(index).getInt64());
}

template <class T>
void readRequired(const RowCursor& row, int index, const char* column, T& out) {
  // A NULL in a non-nullable column throws and leaves out unchanged.
  if (row.isNull(index)) nullInRequired(column);
  readPresent(row, index, out);
}
void readField(const RowCursor& row, int index, const char* column, QString& out) {
  readRequired(row, index, column, out);
}
void readField(const RowCursor& row, int index, const char* column, qint64& out) {
  readRequired(row, index, column, out);
}
void readField(const RowCursor& row, int index, const char* column, double& out) {
  readRequired(row, index, column, out);
}
void readField(const RowCursor& row, int index, const char* column, bool& out) {
  readRequired(row, index, column, out);
}
void readField(const RowCursor& row, int index, const char* column, QDateTime& out) {
  readRequired(row, index, column, out);
}

void readField(const SQLite::Statement& st, int index, const char* column, QString& out) {
  if (st.isColumnNull(index)) nullInRequired(column);
  const auto col = st.getColumn(index);
  // Decodes the UTF-8 bytes directly; this path has no text sharing.
  out = QString::fromUtf8(static_cast<const char*>(col.getBlob()), col.getBytes());
}
void readField(const SQLite::Statement& st, int index, const char* column, qint64& out) {
  if (st.isColumnNull(index)) nullInRequired(column);
  out = st.getColumn(index).getInt64();
}
void readField(const SQLite::Statement& st, int index, const char* column, double& out) {
  if (st.isColumnNull(index)) nullInRequired(column);
  out = st.getColumn(index).getDouble();
}
void readField(const SQLite::Statement& st, int index, const char* column, bool& out) {
  if (st.isColumnNull(index)) nullInRequired(column);
  out = st.getColumn(index).getInt64() != 0;
}
void readField(const SQLite::Statement& st, int index, const char* column, QDateTime& out) {
  if (st.isColumnNull(index)) nullInRequired(column);
  // Looks up the thread's LocalTimes on each call, unlike the cursor path.
  out = fromUnixSeconds(st.getColumn(index).getInt64());
}

}  // namespace table_detail

// The texts each column gave so far, by their bytes. Columns repeat texts down a list (the tenant
// on every row, a category, a status, a customer's name): a repeat is handed out as the string
// made the first time, which costs neither an allocation nor decoding and lets the rows share the
// memory. A column that rarely repeats (ids, descriptions) is not looked up after its first rows.
struct RowCursor::Texts {
  // is_transparent lets find take a string_view of the column's bytes, without building a
  // std::string for each lookup.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  struct Column {
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> seen;
    // A node pointer into seen; unordered_map nodes keep their address across rehashing, so it
    // stays valid as texts are added.
    const std::pair<const std::string, QString>* last = nullptr;  // the text looked up last
    int looked = 0;
    int found = 0;
    bool lookingUp = true;
  };
  // The share test runs only after this many lookups in a column.
  static constexpr int kTrialRows = 64;
  // The cap on distinct texts a column may keep.
  static constexpr std::size_t kMostTexts = 256;
  std::vector<Column> columns;
};

RowCursor::RowCursor(const SQLite::Statement& st)
    : times_(&table_detail::LocalTimes::here()), texts_(std::make_unique<Texts>()) {
  const int count = st.getColumnCount();
  columns_.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) columns_.push_back(st.getColumn(i));
  texts_->columns.resize(std::size_t(count));
}

RowCursor::~RowCursor() = default;

QString RowCursor::text(int index) const {
  const SQLite::Column& col = columns_[std::size_t(index)];
  // The pointer first, then its length, as SQLite asks.
  const auto* bytes = static_cast<const char*>(col.getBlob());
  const int size = col.getBytes();
  Texts::Column& memo = texts_->columns[std::size_t(index)];
  // Empty texts and columns that stopped sharing are decoded each time.
  if (!memo.lookingUp || size == 0) return QString::fromUtf8(bytes, size);
  const std::string_view key(bytes, std::size_t(size));
  ++memo.looked;
  // The fast path for a run of the same text, such as the tenant on every row.
  if (memo.last && key == memo.last->first) {
    ++memo.found;
    return memo.last->second;
  }
  if (const auto it = memo.seen.find(key); it != memo.seen.end()) {
    ++memo.found;
    memo.last = &*it;
    return it->second;
  }
  QString made = QString::fromUtf8(bytes, size);
  // Sharing stops when, after at least 64 lookups, fewer than a quarter found a match, or when 256
  // texts are stored. Example: at 64 lookups, 15 matches stops it (60 < 64), while 16 keeps it.
  // This is tested only on a miss, and clearing seen frees the stored texts.
  if ((memo.looked >= Texts::kTrialRows && memo.found * 4 < memo.looked) || memo.seen.size() >= Texts::kMostTexts) {
    memo.lookingUp = false;
    memo.last = nullptr;
    memo.seen.clear();
    return made;
  }
  // The new text becomes both a stored entry and the last one looked up.
  memo.last = &*memo.seen.emplace(std::string(key), made).first;
  return made;
}

bool RowCursor::isNull(int index) const { return columns_[std::size_t(index)].isNull(); }
