#include "screens/notifications/notifications_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/notification_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/notifications/notification_tile.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/responsive_body.h"
#include "widgets/shimmer.h"

namespace {

constexpr int kMaxBodyWidth = 960;

void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace

NotificationsScreen::NotificationsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), notifications_(container.read(notificationProvider)) {
  setObjectName(QStringLiteral("notificationsScreen"));

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("notificationsAppBar"));
  setVariant(bar, Variant::appBar);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 12, 8);
  barRow->setSpacing(4);
  back_ = new QToolButton(bar);
  back_->setObjectName(QStringLiteral("notificationsBack"));
  back_->setAutoRaise(true);
  back_->setCursor(Qt::PointingHandCursor);
  back_->setIconSize(QSize(24, 24));
  back_->setVisible(false);
  followTheme(back_, [this] { back_->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors(this).onSurface)); });
  connect(back_, &QToolButton::clicked, this, &NotificationsScreen::goBack);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("notificationsTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(AppTypography::titleLarge().font());
  markAllRead_ = new QPushButton(bar);
  markAllRead_->setObjectName(QStringLiteral("markAllReadButton"));
  setVariant(markAllRead_, Variant::text);
  markAllRead_->setCursor(Qt::PointingHandCursor);
  markAllRead_->setVisible(false);
  connect(markAllRead_, &QPushButton::clicked, this,
          [this] { detach(notifications_.markAllRead(), QStringLiteral("mark all notifications read")); });
  barRow->addWidget(back_);
  barRow->addSpacing(8);
  barRow->addWidget(title_, 1);
  barRow->addWidget(markAllRead_);

  states_ = new QStackedWidget(this);
  states_->setObjectName(QStringLiteral("notificationsStates"));
  auto* skeleton = new ShimmerListBody(8, states_);
  skeleton->setObjectName(QStringLiteral("notificationsSkeleton"));
  states_->addWidget(skeleton);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("notificationsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);

  // Empty: the page still scrolls, so a pull reaches it.
  empty_ = new QWidget(content);
  empty_->setObjectName(QStringLiteral("notificationsEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(16, 120, 16, 16);
  emptyColumn->setSpacing(12);
  auto* bell = new AppIcon(QStringLiteral("notifications_none"), 56, empty_);
  followTheme(bell, [bell] { bell->setColor(colors(bell).onSurfaceVariant); });
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("notificationsEmptyText"));
  emptyText_->setTextFormat(Qt::PlainText);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  setTextStyle(emptyText_, "bodyLarge");
  setTextTone(emptyText_, "muted");
  emptyColumn->addWidget(bell, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(emptyText_);

  list_ = new QWidget(content);
  list_->setObjectName(QStringLiteral("notificationsList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);

  contentColumn->addWidget(empty_);
  contentColumn->addWidget(list_);
  contentColumn->addStretch(1);
  scroll_->setWidget(new ResponsiveContent(content, kMaxBodyWidth));
  scroll_->widget()->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  pull_ = new PullToRefreshArea(
      scroll_, [this] { return pullRefresh(); }, states_);
  states_->addWidget(pull_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(new ResponsiveBody(states_, kMaxBodyWidth, this), 1);

  watchNotifier(notifications_, this, [this] { onStateChanged(); });
  shownError_ = notifications_.state().errorMessage;
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void NotificationsScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  title_->setText(l.text(QStringLiteral("Notifications"), QStringLiteral("Arifa")));
  markAllRead_->setText(l.text(QStringLiteral("Mark all read"), QStringLiteral("Soma zote")));
  markAllRead_->setAccessibleName(markAllRead_->text());
  back_->setToolTip(l.text(QStringLiteral("Back"), QStringLiteral("Rudi")));
  back_->setAccessibleName(back_->toolTip());
  emptyText_->setText(l.text(QStringLiteral("No notifications yet"), QStringLiteral("Hakuna arifa bado")));
  render();
}

void NotificationsScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (started_) return;
  started_ = true;
  back_->setVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  asCards_ = AppLayout::isDesktop(this);
  render();
  QTimer::singleShot(0, this, [this] { detach(notifications_.load(), QStringLiteral("notifications load")); });
}

void NotificationsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const bool cards = AppLayout::isDesktop(this);
  if (cards == asCards_) return;
  asCards_ = cards;
  render();
}

void NotificationsScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void NotificationsScreen::onStateChanged() {
  const NotificationState& state = notifications_.state();
  // A failure shows once; the same text again (or its clearing) shows nothing.
  if (state.errorMessage && state.errorMessage != shownError_) showAppToast(this, *state.errorMessage, true);
  shownError_ = state.errorMessage;
  render();
}

void NotificationsScreen::render() {
  const NotificationState& state = notifications_.state();
  markAllRead_->setVisible(state.unreadCount > 0);
  if (state.isLoading && state.items.isEmpty()) {
    states_->setCurrentIndex(0);
    return;
  }
  states_->setCurrentWidget(pull_);
  empty_->setVisible(state.items.isEmpty());
  list_->setVisible(!state.items.isEmpty());
  rebuildTiles();
}

void NotificationsScreen::rebuildTiles() {
  // Keyboard focus stays on the notification it was on.
  QString focusedId;
  for (NotificationTile* tile : tiles_)
    if (tile->hasFocus()) focusedId = tile->notification().id;
  clearLayout(listLayout_);
  tiles_.clear();
  const QList<AppNotification>& items = notifications_.state().items;
  listLayout_->setContentsMargins(0, asCards_ ? 16 : 0, 0, asCards_ ? 16 : 0);
  listLayout_->setSpacing(asCards_ ? 8 : 0);
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString id = items[i].id;
    auto* tile = new NotificationTile(
        items[i], asCards_, [this, id] { detach(openNotification(id), QStringLiteral("open notification")); }, list_);
    listLayout_->addWidget(tile);
    tiles_ << tile;
    if (!asCards_ && i + 1 < items.size()) {
      auto* line = new QFrame(list_);
      setVariant(line, Variant::divider);
      line->setFixedHeight(1);
      listLayout_->addWidget(line);
    }
    if (id == focusedId) tile->setFocus();
  }
}

void NotificationsScreen::goBack() {
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}

QCoro::Task<> NotificationsScreen::pullRefresh() {
  // The notifier outlives the screen; the pull only waits for it.
  NotificationNotifier* notifications = &notifications_;
  co_await notifications->load();
}

QCoro::Task<> NotificationsScreen::openNotification(QString id) {
  QPointer<NotificationsScreen> self(this);
  NotificationNotifier* notifications = &notifications_;
  std::optional<AppNotification> found;
  for (const AppNotification& n : notifications->state().items)
    if (n.id == id) found = n;
  if (!found) co_return;
  const AppNotification notification = *found;
  // A failed mark ends in the state (and a toast); the notification still opens.
  if (!notification.isRead) {
    auto mark = notifications->markRead(notification.id);
    co_await std::move(mark);
  }
  if (!self || !notification.resourceId) co_return;
  AppRouter& router = container_.read(routerProvider);
  if (notification.isProductExpiry())
    router.pushDetached(Routes::product(*notification.resourceId));
  else if (notification.isDailyReport())
    router.pushDetached(Routes::dailyReport(*notification.resourceId));
}
