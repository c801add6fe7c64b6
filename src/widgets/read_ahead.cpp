#include "widgets/read_ahead.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTimer>

ReadAhead::ReadAhead(QAbstractItemView* view, int distance) : QObject(view), view_(view), distance_(distance) {
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReadAhead::check);
  connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ReadAhead::checkOnceLaidOut);
  connect(view->model(), &QAbstractItemModel::rowsInserted, this, &ReadAhead::checkOnceLaidOut);
}

void ReadAhead::checkOnceLaidOut() {
  // After this turn, and over a layout of the rows the model holds then: a range read before the
  // view's delayed layout ran would still be that of fewer rows.
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    view_->doItemsLayout();
    check();
  });
}

void ReadAhead::check() {
  const QScrollBar* bar = view_->verticalScrollBar();
  if (bar->value() < bar->maximum() - distance_) return;
  QAbstractItemModel* model = view_->model();
  if (model && model->canFetchMore({})) model->fetchMore({});
}
