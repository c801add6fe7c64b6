#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

// Room under a list's last row that scrolls with the rows. A list that runs to the bottom of its
// page passes its rows under what floats there (the page's add button, the how-to button), and
// scrolled to its end its last row stands that far above the list's bottom, clear of them. Unlike
// a margin, which left a band where nothing scrolled, the room is the list's own: the wheel over it
// scrolls the list. The view's vertical range is the one its rows give plus the room.
class ListEndRoom : public QObject {
 public:
  // Sets the room of `view` (per-pixel scrolling); made on first use, a child of the view.
  static void set(QAbstractItemView* view, int pixels);
  static int of(const QAbstractItemView* view);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit ListEndRoom(QAbstractItemView* view);
  static ListEndRoom* find(const QAbstractItemView* view);
  void rangeSet(int maximum);
  void extendLater();
  void extend();

  QPointer<QAbstractItemView> view_;
  int pixels_ = 0;
  int rowsMaximum_ = 0;  // the maximum the view set for its rows alone
  bool extending_ = false;
  bool pending_ = false;
};
