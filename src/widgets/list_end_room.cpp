#include "widgets/list_end_room.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

ListEndRoom::ListEndRoom(QAbstractItemView* view) : QObject(view), view_(view) {
  setObjectName(QStringLiteral("listEndRoom"));
  QScrollBar* bar = view->verticalScrollBar();
  rowsMaximum_ = bar->maximum();
  // Emitted before the value is bound to the new range: widened here, a list at its end stays there.
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int maximum) { rangeSet(maximum); });
  view->viewport()->installEventFilter(this);
}

ListEndRoom* ListEndRoom::find(const QAbstractItemView* view) {
  return view->findChild<ListEndRoom*>(QStringLiteral("listEndRoom"), Qt::FindDirectChildrenOnly);
}

void ListEndRoom::set(QAbstractItemView* view, int pixels) {
  ListEndRoom* room = find(view);
  if (!room) {
    if (pixels <= 0) return;
    room = new ListEndRoom(view);
  }
  pixels = std::max(0, pixels);
  if (room->pixels_ == pixels) return;
  room->pixels_ = pixels;
  room->extend();
}

int ListEndRoom::of(const QAbstractItemView* view) {
  const ListEndRoom* room = find(view);
  return room ? room->pixels_ : 0;
}

bool ListEndRoom::eventFilter(QObject* watched, QEvent* event) {
  // A new size, or rows laid out anew (painted next) in a list that fits its view, which moves no range.
  if (view_ && watched == view_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Paint))
    extendLater();
  return QObject::eventFilter(watched, event);
}

void ListEndRoom::rangeSet(int maximum) {
  if (extending_) return;
  rowsMaximum_ = maximum;
  extend();
}

void ListEndRoom::extendLater() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    extend();
  });
}

void ListEndRoom::extend() {
  if (!view_ || extending_) return;
  QScrollBar* bar = view_->verticalScrollBar();
  int wanted = rowsMaximum_;
  const QAbstractItemModel* model = view_->model();
  const int rows = model ? model->rowCount(view_->rootIndex()) : 0;
  if (pixels_ > 0 && rows > 0) {
    const QRect last = view_->visualRect(model->index(rows - 1, 0, view_->rootIndex()));
    // Where the rows end, in the list's content (the last row is not laid out yet otherwise).
    if (last.isValid()) wanted = std::max(wanted, last.bottom() + 1 + bar->value() + pixels_ - view_->viewport()->height());
  }
  if (bar->maximum() == wanted) return;
  extending_ = true;
  bar->setRange(bar->minimum(), wanted);
  extending_ = false;
}
