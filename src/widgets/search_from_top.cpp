/*
 * Remembers the rows shown when a search begins and scrolls the view to its top the first time
 * different rows are shown with no read out.
 */
#include "widgets/search_from_top.h"

#include <QAbstractItemView>

SearchFromTop::SearchFromTop(QAbstractItemView* view) : view_(view) {}

void SearchFromTop::searching(const void* rows) {
  if (!before_) before_ = rows;
}

void SearchFromTop::shown(const void* rows, bool loading) {
  if (!before_ || loading || rows == *before_) return;
  before_.reset();
  if (view_) view_->scrollToTop();
}
