#include "database/product_search_page.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QScopeGuard>

#include <algorithm>
#include <queue>
#include <string_view>
#include <unordered_set>

#include "database/product_search.h"
#include "database/query.h"
#include "utils/fold_case.h"

namespace product_search {

namespace {

// Rows each reader takes in a turn. A row of the list order costs less than a candidate (read
// from an index entry, against a lookup of the product by rowid), so it takes more.
constexpr int kListRowsPerTurn = 192;
constexpr int kCandidatesPerTurn = 64;

// The columns of a reader's statement ("rowid", "name", "id", "sku", and the candidates' band),
// made on its first row and following its steps, so a row read costs no column handle of its own.
class ProductColumns {
 public:
  // Steps the statement; answers whether it gave a row.
  bool step(SQLite::Statement& st) {
    if (!st.executeStep()) return false;
    if (columns_.empty())
      for (int i = 0; i < st.getColumnCount(); ++i) columns_.push_back(st.getColumn(i));
    return true;
  }
  qint64 rowid() const { return columns_[0].getInt64(); }
  qint64 band() const { return columns_[4].getInt64(); }
  std::string_view name() const { return text(1); }
  std::string_view id() const { return text(2); }
  std::string_view sku() const { return text(3); }

 private:
  std::string_view text(int index) const {
    const SQLite::Column& column = columns_[std::size_t(index)];
    // The pointer first, then its length, as SQLite asks.
    const char* text = column.getText();
    return std::string_view(text, std::size_t(column.getBytes()));
  }
  std::vector<SQLite::Column> columns_;
};

// Whether a product's name or SKU, folded as fold_case folds them, holds the needle: the rule of
// the search, in C++ (checking a row read costs less than SQL's folding it for every row).
class Holds {
 public:
  explicit Holds(const QString& folded) : needle_(folded.toStdString()) {}
  bool operator()(std::string_view name, std::string_view sku) {
    foldCaseUtf8(name, folded_);
    if (folded_.find(needle_) != std::string::npos) return true;
    foldCaseUtf8(sku, folded_);
    return folded_.find(needle_) != std::string::npos;
  }

 private:
  std::string needle_;
  std::string folded_;
};

// The list order's key of a product: name, then id, both in byte order (SQLite's BINARY).
struct Key {
  std::string name;
  std::string id;
  qint64 rowid = 0;
  qint64 band = 0;
};
bool before(std::string_view name, std::string_view id, const Key& key) {
  const int byName = name.compare(key.name);
  return byName < 0 || (byName == 0 && id.compare(key.id) < 0);
}
// The list order, for a heap whose top is the latest product.
struct ListOrder {
  bool operator()(const Key& a, const Key& b) const { return before(a.name, a.id, b); }
};

// The products of the request's filters in list order ("rowid", "name", "id", "sku"), each
// checked as it comes.
class ListOrderReader {
 public:
  ListOrderReader(SQLite::Statement& st, int limit) : st_(st), limit_(limit) {}
  // Reads up to `rows` more products; answers whether the page is known.
  bool read(int rows, Holds& holds) {
    for (int i = 0; i < rows && !done_; ++i) {
      if (!row_.step(st_)) {
        done_ = true;
        break;
      }
      if (!holds(row_.name(), row_.sku())) continue;
      page_.push_back(row_.rowid());
      done_ = int(page_.size()) >= limit_;
    }
    return done_;
  }
  std::vector<qint64> page() && { return std::move(page_); }

 private:
  SQLite::Statement& st_;
  ProductColumns row_;
  int limit_;
  std::vector<qint64> page_;
  bool done_ = false;
};

// The index's candidates, keeping the first `limit` in list order of those that hold the text:
// first the products written since the index last took them in (in no order), then the index's
// own band after band ("rowid", "name", "id", "sku", "band" each). It knows the page once it has
// read the written ones, holds `limit` products, and the bands of those are behind it (every
// product of a later band comes later in the list). A candidate that would not be kept is not
// checked at all.
class CandidateReader {
 public:
  CandidateReader(SQLite::Statement& written, SQLite::Statement& indexed, int limit)
      : writtenSt_(written), indexedSt_(indexed), limit_(std::size_t(limit)) {}
  // Reads up to `rows` more candidates; answers whether the page is known.
  bool read(int rows, Holds& holds) {
    for (int i = 0; i < rows && !done_; ++i) {
      if (!writtenRead_) {
        if (written_.step(writtenSt_))
          consider(written_, holds);
        else
          writtenRead_ = true;
        continue;
      }
      if (!indexed_.step(indexedSt_)) {
        done_ = true;
        break;
      }
      if (best_.size() == limit_ && indexed_.band() > best_.top().band) {
        done_ = true;
        break;
      }
      consider(indexed_, holds);
    }
    return done_;
  }
  std::vector<qint64> page() && {
    std::vector<qint64> page(best_.size());
    for (auto at = page.rbegin(); at != page.rend(); ++at) {
      *at = best_.top().rowid;
      best_.pop();
    }
    return page;
  }

 private:
  void consider(const ProductColumns& row, Holds& holds) {
    const std::string_view name = row.name(), id = row.id();
    if (best_.size() == limit_ && !before(name, id, best_.top())) return;
    const qint64 rowid = row.rowid();
    // A product may come again (through another of the text's trigrams).
    if (kept_.count(rowid) || !holds(name, row.sku())) return;
    best_.push(Key{std::string(name), std::string(id), rowid, row.band()});
    kept_.insert(rowid);
    if (best_.size() > limit_) {
      kept_.erase(best_.top().rowid);
      best_.pop();
    }
  }

  SQLite::Statement& writtenSt_;
  SQLite::Statement& indexedSt_;
  ProductColumns written_, indexed_;
  std::size_t limit_;
  std::priority_queue<Key, std::vector<Key>, ListOrder> best_;  // the latest kept on top
  std::unordered_set<qint64> kept_;
  bool writtenRead_ = false;
  bool done_ = false;
};

std::string keysetAfter(const PageRequest& request, std::vector<SqlValue>& args) {
  if (!request.after) return {};
  args.push_back(request.after->first);
  args.push_back(request.after->second);
  return " AND (\"name\", \"id\") > (?, ?)";
}

}  // namespace

std::vector<qint64> pageOfHolders(DbJobContext& c, const PageRequest& request) {
  if (request.limit <= 0) return {};
  Holds holds(request.folded);

  std::vector<SqlValue> listArgs = request.filterArgs;
  const std::string after = keysetAfter(request, listArgs);
  auto& list = c.prepare("SELECT rowid, \"name\", \"id\", \"sku\" FROM \"local_products\" WHERE \"is_active\" = 1" +
                         request.filters + after + " ORDER BY \"name\", \"id\"");
  const auto listDone = qScopeGuard([&list] { list.tryReset(); });
  query::bindAll(list, listArgs);
  ListOrderReader byList(list, request.limit);

  const std::optional<Candidates> source = isComplete(c.db) ? candidates(c.db, request.folded) : std::nullopt;
  if (!source) {
    // Only the list order can answer: every product it shows is checked.
    while (!byList.read(1 << 20, holds)) {
    }
    return std::move(byList).page();
  }
  const std::string written = std::string("\"") + kWritten + "\"";
  auto& writtenSince = c.prepare("SELECT \"local_products\".rowid, \"name\", \"id\", \"sku\", " + bandOfProduct() +
                                 " FROM " + written + " CROSS JOIN \"local_products\" ON \"local_products\".rowid = " +
                                 written + ".\"product\" WHERE \"is_active\" = 1" + request.filters + after);
  const auto writtenDone = qScopeGuard([&writtenSince] { writtenSince.tryReset(); });
  query::bindAll(writtenSince, listArgs);
  std::vector<SqlValue> candidateArgs = source->args;
  candidateArgs.insert(candidateArgs.end(), listArgs.begin(), listArgs.end());
  auto& index = c.prepare("SELECT \"local_products\".rowid, \"name\", \"id\", \"sku\", " + source->band + " FROM " +
                          source->table + " CROSS JOIN \"local_products\" ON \"local_products\".rowid = " +
                          source->rowid + " WHERE " + source->condition + " AND \"local_products\".rowid NOT IN " +
                          "(SELECT \"product\" FROM " + written + ") AND \"is_active\" = 1" + request.filters + after);
  const auto indexDone = qScopeGuard([&index] { index.tryReset(); });
  query::bindAll(index, candidateArgs);
  CandidateReader byIndex(writtenSince, index, request.limit);
  for (;;) {
    if (byList.read(kListRowsPerTurn, holds)) return std::move(byList).page();
    if (byIndex.read(kCandidatesPerTurn, holds)) return std::move(byIndex).page();
  }
}

int countHolders(DbJobContext& c, const PageRequest& request) {
  std::vector<SqlValue> args = request.filterArgs;
  args.push_back(request.folded);
  args.push_back(request.folded);
  std::string sql = "SELECT COUNT(*) FROM \"local_products\" WHERE \"is_active\" = 1" + request.filters +
                    " AND (instr(fold_case(\"name\"), ?) > 0 OR instr(fold_case(\"sku\"), ?) > 0)";
  // Through the index, the products checked are its candidates and the products written since.
  if (const std::optional<Candidates> source = isComplete(c.db) ? candidates(c.db, request.folded) : std::nullopt) {
    sql += " AND rowid IN (SELECT " + source->rowid + " FROM " + source->table + " WHERE " + source->condition +
           " UNION SELECT \"product\" FROM \"" + kWritten + "\")";
    args.insert(args.end(), source->args.begin(), source->args.end());
  }
  return int(query::scalar(c, sql, args));
}

}  // namespace product_search
