#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The view rows of a paged list and how a new list moves them; PagedListModel<Row> below holds
// the rows. A view row is a section header, one to `columns` items side by side, or (while a
// further page loads) a last progress row. Two layouts are compared row by row from both ends:
// rows put in or taken out in between are told as such, rows kept that show something else now
// are repainted, and nothing else. So the current row and the scroll position stay, and a list
// read again unchanged moves and repaints nothing.
class PagedLayoutModel : public QAbstractListModel {
 public:
  explicit PagedLayoutModel(QObject* parent = nullptr);

  // `hasMore` tells whether a further page can be read; `more` starts reading it.
  void setSource(std::function<bool()> hasMore, std::function<void()> more);
  // Items side by side in one view row; a change starts the view over.
  void setColumns(int columns);
  int columns() const { return columns_; }
  // A last row for a progress ring while a page loads.
  void setProgressRow(bool shown);

  bool isHeader(int row) const;
  bool isProgressRow(int row) const { return row >= lineCount(shown_) && row < rowCount(); }
  // A header row's label.
  const QString& headerLabel(int row) const;
  // The item (its place in the list) at `column` of view row `row`, or -1 where there is none.
  int itemAt(int row, int column = 0) const;
  // The view row showing the item at `item` of the list, or -1.
  int rowOfItem(int item) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  // Views ask for the index of every row at each layout: answered without the base class's
  // round of virtual calls.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
  // Headers and the progress row take neither the keyboard nor a selection.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 protected:
  // The two lists of a change, by place: the one shown (`was`) and the one coming (`now`).
  virtual bool sameItem(int was, int now) const = 0;  // names the same row
  virtual bool sameLook(int was, int now) const = 0;  // and shows it the same
  virtual qint64 sectionOf(int now) const = 0;
  virtual QString sectionLabel(qint64 section) const = 0;
  virtual void takeComing() = 0;  // the coming list becomes the one shown

  void setSectioned(bool sectioned) { sectioned_ = sectioned; }
  bool isSectioned() const { return sectioned_; }
  // The next change makes every section label anew (another day, another language).
  void relabel() { relabel_ = true; }
  bool relabelPending() const { return relabel_; }
  // Shows the coming list of `count` items, moving the view by what changed.
  void moveTo(int count);
  // Shows the coming list, which begins with the one shown: costs only the items added.
  void extendTo(int count);
  // Shows the coming list from its top (another filter).
  void startOver(int count);
  void repaintAll();

 private:
  struct Line {
    int first;  // into Layout::order, or the item itself without sections
    int span;  // 0 for a header
    int section;
  };
  struct Layout {
    int count = 0;
    std::vector<int> order;  // the items in the order shown (with sections only)
    std::vector<qint64> keys;  // each item's section (with sections only)
    std::vector<Line> lines;  // with sections only; otherwise `columns` items a line
    QStringList labels;  // one per section, in the order shown
    std::vector<qint64> sections;
    std::vector<int> sizes;  // the items of each section
  };
  enum class Match { other, same, changed };

  Layout layoutFor(int count, bool reuse) const;
  void layLines(Layout& layout) const;
  int lineCount(const Layout& layout) const;
  Line lineAt(const Layout& layout, int row) const;
  int itemOf(const Layout& layout, int position) const;
  Match match(const Layout& next, int was, int now) const;

  Layout shown_;
  int columns_ = 1;
  bool sectioned_ = false;
  bool relabel_ = false;
  bool progress_ = false;
  std::function<bool()> hasMore_;
  std::function<void()> more_;
};

// The rows a notifier has read so far (keyset pages, newest state first) as a list model, for a
// QListView painted by a delegate. The notifier holds the rows; this model shares its list.
// When the view reaches the end of what is read, `fetchMore` asks for the next page through
// `more` (see ReadAhead to ask earlier).
//
//   model->setSource([&n] { return n.state().hasMore; }, [&n] { n.loadMore(); });
//   model->setSections([](const Row& r) { return r.day; }, [](qint64 day) { return dayLabel(day); });
//   watchNotifier(n, this, [this, &n] { model->setRows(n.state().rows); });
//
// `Row` has an `id` that names it across two lists. Without `setSameLook`, every row kept is
// repainted on a change.
template <class Row>
class PagedListModel : public PagedLayoutModel {
 public:
  explicit PagedListModel(QObject* parent = nullptr) : PagedLayoutModel(parent) {}

  // Whether two rows of the same id show the same.
  void setSameLook(std::function<bool(const Row&, const Row&)> sameLook) { sameLook_ = std::move(sameLook); }
  // Rows grouped under a header per section, in the order of each section's first row (a row
  // of a section seen before joins it there); `label` names a section.
  void setSections(std::function<qint64(const Row&)> key, std::function<QString(qint64)> label) {
    sectionKey_ = std::move(key);
    sectionLabel_ = std::move(label);
    setSectioned(bool(sectionKey_));
  }

  void setRows(const QList<Row>& rows) {
    if (rows.constData() == rows_.constData() && rows.size() == rows_.size() && !relabelPending()) return;
    coming_ = rows;
    moveTo(int(rows.size()));
    coming_ = {};
  }
  // `rows` begin with the rows shown, unchanged (a page appended to them, as the caller knows):
  // only the rows added are told, without a look at the others.
  void appendRows(const QList<Row>& rows) {
    coming_ = rows;
    extendTo(int(rows.size()));
    coming_ = {};
  }
  void resetRows(const QList<Row>& rows) {
    coming_ = rows;
    startOver(int(rows.size()));
    coming_ = {};
  }

  const QList<Row>& rows() const { return rows_; }
  const Row& rowAt(int row, int column = 0) const { return rows_.at(itemAt(row, column)); }
  // The row at (`row`, `column`), or null where that cell is empty.
  const Row* find(int row, int column = 0) const {
    const int item = itemAt(row, column);
    return item < 0 ? nullptr : &rows_.at(item);
  }
  // The view row of the row named `id`, or -1.
  int rowOf(const QString& id) const {
    for (qsizetype i = 0; i < rows_.size(); ++i)
      if (rows_.at(i).id == id) return rowOfItem(int(i));
    return -1;
  }

 protected:
  bool sameItem(int was, int now) const override { return rows_.at(was).id == coming_.at(now).id; }
  bool sameLook(int was, int now) const override { return sameLook_ && sameLook_(rows_.at(was), coming_.at(now)); }
  qint64 sectionOf(int now) const override { return sectionKey_(coming_.at(now)); }
  QString sectionLabel(qint64 section) const override { return sectionLabel_(section); }
  void takeComing() override { rows_ = coming_; }

 private:
  QList<Row> rows_;
  QList<Row> coming_;
  std::function<bool(const Row&, const Row&)> sameLook_;
  std::function<qint64(const Row&)> sectionKey_;
  std::function<QString(qint64)> sectionLabel_;
};
