/*
 * Lists notifications and drives their read state. render() runs on every notifier change,
 * language change and change of width class. It chooses the loading, empty or content view, then
 * either rebuilds the tiles or only relabels them, depending on whether the items or the card mode
 * changed since the last build. A tap goes through open(), which marks an unread notification read
 * before routing to its product or daily report. Mark-all-read and pull-to-refresh call straight
 * into the notifier, and onFirstShow starts the first load.
 */
#include "screens/notifications/notifications_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/notification_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/notifications/notification_tile.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_layout.h"
#include "widgets/load_states.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/responsive_body.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"
#include "widgets/shimmer.h"

namespace {

// The same width limit is passed to the page and to the responsive content wrapper.
constexpr int kMaxBodyWidth = 960;

void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // deleteLater instead of delete, so a tile whose own event led to this rebuild is not
    // destroyed while its handler is still running.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

// Marks the notification read (when it is not), then opens what it is about, even when the mark
// failed; the mark's failure is then the action's.
QCoro::Task<> markThenOpen(NotificationNotifier* notifications, AppNotification notification,
                           std::function<void(const AppNotification&)> open) {
  // Catching here is what lets open() run even when markRead throws; the throw would otherwise
  // skip the navigation.
  std::exception_ptr failure;
  try {
    auto mark = notifications->markRead(notification.id);
    co_await std::move(mark);
  } catch (...) {
    failure = std::current_exception();
  }
  open(notification);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

NotificationsScreen::NotificationsScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("notifications"), .maxWidth = kMaxBodyWidth, .scrolls = false}, parent),
      notifications_(container.read(notificationProvider)) {
  markAllRead_ = new QPushButton;
  markAllRead_->setObjectName(QStringLiteral("markAllReadButton"));
  setVariant(markAllRead_, Variant::text);
  markAllRead_->setCursor(Qt::PointingHandCursor);
  // Hidden until render() sees an unread count above zero.
  markAllRead_->setVisible(false);
  connect(markAllRead_, &QPushButton::clicked, this, &NotificationsScreen::markAllRead);
  addAction(markAllRead_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("notificationsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);

  list_ = new QWidget(content);
  list_->setObjectName(QStringLiteral("notificationsList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);

  contentColumn->addWidget(list_);
  contentColumn->addStretch(1);
  scroll_->setWidget(new ResponsiveContent(content, kMaxBodyWidth));
  // Both fills are switched off so the page's own background shows behind the list.
  scroll_->widget()->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  // The area receives the reload task from pullRefresh and can wait on it.
  pull_ = new PullToRefreshArea(scroll_, [this] { return pullRefresh(); });
  auto* skeleton = new ShimmerListBody(8);
  skeleton->setObjectName(QStringLiteral("notificationsSkeleton"));
  // Empty: the page still scrolls, so a pull reaches it.
  states_ = new LoadStates({.name = QStringLiteral("notificationsStates"),
                            .loading = skeleton,
                            .empty = MessageView::Options{.name = QStringLiteral("notificationsEmpty"),
                                                          .icon = QStringLiteral("notifications_none"),
                                                          .hasAction = false,
                                                          .textName = QStringLiteral("notificationsEmptyText")},
                            .keepsContent = true,
                            .pullEmpty = [this] { return pullRefresh(); }},
                           pull_);

  setContent(states_);

  watchNotifier(notifications_, this, [this] { render(); });
  // Only the error message is handed over; toastLoadErrors decides when to show it.
  toastLoadErrors(notifications_, [](const NotificationState& s) { return s.errorMessage; });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void NotificationsScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  // Each text is given in English and Swahili, and the active language picks one.
  setTitle(l.text(QStringLiteral("Notifications"), QStringLiteral("Arifa")));
  markAllRead_->setText(l.text(QStringLiteral("Mark all read"), QStringLiteral("Soma zote")));
  markAllRead_->setAccessibleName(markAllRead_->text());
  states_->emptyView()->setText(l.text(QStringLiteral("No notifications yet"), QStringLiteral("Hakuna arifa bado")));
  // render() also relabels the tiles, so the tile texts follow the new language.
  render();
}

void NotificationsScreen::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  // The window's width is known from the first show on.
  const bool cards = AppLayout::isDesktop(this);
  // The first show always renders, even when the width class matches the default false; after
  // that, only a change of class does.
  if (cards == asCards_ && widthKnown_) return;
  widthKnown_ = true;
  asCards_ = cards;
  render();
}

// Loading waits until the screen is first shown, and detach runs it without awaiting.
void NotificationsScreen::onFirstShow() { detach(notifications_.load(), QStringLiteral("notifications load")); }

void NotificationsScreen::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  const bool cards = AppLayout::isDesktop(this);
  // Resizes within one width class leave the tiles as they are; only crossing the desktop
  // threshold re-renders.
  if (cards == asCards_) return;
  asCards_ = cards;
  render();
}

void NotificationsScreen::render() {
  const NotificationState& state = notifications_.state();
  markAllRead_->setVisible(state.unreadCount > 0);
  states_->showLoad({.loading = state.isLoading, .empty = state.items.isEmpty()});
  // While the skeleton is on screen the tiles are not touched and keep whatever they last showed.
  if (states_->shown() == LoadStates::Shown::loading) return;
  // A read that only starts or ends, or brings the same notifications, leaves the rows as they
  // are (and the keyboard on its row); only how long ago each came is told again.
  if (asCards_ != builtAsCards_ || state.items != builtItems_) {
    rebuildTiles();
    return;
  }
  // Relabelling refreshes each tile's time-ago text and its language.
  for (NotificationTile* tile : tiles_) tile->relabel();
}

void NotificationsScreen::rebuildTiles() {
  // Keyboard focus stays on the notification it was on.
  QString focusedId;
  // The focused id is saved before clearing, because the tiles themselves are about to be deleted.
  for (NotificationTile* tile : tiles_)
    if (tile->hasFocus()) focusedId = tile->notification().id;
  clearLayout(listLayout_);
  tiles_.clear();
  const QList<AppNotification>& items = notifications_.state().items;
  builtItems_ = items;
  builtAsCards_ = asCards_;
  // Cards get 16-pixel top and bottom padding and 8-pixel gaps between them; the plain list has no
  // padding and uses dividers instead.
  listLayout_->setContentsMargins(0, asCards_ ? 16 : 0, 0, asCards_ ? 16 : 0);
  listLayout_->setSpacing(asCards_ ? 8 : 0);
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString id = items[i].id;
    auto* tile = new NotificationTile(
        items[i], asCards_, [this, id] { open(id); }, list_);
    listLayout_->addWidget(tile);
    tiles_ << tile;
    // Dividers go between plain rows only: 3 items get 2 lines and none after the last.
    if (!asCards_ && i + 1 < items.size()) {
      auto* line = new QFrame(list_);
      setVariant(line, Variant::divider);
      line->setFixedHeight(1);
      listLayout_->addWidget(line);
    }
    if (id == focusedId) tile->setFocus();
  }
}

void NotificationsScreen::markAllRead() {
  NotificationNotifier* notifications = &notifications_;
  // The button is disabled and the page marked busy while the call runs; the lambda captures the
  // notifier pointer, not the screen.
  runAction(this, ActionBusy::disabling(markAllRead_).and_(ActionBusy::of(this)),
            [notifications]() -> QCoro::Task<> { return notifications->markAllRead(); });
}

QCoro::Task<> NotificationsScreen::pullRefresh() {
  // The notifier outlives the screen; the pull only waits for it.
  NotificationNotifier* notifications = &notifications_;
  co_await notifications->load();
}

void NotificationsScreen::open(const QString& id) {
  std::optional<AppNotification> found;
  // If an id repeats, the last match wins; an id that has left the list ends here with nothing
  // opened.
  for (const AppNotification& n : notifications_.state().items)
    if (n.id == id) found = n;
  if (!found) return;
  // go may run after an await, when the screen could be gone, so it checks self first.
  QPointer<NotificationsScreen> self(this);
  auto go = [self](const AppNotification& notification) {
    // A notification with no resourceId, or of another kind, opens nothing, even though it has
    // still been marked read.
    if (!self || !notification.resourceId) return;
    AppRouter& router = self->container().read(routerProvider);
    if (notification.isProductExpiry())
      router.pushDetached(Routes::product(*notification.resourceId));
    else if (notification.isDailyReport())
      router.pushDetached(Routes::dailyReport(*notification.resourceId));
  };
  // Read notifications navigate at once, with no markRead call and no busy state.
  if (found->isRead) {
    go(*found);
    return;
  }
  NotificationNotifier* notifications = &notifications_;
  // The task receives its own copy, not a reference into a state list that may change during the
  // await.
  const AppNotification notification = *found;
  runAction(this, ActionBusy::of(this),
            [notifications, notification, go]() -> QCoro::Task<> { return markThenOpen(notifications, notification, go); });
}
