#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QToolButton;

// A list with pull-to-refresh for the desktop: scrolling the wheel on past the top, or dragging
// the list down from the top, starts the refresh. Its refresh control shows only while a pull is
// under way or a refresh runs (the page keeps its own refresh button for the rest). One
// refresh at a time: triggers while it runs are ignored. A wheel gesture (wheel steps without a
// pause between them) starts at most one refresh, and none when it began by scrolling the list:
// spinning up to the top and on is scrolling, not a pull. Pauses are judged by `Clock`.
class PullToRefreshArea : public QWidget {
  Q_OBJECT
 public:
  // `onRefresh` is a free or member coroutine (not a coroutine lambda); its failures are
  // the caller's to report, this area only ends the refresh.
  PullToRefreshArea(QAbstractScrollArea* list, std::function<QCoro::Task<>()> onRefresh, QWidget* parent = nullptr);

  QAbstractScrollArea* list() const { return list_; }
  bool isRefreshing() const { return refreshing_; }
  // A wheel or drag pull past the top is under way (not yet far enough to refresh).
  bool isPulling() const;
  // Starts a refresh unless one runs; answers whether it started one.
  bool refresh();

  // Wheel travel (in eighths of a degree, 120 per notch) past the top that starts a refresh,
  // and the drag distance in pixels.
  static constexpr int wheelThreshold = 360;
  static constexpr int dragThreshold = 80;

 signals:
  void refreshingChanged(bool refreshing);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> run();
  bool atTop() const;
  void setRefreshing(bool refreshing);
  void showControl();

  QAbstractScrollArea* list_;
  std::function<QCoro::Task<>()> onRefresh_;
  QToolButton* control_;
  bool refreshing_ = false;
  int wheelPastTop_ = 0;
  QDateTime lastWheel_;
  // The wheel gesture under way has started a refresh or scrolled the list: it pulls no more.
  bool wheelSpent_ = false;
  std::optional<int> dragStartY_;
  int dragDistance_ = 0;
};
