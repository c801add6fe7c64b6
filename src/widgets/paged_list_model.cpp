/*
 * A list model whose rows are lines of a grid, each holding up to `columns` items, with one
 * optional progress row after the last line. Without sections, the lines are worked out from the
 * item count alone. With sections, a Layout holds each item's key, the sections in order of first
 * appearance, their labels and sizes, the display order of the items, and the lines; each section
 * gets a header line (span 0) before its items. extendTo, moveTo and startOver swap in a new
 * layout: moveTo compares the old and new lines from both ends and reports only the rows that
 * differ. Fetching more goes through the two callbacks given to setSource.
 */
#include "widgets/paged_list_model.h"

#include <algorithm>
#include <unordered_map>

PagedLayoutModel::PagedLayoutModel(QObject* parent) : QAbstractListModel(parent) {}

void PagedLayoutModel::setSource(std::function<bool()> hasMore, std::function<void()> more) {
  hasMore_ = std::move(hasMore);
  more_ = std::move(more);
}

void PagedLayoutModel::setColumns(int columns) {
  // Zero or negative values become 1, which keeps the divisions by columns_ valid. Every row
  // changes, so the model resets.
  columns = std::max(columns, 1);
  if (columns == columns_) return;
  beginResetModel();
  columns_ = columns;
  // A layout without sections has no stored lines; lineCount and lineAt work them out from
  // columns_.
  if (sectioned_) layLines(shown_);
  endResetModel();
}

void PagedLayoutModel::setProgressRow(bool shown) {
  if (shown == progress_) return;
  // The progress row always comes right after the last line, so its row number is the line count.
  const int row = lineCount(shown_);
  if (shown) {
    beginInsertRows({}, row, row);
    progress_ = true;
    endInsertRows();
  } else {
    beginRemoveRows({}, row, row);
    progress_ = false;
    endRemoveRows();
  }
}

int PagedLayoutModel::lineCount(const Layout& layout) const {
  if (sectioned_) return int(layout.lines.size());
  // Ceiling division: 7 items in 3 columns gives (7 + 2) / 3 = 3 lines.
  return (layout.count + columns_ - 1) / columns_;
}

PagedLayoutModel::Line PagedLayoutModel::lineAt(const Layout& layout, int row) const {
  if (sectioned_) return layout.lines[size_t(row)];
  const int first = row * columns_;
  // The last line may be short: with 7 items in 3 columns, row 2 starts at item 6 and spans min(3,
  // 1) = 1. The section is -1 because there are none.
  return {first, std::min(columns_, layout.count - first), -1};
}

int PagedLayoutModel::itemOf(const Layout& layout, int position) const {
  // An empty order means display positions are list positions, which is the case for layouts
  // without sections.
  return layout.order.empty() ? position : layout.order[size_t(position)];
}

bool PagedLayoutModel::isHeader(int row) const {
  // Header lines are the only lines with span 0.
  return row >= 0 && row < lineCount(shown_) && lineAt(shown_, row).span == 0;
}

const QString& PagedLayoutModel::headerLabel(int row) const {
  return shown_.labels.at(lineAt(shown_, row).section);
}

int PagedLayoutModel::itemAt(int row, int column) const {
  if (row < 0 || row >= lineCount(shown_) || column < 0) return -1;
  const Line line = lineAt(shown_, row);
  // A column past the end of a short line, or on a header, gives -1.
  return column < line.span ? itemOf(shown_, line.first + column) : -1;
}

int PagedLayoutModel::rowOfItem(int item) const {
  if (item < 0 || item >= shown_.count) return -1;
  // With sections, the lookup is a linear scan through every line and its items.
  if (!sectioned_) return item / columns_;
  for (size_t row = 0; row < shown_.lines.size(); ++row) {
    const Line& line = shown_.lines[row];
    for (int k = 0; k < line.span; ++k)
      if (itemOf(shown_, line.first + k) == item) return int(row);
  }
  return -1;
}

int PagedLayoutModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : lineCount(shown_) + (progress_ ? 1 : 0);
}

QModelIndex PagedLayoutModel::index(int row, int column, const QModelIndex& parent) const {
  // The progress row gets a valid index even though it is not a line.
  if (parent.isValid() || column != 0 || row < 0 || row >= lineCount(shown_) + (progress_ ? 1 : 0)) return {};
  return createIndex(row, column);
}

Qt::ItemFlags PagedLayoutModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= rowCount()) return Qt::NoItemFlags;
  // Headers and the progress row cannot be selected or activated.
  if (isHeader(index.row()) || isProgressRow(index.row())) return Qt::NoItemFlags;
  return QAbstractListModel::flags(index);
}

bool PagedLayoutModel::canFetchMore(const QModelIndex& parent) const {
  // With no callback set, nothing is ever fetched.
  return !parent.isValid() && hasMore_ && hasMore_();
}

void PagedLayoutModel::fetchMore(const QModelIndex& parent) {
  if (!parent.isValid() && more_) more_();
}

PagedLayoutModel::Layout PagedLayoutModel::layoutFor(int count, bool reuse) const {
  Layout next;
  // A layout without sections carries only its count.
  next.count = count;
  if (!sectioned_) return next;

  // Each item's section. Items kept as they were at the start and at the end of the list (a row
  // put on top, a page appended, the same rows read again) keep the section found for them.
  const Layout& was = shown_;
  next.keys.resize(size_t(count));
  int head = 0;
  int tail = 0;
  if (reuse) {
    const int fewer = std::min(was.count, count);
    for (; head < fewer && sameItem(head, head) && sameLook(head, head); ++head) next.keys[size_t(head)] = was.keys[size_t(head)];
    // The tail stops at fewer - head, so it never overlaps the head. For example, going from 10
    // items to 11 with one new item on top gives head 0 and tail 10, so only item 0 needs
    // sectionOf.
    for (; tail < fewer - head && sameItem(was.count - 1 - tail, count - 1 - tail) &&
           sameLook(was.count - 1 - tail, count - 1 - tail);
         ++tail)
      next.keys[size_t(count - 1 - tail)] = was.keys[size_t(was.count - 1 - tail)];
  }
  for (int i = head; i < count - tail; ++i) next.keys[size_t(i)] = sectionOf(i);

  // The sections in the order of their first item (neighbours mostly share theirs).
  std::vector<int> sizes;
  std::vector<int> sectionOfItem(static_cast<size_t>(count));
  std::unordered_map<qint64, int> sectionIndex;
  int section = 0;
  for (int i = 0; i < count; ++i) {
    const qint64 key = next.keys[size_t(i)];
    // The map is consulted only when the key differs from the previous item's. An item whose key
    // returns after a break joins the section that key opened earlier.
    if (i == 0 || key != next.keys[size_t(i - 1)]) {
      auto [it, added] = sectionIndex.emplace(key, int(next.sections.size()));
      if (added) {
        next.sections.push_back(key);
        sizes.push_back(0);
      }
      section = it->second;
    }
    sectionOfItem[size_t(i)] = section;
    ++sizes[size_t(section)];
  }

  // A section's label stands until a relabel; old sections mostly come in their old order.
  next.labels.reserve(qsizetype(next.sections.size()));
  size_t hint = 0;
  for (qint64 key : next.sections) {
    qsizetype kept = -1;
    // The search starts where the last match ended and wraps around, so old sections kept in their
    // old order are each found on the first try. A pending relabel, or no reuse, sends every key
    // to sectionLabel.
    for (size_t k = 0; reuse && !relabel_ && k < was.sections.size(); ++k) {
      const size_t j = (hint + k) % was.sections.size();
      if (was.sections[j] == key) {
        kept = qsizetype(j);
        hint = j + 1;
        break;
      }
    }
    next.labels << (kept >= 0 ? was.labels.at(kept) : sectionLabel(key));
  }

  // The items in the order shown: each section's, in list order.
  std::vector<int> start(next.sections.size());
  // Prefix sums of the section sizes: sizes {3, 2} give starts {0, 3}.
  for (size_t s = 0, at = 0; s < next.sections.size(); at += size_t(sizes[s]), ++s) start[s] = int(at);
  next.order.resize(size_t(count));
  {
    std::vector<int> fill = start;
    // A stable counting sort. For keys A B A, the sections are A and B, the sizes are 2 and 1, and
    // the order is {0, 2, 1}; items in a section keep their list order.
    for (int i = 0; i < count; ++i) next.order[size_t(fill[size_t(sectionOfItem[size_t(i)])]++)] = i;
  }
  next.sizes = std::move(sizes);
  layLines(next);
  return next;
}

void PagedLayoutModel::layLines(Layout& layout) const {
  // Each section's header, then its items `columns` a line.
  layout.lines.clear();
  for (size_t s = 0, start = 0; s < layout.sizes.size(); start += size_t(layout.sizes[s]), ++s) {
    layout.lines.push_back({-1, 0, int(s)});
    // A section of 5 items in 2 columns gets lines with spans 2, 2 and 1.
    for (int k = 0; k < layout.sizes[s]; k += columns_)
      layout.lines.push_back({int(start) + k, std::min(columns_, layout.sizes[s] - k), int(s)});
  }
}

PagedLayoutModel::Match PagedLayoutModel::match(const Layout& next, int was, int now) const {
  const Line a = lineAt(shown_, was);
  const Line b = lineAt(next, now);
  if ((a.span == 0) != (b.span == 0)) return Match::other;
  if (a.span == 0) {
    if (shown_.sections[size_t(a.section)] != next.sections[size_t(b.section)]) return Match::other;
    // Same key but a new label: the row stays but must be repainted.
    return shown_.labels.at(a.section) == next.labels.at(b.section) ? Match::same : Match::changed;
  }
  // An item line is identified by its first item. A different span, or any later item that
  // differs, only marks it changed.
  if (!sameItem(itemOf(shown_, a.first), itemOf(next, b.first))) return Match::other;
  if (a.span != b.span) return Match::changed;
  for (int k = 0; k < a.span; ++k) {
    const int oldItem = itemOf(shown_, a.first + k);
    const int newItem = itemOf(next, b.first + k);
    if (!sameItem(oldItem, newItem) || !sameLook(oldItem, newItem)) return Match::changed;
  }
  return Match::same;
}

void PagedLayoutModel::extendTo(int count) {
  // Sections, or a shrinking list, need the full comparison in moveTo.
  if (sectioned_ || count < shown_.count) return moveTo(count);
  Layout next;
  next.count = count;
  const int oldLines = lineCount(shown_);
  const int newLines = lineCount(next);
  // The last line of an odd list gets its next card.
  const bool lastGrows = shown_.count % columns_ != 0 && count > shown_.count;
  if (newLines > oldLines) {
    beginInsertRows({}, oldLines, newLines - 1);
    takeComing();
    // The new layout is put in between begin and end, so the view sees the larger row count once
    // the insertion is done.
    shown_ = std::move(next);
    endInsertRows();
  } else {
    takeComing();
    shown_ = std::move(next);
  }
  // oldLines - 1 is still a line after the swap, because the list only grew.
  if (lastGrows) emit dataChanged(index(oldLines - 1), index(oldLines - 1));
}

void PagedLayoutModel::startOver(int count) {
  beginResetModel();
  // Cleared before the build here, whereas moveTo clears it only after layoutFor, so that a
  // pending relabel still applies to that layout.
  relabel_ = false;
  Layout next = layoutFor(count, false);
  takeComing();
  shown_ = std::move(next);
  endResetModel();
}

void PagedLayoutModel::moveTo(int count) {
  Layout next = layoutFor(count, true);
  relabel_ = false;

  // Rows [head, oldSize - tail) of the old layout became rows [head, newSize - tail) of the new
  // one; the rows kept around them that show something else now are repainted.
  const int oldSize = lineCount(shown_);
  const int newSize = lineCount(next);
  const int shorter = std::min(oldSize, newSize);
  std::vector<int> repaint;
  int head = 0;
  for (; head < shorter; ++head) {
    const Match m = match(next, head, head);
    if (m == Match::other) break;
    if (m == Match::changed) repaint.push_back(head);
  }
  int tail = 0;
  for (; tail < shorter - head; ++tail) {
    const Match m = match(next, oldSize - 1 - tail, newSize - 1 - tail);
    if (m == Match::other) break;
    if (m == Match::changed) repaint.push_back(newSize - 1 - tail);
  }
  // For example, 5 old lines and 6 new ones with head 2 and tail 2 give oldMiddle 1 and newMiddle
  // 2.
  const int oldMiddle = oldSize - tail - head;
  const int newMiddle = newSize - tail - head;
  // Rows of the middle present in both layouts are the new ones in place (a re-keyed row, a row
  // written in place), unless a header and an item row trade places: those differ in height,
  // which the view learns only from rows put in.
  const int both = std::min(oldMiddle, newMiddle);
  bool inPlace = true;
  for (int k = 0; k < both && inPlace; ++k)
    inPlace = (lineAt(shown_, head + k).span == 0) == (lineAt(next, head + k).span == 0);

  auto install = [&] {
    takeComing();
    shown_ = std::move(next);
  };
  if (!inPlace) {
    // The old middle goes, then the new one comes; the rows kept read the old list between.
    beginRemoveRows({}, head, head + oldMiddle - 1);
    // The removed lines are taken out of shown_ before endRemoveRows, so the view's row count
    // matches the model. The kept lines still point into the old order until install.
    shown_.lines.erase(shown_.lines.begin() + head, shown_.lines.begin() + head + oldMiddle);
    endRemoveRows();
    beginInsertRows({}, head, head + newMiddle - 1);
    install();
    endInsertRows();
  } else {
    // Each middle row in both layouts now shows new data in the same place, so all of them are
    // repainted.
    for (int k = 0; k < both; ++k) repaint.push_back(head + k);
    // Only the length difference is removed or inserted, at the end of the middle.
    if (oldMiddle > newMiddle) {
      beginRemoveRows({}, head + newMiddle, head + oldMiddle - 1);
      install();
      endRemoveRows();
    } else if (newMiddle > oldMiddle) {
      beginInsertRows({}, head + oldMiddle, head + newMiddle - 1);
      install();
      endInsertRows();
    } else {
      install();
    }
  }

  // Rows are sorted, then runs are merged into ranges: {1, 2, 3, 7} sends two signals, for rows 1
  // to 3 and row 7.
  std::sort(repaint.begin(), repaint.end());
  for (size_t i = 0; i < repaint.size();) {
    size_t j = i + 1;
    while (j < repaint.size() && repaint[j] == repaint[j - 1] + 1) ++j;
    emit dataChanged(index(repaint[i]), index(repaint[j - 1]));
    i = j;
  }
}

void PagedLayoutModel::repaintAll() {
  const int lines = lineCount(shown_);
  // The progress row is left out, and an empty model sends nothing.
  if (lines > 0) emit dataChanged(index(0), index(lines - 1));
}
