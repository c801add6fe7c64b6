#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <functional>

// The rows a notifier has read so far (keyset pages, newest state first) as a list model, for a
// QListView painted by a delegate. The notifier holds the rows; this model shares its list and
// moves the view only by what changed between two lists: rows appended by the next page are
// inserted, a row written in place is repainted, a row added or taken away in the middle is
// inserted or removed there. The current row and the scroll position stay where they were.
//
// When the view scrolls near the end of what is read, `fetchMore` asks the notifier for the next
// page through `more`; `hasMore` tells whether there is one.
//
//   model->setSource([&n] { return n.state().hasMore; }, [&n] { n.loadMore(); });
//   watchNotifier(n, this, [this, &n] { model->setRows(n.state().rows); });
//
// `Row` has an `id` that names it across two lists.
template <class Row>
class PagedListModel : public QAbstractListModel {
 public:
  explicit PagedListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setSource(std::function<bool()> hasMore, std::function<void()> more) {
    hasMore_ = std::move(hasMore);
    more_ = std::move(more);
  }

  void setRows(const QList<Row>& rows) {
    if (rows.constData() == rows_.constData() && rows.size() == rows_.size()) return;
    const qsizetype oldSize = rows_.size();
    const qsizetype newSize = rows.size();
    const qsizetype shorter = std::min(oldSize, newSize);
    qsizetype head = 0;
    while (head < shorter && rows_.at(head).id == rows.at(head).id) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && rows_.at(oldSize - 1 - tail).id == rows.at(newSize - 1 - tail).id) ++tail;
    // Rows [head, oldSize - tail) of the old list became rows [head, newSize - tail) of the new one.
    const qsizetype oldMiddle = oldSize - tail - head;
    const qsizetype newMiddle = newSize - tail - head;
    if (oldMiddle > newMiddle) {
      beginRemoveRows({}, int(head + newMiddle), int(head + oldMiddle - 1));
      rows_.remove(head + newMiddle, oldMiddle - newMiddle);
      endRemoveRows();
    } else if (newMiddle > oldMiddle) {
      beginInsertRows({}, int(head + oldMiddle), int(head + newMiddle - 1));
      rows_.insert(head + oldMiddle, newMiddle - oldMiddle, rows.at(head + oldMiddle));
      endInsertRows();
    }
    rows_ = rows;  // shared with the notifier's state from here on
    if (newSize > 0) emit dataChanged(index(0), index(int(newSize - 1)));
  }

  const QList<Row>& rows() const { return rows_; }
  const Row& rowAt(int row) const { return rows_.at(row); }
  int rowOf(const QString& id) const {
    for (qsizetype i = 0; i < rows_.size(); ++i)
      if (rows_.at(i).id == id) return int(i);
    return -1;
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  bool canFetchMore(const QModelIndex& parent) const override {
    return !parent.isValid() && hasMore_ && hasMore_();
  }
  void fetchMore(const QModelIndex& parent) override {
    if (!parent.isValid() && more_) more_();
  }

 private:
  QList<Row> rows_;
  std::function<bool()> hasMore_;
  std::function<void()> more_;
};
