/*
 * Wraps a scroll area with a refresh control and turns wheel and drag gestures at the top of the
 * list into calls of the owner's refresh coroutine. An event filter on the list's viewport tracks
 * two things: wheel travel past the top, counted per gesture with gestures split by pauses read
 * from Clock, and the drag distance from a press made at the top. Crossing either threshold calls
 * refresh, which starts run. run brackets the owner's coroutine with setRefreshing(true) and
 * setRefreshing(false). Each of these paths calls showControl to show the control while refreshing
 * or pulling.
 */
#include "widgets/pull_to_refresh_area.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "platform/clock.h"
#include "platform/detach.h"

namespace {
// Wheel travel older than this no longer adds up to a pull.
constexpr int wheelGapMs = 600;
}  // namespace

PullToRefreshArea::PullToRefreshArea(QAbstractScrollArea* list, std::function<QCoro::Task<>()> onRefresh,
                                     QWidget* parent)
    : QWidget(parent), list_(list), onRefresh_(std::move(onRefresh)) {
  setObjectName("pullToRefreshArea");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 4);
  bar->addStretch(1);
  control_ = new QToolButton(this);
  control_->setObjectName("refreshControl");
  control_->setAutoRaise(true);
  control_->setCursor(Qt::PointingHandCursor);
  // The icon is set again on each theme change, as its colour comes from the theme.
  followTheme(control_, [this] {
    control_->setIcon(AppIcons::icon(QStringLiteral("refresh"), colors(this).onSurfaceVariant, 20));
  });
  control_->setIconSize(QSize(20, 20));
  // Shown only while a pull is under way or a refresh runs: the page's own refresh button
  // stands for it the rest of the time.
  control_->hide();
  bar->addWidget(control_);
  layout->addLayout(bar);
  // The list is reparented into this layout below the control's bar and takes all the remaining
  // height.
  layout->addWidget(list_, 1);

  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    // The tooltip and the accessible name share one text, English or Swahili by the current
    // language.
    const QString text = l10n.text("Refresh", "Onyesha upya");
    control_->setToolTip(text);
    control_->setAccessibleName(text);
  });
  // A click goes through refresh like a pull, so it does nothing while a refresh runs.
  connect(control_, &QToolButton::clicked, this, [this] { refresh(); });
  // The viewport, not the scroll area, is where the list's wheel and mouse events arrive.
  list_->viewport()->installEventFilter(this);
}

bool PullToRefreshArea::atTop() const {
  const QScrollBar* bar = list_->verticalScrollBar();
  // A list too short to scroll has its value at its minimum, so it always counts as at the top.
  return bar->value() <= bar->minimum();
}

bool PullToRefreshArea::refresh() {
  // Answers false and starts nothing while a refresh runs or when no coroutine was given.
  if (refreshing_ || !onRefresh_) return false;
  detach(run(), QStringLiteral("pull to refresh"));
  return true;
}

QCoro::Task<> PullToRefreshArea::run() {
  // The area may be deleted while the owner's coroutine is suspended; `self` is then null and the
  // area's state is left untouched.
  QPointer<PullToRefreshArea> self(this);
  setRefreshing(true);
  try {
    co_await onRefresh_();
  } catch (...) {
    // The owner reports its own failures; the area only has to end the refresh.
  }
  if (self) setRefreshing(false);
}

void PullToRefreshArea::setRefreshing(bool refreshing) {
  refreshing_ = refreshing;
  // Disabling the control keeps a click from asking for a second refresh while one runs.
  control_->setEnabled(!refreshing);
  showControl();
  emit refreshingChanged(refreshing);
}

bool PullToRefreshArea::isPulling() const { return wheelPastTop_ > 0 || dragDistance_ > 0; }

void PullToRefreshArea::showControl() { control_->setVisible(refreshing_ || isPulling()); }

bool PullToRefreshArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const int dy = wheel->angleDelta().y();
      const QDateTime now = Clock::instance().now();
      // A step starts a new gesture when it is the first ever or comes more than 600 ms after the
      // last one; steps at 0, 400 and 900 ms form one gesture, and a step at 1600 ms starts
      // another.
      if (!lastWheel_.isValid() || lastWheel_.msecsTo(now) > wheelGapMs) {
        wheelPastTop_ = 0;
        wheelSpent_ = false;
      }
      lastWheel_ = now;
      if (dy <= 0 || !atTop() || wheel->phase() == Qt::ScrollMomentum) {
        // Scrolling the list (or coasting on): the rest of this gesture is no pull.
        wheelPastTop_ = 0;
        wheelSpent_ = true;
        showControl();
        break;
      }
      // Once a gesture is spent, or while a refresh runs, further upward steps add nothing to the
      // pull.
      if (wheelSpent_ || refreshing_) break;
      wheelPastTop_ += dy;
      // Three notches of 120 reach the threshold: 120 + 120 + 120 = 360 refreshes. The count is
      // then cleared and the gesture marked spent, so notches that follow start no second refresh.
      if (wheelPastTop_ >= wheelThreshold) {
        wheelPastTop_ = 0;
        wheelSpent_ = true;
        refresh();
      } else {
        // A pull that stops short lapses with the wheel's gap.
        Clock::instance().callAt(now.addMSecs(wheelGapMs + 1), this, [this] {
          // A newer step within the gap keeps the count standing; only a quiet gap clears it.
          if (lastWheel_.msecsTo(Clock::instance().now()) > wheelGapMs) wheelPastTop_ = 0;
          showControl();
        });
      }
      showControl();
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A drag is recorded only for a left-button press made while the list is at its top.
      if (mouse->button() == Qt::LeftButton && atTop()) dragStartY_ = int(mouse->position().y());
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only downward travel counts. The distance is 0 when no press was recorded or the list has
      // left its top, which also ends the pull shown.
      dragDistance_ = dragStartY_ && atTop() ? std::max(0, int(mouse->position().y()) - *dragStartY_) : 0;
      showControl();
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // For example, a press at y = 10 and a release at y = 95 give 85, which is at least 80, so a
      // refresh starts.
      if (dragStartY_ && atTop() && int(mouse->position().y()) - *dragStartY_ >= dragThreshold) refresh();
      // Every release ends the drag, whether or not it refreshed.
      dragStartY_.reset();
      dragDistance_ = 0;
      showControl();
      break;
    }
    default:
      break;
  }
  // Only watching: the list still gets every event.
  return false;
}
