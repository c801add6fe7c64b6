#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

// Asks a view's model for its next page before the view reaches its end. Qt's views call
// `fetchMore` only once the last row is in sight; this asks as soon as the end of the list is
// within `distance` pixels of sight: on a scroll, and once rows put in (a short page) or a taller
// view (a window made larger) have been laid out. The model says through `canFetchMore` whether
// a page may be read now. A child of the view; made after the view has its model.
class ReadAhead : public QObject {
 public:
  ReadAhead(QAbstractItemView* view, int distance);

  // Reads the next page when the end is within reach now.
  void check();

 private:
  void checkOnceLaidOut();

  QAbstractItemView* view_;
  int distance_;
  bool pending_ = false;
};
