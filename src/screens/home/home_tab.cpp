/*
 * Builds the home tab and keeps it current. The title bar holds a logo, the notification bell and
 * refresh. A scrolling column holds the greeting, setup checklist, four figure cards, stock
 * banners, quick-action tiles and recent orders. Changes in the dashboard, auth and notification
 * notifiers, the theme and the language lead back to render or its parts, which redraw from
 * current state. Keys built from permitted actions and order ids let unchanged sections skip
 * rebuilding. arrange and placeQuickActions regrid on resize and show. Loading starts on first
 * show; refresh and pull-to-refresh force the dashboard.
 */
#include "screens/home/home_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/inventory_provider.h"
#include "providers/navigation_provider.h"
#include "providers/notification_provider.h"
#include "router/router_provider.h"
#include "providers/setup_checklist_provider.h"
#include "router/routes.h"
#include "screens/home/action_tile.h"
#include "screens/home/home_texts.h"
#include "screens/home/notification_bell.h"
#include "screens/home/recent_order_row.h"
#include "screens/home/stats_placeholder.h"
#include "screens/home/stock_banner.h"
#include "screens/home/setup_checklist_card.h"
#include "widgets/busy_spinner.h"
#include "widgets/load_states.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_images.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/motion/cross_fade.h"
#include "widgets/motion/motion.h"
#include "widgets/motion/motion_box.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/responsive_body.h"
#include "widgets/shimmer.h"
#include "widgets/summary_stat_card.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"
#include "platform/detach.h"

namespace {

// Widest the content column may grow, in pixels. It is handed to ResponsiveContent below.
constexpr int kMaxContentWidth = 1320;
// Space below the last item of the page.
constexpr int kBottomPadding = 16;
// Below this column width four tiles in a row stand too close together.
constexpr int kQuickActionsTwoByTwoBelow = 320;
// Length of the cross-fade when the recent orders change.
constexpr std::chrono::milliseconds kRecentFade{300};

// Empties a layout and everything nested in it. Widgets are given to deleteLater, so they live on
// until control returns to the event loop. Nested layouts are emptied first, then each taken item,
// the layout items included, is deleted.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

// A quick action and the permission of what it opens.
struct QuickAction {
  // The key picks the accent colour, forms the tile's object name and is part of the cache key of
  // the tile set.
  const char* key;
  const char* permission;
  const char* icon;
  const char* english;
  const char* swahili;
  QString (*route)();
};

// The tiles appear in this order. Each route is a function, so the path is built when the tile is
// made.
constexpr QuickAction kQuickActions[] = {
    {"newSale", "sales:record", "add_shopping_cart", "New Sale", "Uza", &Routes::newSale},
    {"addProduct", "products:manage", "add_box", "Add Product", "Ongeza Bidhaa", &Routes::newProduct},
    {"newCustomer", "customers:manage", "person_add", "Customer", "Mteja", &Routes::newCustomer},
    {"newExpense", "expenses:record", "receipt_long", "Expense", "Matumizi", &Routes::expenses},
};

// Matched by key. Any key not listed here, newExpense included, takes the success colour.
QColor accentOf(const char* key, const QWidget* w) {
  const QString k = QLatin1String(key);
  if (k == QLatin1String("newSale")) return colors(w).primary;
  if (k == QLatin1String("addProduct")) return semanticColors(w).info;
  if (k == QLatin1String("newCustomer")) return semanticColors(w).warning;
  return semanticColors(w).success;
}

// A count of 1 takes the singular sentence; every other count, 0 included, takes the plural with
// the number filled in.
QString lowStockText(int count, const AppLocalizations& l) {
  if (count == 1)
    return l.text(QStringLiteral("1 product running low on stock"), QStringLiteral("Bidhaa 1 inakaribia kuisha"));
  return l.text(QStringLiteral("%1 products running low on stock").arg(count),
                QStringLiteral("Bidhaa %1 zinakaribia kuisha").arg(count));
}

QString expiringText(int count, const AppLocalizations& l) {
  if (count == 1)
    return l.text(QStringLiteral("1 product is expired or expiring soon"),
                  QStringLiteral("Bidhaa 1 imeisha muda au inakaribia kuisha muda"));
  return l.text(QStringLiteral("%1 products are expired or expiring soon").arg(count),
                QStringLiteral("Bidhaa %1 zimeisha muda au zinakaribia kuisha muda").arg(count));
}

}  // namespace

// Wires the notifiers, the theme, the language and the layout after both the title bar and the
// content exist, since the callbacks reach into both.
HomeTab::HomeTab(ProviderContainer& container, QWidget* parent)
    // The column's width is kept inside the scroll view, so the scroll bar stands at the window's edge.
    : Page(container, {.name = QStringLiteral("home"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false}, parent),
      container_(container) {
  setObjectName(QStringLiteral("homeTab"));
  buildTitleBar();

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("homeScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: it scrolls to what Tab reaches
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(new ResponsiveContent(buildContent(), kMaxContentWidth));
  // Neither the content nor the viewport fills its background, so the page's own background shows
  // through.
  scroll_->widget()->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  // The pull-to-refresh area wraps the scroll view and runs pullRefresh when pulled. It, not the
  // bare scroll view, becomes the page content.
  pull_ = new PullToRefreshArea(
      scroll_, [this] { return pullRefresh(); }, this);
  setContent(pull_);

  // Any change in the dashboard state redraws the whole tab.
  watchNotifier(container_.read(dashboardProvider), this, [this] { render(); });
  // The figure cards carry the theme's colours as data: painted anew after a switch.
  followTheme(this, [this] { renderStats(container_.read(dashboardProvider).state()); });
  watchNotifier(container_.read(authProvider), this, [this] { render(); });
  auto& notifications = container_.read(notificationProvider);
  // The bell follows the unread count. The lambda holds the notifier by reference; the notifier
  // comes from the container, not from the tab.
  watchNotifier(notifications, this, [this, &notifications] { bell_->setUnread(notifications.state().unreadCount); });
  // Sets the current count now as well as on later changes.
  bell_->setUnread(notifications.state().unreadCount);
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Places the cards and sets the direction of the lower sections for the starting width.
  arrange();
}

const AuthState& HomeTab::auth() const { return container_.read(authProvider).state(); }

void HomeTab::buildTitleBar() {
  appBar()->setObjectName(QStringLiteral("homeTitleBar"));
  // Renames the page's busy spinner when the app bar holds one under the first name.
  if (auto* busy = appBar()->findChild<BusySpinner*>(QStringLiteral("homeBusy")))
    busy->setObjectName(QStringLiteral("homeLoadingSpinner"));
  auto* logo = new QLabel(appBar());
  logo->setObjectName(QStringLiteral("homeLogo"));
  logo->setFixedSize(28, 28);
  logo->setPixmap(appImage(QStringLiteral("assets/zorvek-red-logo.png"), QSize(28, 28), devicePixelRatioF()));
  addLeading(logo);
  bell_ = new NotificationBell(appBar());
  // The bell opens the notifications route on top of the current page.
  connect(bell_, &QToolButton::clicked, this, [this] { push(Routes::notifications()); });
  addAction(bell_);
  refreshButton_ = addIconAction(QStringLiteral("refresh"), QStringLiteral("homeRefreshButton"));
  connect(refreshButton_, &QToolButton::clicked, this, [this] { refreshAll(); });
}

QWidget* HomeTab::buildContent() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("homeContent"));
  // The column is kept so setBottomReserve can change its bottom margin later.
  auto* column = contentColumn_ = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, kBottomPadding);
  column->setSpacing(16);

  auto* heading = new QVBoxLayout;
  heading->setSpacing(2);
  greeting_ = makeLabel(content, "headlineSmall");
  greeting_->setObjectName(QStringLiteral("greetingLabel"));
  greeting_->setWordWrap(true);
  businessName_ = makeLabel(content, "bodyMedium", {}, "muted");
  businessName_->setObjectName(QStringLiteral("businessNameLabel"));
  heading->addWidget(greeting_);
  heading->addWidget(businessName_);
  column->addLayout(heading);

  checklistHost_ = new QWidget(content);
  checklistHost_->setObjectName(QStringLiteral("setupChecklistSlot"));
  checklistSlot_ = new QVBoxLayout(checklistHost_);
  checklistSlot_->setContentsMargins(0, 0, 0, 0);
  checklistCard_ = new SetupChecklistCard(container_, checklistHost_);
  // The slot takes no space (nor the column's spacing) while the card has nothing to show.
  checklistCard_->installEventFilter(this);
  checklistSlot_->addWidget(checklistCard_);
  // Stays hidden until render or the event filter finds an owner and a visible card.
  checklistHost_->hide();
  column->addWidget(checklistHost_);

  // Made without a parent; LoadStates receives it as its loading view.
  statsPlaceholder_ = new StatsPlaceholder;
  statsTiles_ = new QWidget;
  statsGrid_ = new QGridLayout(statsTiles_);
  statsGrid_->setContentsMargins(0, 0, 0, 0);
  statsGrid_->setSpacing(12);
  const char* names[] = {"statTodaySales", "statOrdersToday", "statExpenses", "statStockValue"};
  for (int i = 0; i < 4; ++i) {
    // Each card starts blank with only its index. renderStats fills in the data once the dashboard
    // has loaded.
    SummaryStatCard::Data blank;
    blank.index = i;
    auto* card = new SummaryStatCard(blank, statsTiles_);
    card->setObjectName(QLatin1String(names[i]));
    statCards_ << card;
  }
  // Switches between the placeholder and the card grid by load state.
  statsStack_ = new LoadStates({.name = QStringLiteral("statsGrid"), .loading = statsPlaceholder_}, statsTiles_, content);
  column->addWidget(statsStack_);

  lowStockBanner_ = new StockBanner(
      StockBanner::Kind::lowStock,
      [this] {
        // Sets the inventory filter first, so the catalog tab opens already showing low stock.
        container_.read(inventoryProvider).showLowStock();
        openTab(MainTab::catalog);
      },
      content);
  expiringBanner_ = new StockBanner(
      StockBanner::Kind::expiring,
      [this] {
        container_.read(inventoryProvider).showExpiringSoon();
        openTab(MainTab::catalog);
      },
      content);
  // Both banners stay hidden until renderBanners finds a count above zero.
  lowStockBanner_->hide();
  expiringBanner_->hide();
  column->addWidget(lowStockBanner_);
  column->addWidget(expiringBanner_);

  quickActions_ = new QWidget(content);
  quickActions_->setObjectName(QStringLiteral("quickActions"));
  auto* actionsColumn = new QVBoxLayout(quickActions_);
  actionsColumn->setContentsMargins(0, 0, 0, 0);
  actionsColumn->setSpacing(12);
  quickActionsTitle_ = makeLabel(quickActions_, "titleMedium");
  actionsColumn->addWidget(quickActionsTitle_);
  actionGrid_ = new QGridLayout;
  actionGrid_->setHorizontalSpacing(4);
  actionGrid_->setVerticalSpacing(12);
  actionsColumn->addLayout(actionGrid_);
  // The tiles go two by two when the column narrows.
  quickActions_->installEventFilter(this);
  // The stretch keeps the title and tiles at the top when the section is taller than its contents.
  actionsColumn->addStretch(1);

  recentOrders_ = new QWidget(content);
  recentOrders_->setObjectName(QStringLiteral("recentOrders"));
  auto* recentColumn = new QVBoxLayout(recentOrders_);
  recentColumn->setContentsMargins(0, 0, 0, 0);
  recentColumn->setSpacing(8);
  auto* recentHeading = new QHBoxLayout;
  recentTitle_ = makeLabel(recentOrders_, "titleMedium");
  seeAll_ = new QPushButton(recentOrders_);
  seeAll_->setObjectName(QStringLiteral("seeAllOrdersButton"));
  setVariant(seeAll_, Variant::text);
  seeAll_->setCursor(Qt::PointingHandCursor);
  connect(seeAll_, &QPushButton::clicked, this, [this] { openTab(MainTab::sales); });
  recentHeading->addWidget(recentTitle_, 1);
  recentHeading->addWidget(seeAll_);
  recentColumn->addLayout(recentHeading);
  recentBody_ = new QWidget(recentOrders_);
  recentBody_->setObjectName(QStringLiteral("recentOrdersBody"));
  auto* bodyLayout = new QVBoxLayout(recentBody_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  recentColumn->addWidget(recentBody_);
  recentColumn->addStretch(1);

  // Starts stacked. arrange turns it side by side on desktop.
  lowerLayout_ = new QBoxLayout(QBoxLayout::TopToBottom);
  lowerLayout_->setSpacing(24);
  lowerLayout_->addWidget(quickActions_, 0, Qt::AlignTop);
  lowerLayout_->addWidget(recentOrders_, 0, Qt::AlignTop);
  column->addLayout(lowerLayout_);
  column->addStretch(1);
  return content;
}

void HomeTab::relabel() {
  const auto& l = AppLocalizations::of(this);
  bell_->setToolTip(l.text(QStringLiteral("Notifications"), QStringLiteral("Arifa")));
  bell_->setAccessibleName(bell_->toolTip());
  refreshButton_->setToolTip(l.text(QStringLiteral("Refresh"), QStringLiteral("Onyesha upya")));
  refreshButton_->setAccessibleName(refreshButton_->toolTip());
  quickActionsTitle_->setText(l.text(QStringLiteral("Quick Actions"), QStringLiteral("Vitendo vya Haraka")));
  recentTitle_->setText(l.text(QStringLiteral("Recent Orders"), QStringLiteral("Oda za Hivi Karibuni")));
  seeAll_->setText(l.text(QStringLiteral("See all"), QStringLiteral("Tazama zote")));
  seeAll_->setAccessibleName(seeAll_->text());
  // Both headings stand on one line when the sections sit side by side.
  quickActionsTitle_->setFixedHeight(seeAll_->sizeHint().height());
  recentTitle_->setFixedHeight(seeAll_->sizeHint().height());
  actionsKey_.clear();  // rebuild the tiles with labels in the new language
  // Cleared so the recent rows are rebuilt too, with their fallback customer text in the new
  // language.
  recentKey_.clear();
  render();
}

void HomeTab::render() {
  const DashboardState& s = container_.read(dashboardProvider).state();
  // The page's busy indicator follows the dashboard's loading flag.
  setBusy(s.isLoading);
  renderGreeting();
  // The checklist shows only for owners, and only while the card itself is not hidden.
  checklistHost_->setVisible(isOwnerRole() && !checklistCard_->isHidden());
  renderStats(s);
  renderBanners(s);
  renderQuickActions();
  renderRecentOrders(s);
  // Runs after every render, since tiles and rows may have just been rebuilt.
  keepTabOrder();
}

void HomeTab::keepTabOrder() {
  // Clears the flag, so a later ChildAdded from the checklist can queue another pass.
  tabOrderQueued_ = false;
  // Tiles, rows and checklist items are built after the dock and the how-to button, so they would
  // join the window's Tab order behind them: the page's stops are put back in the order they are seen.
  QList<QWidget*> stops{refreshButton_, scroll_};
  stops << tabStopsIn(checklistCard_);
  for (SummaryStatCard* card : statCards_) stops << card;
  stops << lowStockBanner_ << expiringBanner_;
  for (QWidget* box : actionBoxes_)
    if (auto* tile = box->findChild<ActionTile*>()) stops << tile;
  stops << seeAll_;
  stops << tabStopsIn(recentBody_);
  chainTabOrder(stops);
}

void HomeTab::renderGreeting() {
  const auto& l = AppLocalizations::of(this);
  const AuthState& a = auth();
  // The hour of the app clock in local time picks the greeting.
  const int hour = Clock::instance().now().toLocalTime().time().hour();
  QString who = l.text(QStringLiteral("there"), QStringLiteral("rafiki"));
  // Only the first space-separated word of the user's name is used. Without a user, the default
  // word stays.
  if (a.user) who = a.user->name.section(QLatin1Char(' '), 0, 0);
  greeting_->setText(home_texts::greetingFor(hour, l.isSwahili()) + QStringLiteral(", ") + who);
  // A missing tenant or an empty tenant name falls back to a generic business label.
  const bool hasBusiness = a.tenant && !a.tenant->name.isEmpty();
  businessName_->setText(hasBusiness ? a.tenant->name
                                     : l.text(QStringLiteral("Your Business"), QStringLiteral("Biashara yako")));
}

void HomeTab::renderStats(const DashboardState& s) {
  // Before the first load the placeholder shows and the cards keep whatever they hold.
  statsStack_->showLoad({.loading = !s.hasLoaded});
  if (!s.hasLoaded) return;
  const auto& l = AppLocalizations::of(this);
  const auto& c = colors(this);
  const auto& sc = semanticColors(this);
  const QColor muted = c.onSurfaceVariant;
  // The colours are read from the current theme on each call. That is why the constructor repaints
  // the cards after a theme switch.
  const SummaryStatCard::Data data[] = {
      {0,
       l.text(QStringLiteral("Today's Sales"), QStringLiteral("Kiasi cha Mauzo (Leo)")),
       formatTzs(s.todaySalesTotal),
       std::nullopt,
       QStringLiteral("point_of_sale"),
       c.primary,
       c.onPrimary,
       c.onPrimary,
       withAlpha(c.onPrimary, 0.82),
       {}},
      {1,
       l.text(QStringLiteral("Orders Today"), QStringLiteral("Oda za Leo")),
       QString::number(s.todayOrderCount),
       std::nullopt,
       QStringLiteral("receipt_long"),
       sc.infoContainer,
       sc.info,
       sc.onInfoContainer,
       muted,
       {}},
      {2,
       l.text(QStringLiteral("Expenses"), QStringLiteral("Matumizi")),
       formatTzs(s.todayExpensesTotal),
       std::nullopt,
       QStringLiteral("payments"),
       sc.warningContainer,
       sc.warning,
       sc.onWarningContainer,
       muted,
       {}},
      {3,
       l.text(QStringLiteral("Stock Value"), QStringLiteral("Thamani ya Stoki")),
       formatTzs(s.totalStockValue),
       std::nullopt,
       QStringLiteral("inventory_2"),
       sc.infoContainer,
       sc.info,
       sc.onInfoContainer,
       muted,
       {}},
  };
  for (int i = 0; i < 4; ++i) {
    statCards_[i]->setData(data[i]);
    // Screen readers hear each card as its label, a colon and its value.
    statCards_[i]->setAccessibleName(data[i].label + QStringLiteral(": ") + data[i].value);
  }
}

void HomeTab::renderBanners(const DashboardState& s) {
  const auto& l = AppLocalizations::of(this);
  // The banners lead to the catalog tab; without it there is nowhere to go.
  const bool catalog = hasTab(MainTab::catalog);
  lowStockBanner_->setVisible(catalog && s.lowStockCount > 0);
  expiringBanner_->setVisible(catalog && s.expiringCount > 0);
  // The text is set whether or not the banner shows, so it is already current when a count turns
  // positive.
  lowStockBanner_->setText(lowStockText(s.lowStockCount, l));
  expiringBanner_->setText(expiringText(s.expiringCount, l));
}

void HomeTab::renderQuickActions() {
  const auto& l = AppLocalizations::of(this);
  const AuthState& a = auth();
  QStringList allowed;
  for (const auto& q : kQuickActions)
    if (a.hasPermission(QLatin1String(q.permission))) allowed << QLatin1String(q.key);
  // The permitted keys joined by commas stand for the tile set: a user with only the sale and
  // expense rights gives "newSale,newExpense".
  const QString key = allowed.join(QLatin1Char(','));
  // The same permissions skip the rebuild, unless no tiles exist yet. relabel clears the key to
  // force new labels.
  if (key == actionsKey_ && !actionBoxes_.isEmpty()) return;
  actionsKey_ = key;
  // The boxes are dropped from the list before clearLayout hands them to deleteLater.
  actionBoxes_.clear();
  clearLayout(actionGrid_);
  // With no permitted action the whole section, title included, is hidden.
  quickActions_->setVisible(!allowed.isEmpty());
  int index = 0;
  for (const auto& q : kQuickActions) {
    if (!allowed.contains(QLatin1String(q.key))) continue;
    // The route is built now and captured by value in the tap callback.
    const QString route = q.route();
    auto* tile = new ActionTile({QLatin1String(q.icon), l.text(QLatin1String(q.english), QLatin1String(q.swahili)),
                                 accentOf(q.key, this), [this, route] { push(route); }},
                                quickActions_);
    tile->setObjectName(QStringLiteral("quickAction_") + QLatin1String(q.key));
    auto* box = new MotionBox(tile, quickActions_);
    // Each tile rises 14 px and grows from 88 % size, later tiles starting later.
    box->enter(staggerIn(index, {0, 14}, 0.88));
    actionBoxes_ << box;
    ++index;
  }
  // Reset so placeQuickActions regrids the new boxes even when the column count is the same.
  actionColumns_ = 0;
  placeQuickActions();
}

void HomeTab::placeQuickActions() {
  // Four in a row while the column is wide enough and every label fits its tile whole.
  const int width = quickActions_->width();
  // The width each tile gets with four in a row: at 360 px with 4 px spacing, (360 − 12) / 4 = 87.
  const int fourWide = (width - 3 * actionGrid_->horizontalSpacing()) / 4;
  bool labelsFit = true;
  for (QWidget* box : actionBoxes_)
    if (auto* tile = box->findChild<ActionTile*>(); tile && tile->labelWidth() > fourWide) labelsFit = false;
  // Two columns when the section is under 320 px wide or any label is wider than a quarter.
  const int columns = width >= kQuickActionsTwoByTwoBelow && labelsFit ? 4 : 2;
  // Nothing is moved while the column count stays the same.
  if (columns == actionColumns_) return;
  actionColumns_ = columns;
  for (QWidget* box : actionBoxes_) actionGrid_->removeWidget(box);
  for (int i = 0; i < actionBoxes_.size(); ++i) actionGrid_->addWidget(actionBoxes_[i], i / columns, i % columns);
  // Columns beyond those in use get no stretch, so two tiles share the row evenly.
  for (int c = 0; c < 4; ++c) actionGrid_->setColumnStretch(c, c < columns ? 1 : 0);
}

// Room below the last item is 16 px plus the reserve: reserving 56 px gives a 72 px bottom margin.
// The same value twice changes nothing.
void HomeTab::setBottomReserve(int pixels) {
  QMargins m = contentColumn_->contentsMargins();
  if (m.bottom() == kBottomPadding + pixels) return;
  m.setBottom(kBottomPadding + pixels);
  contentColumn_->setContentsMargins(m);
}

MotionBox::Move HomeTab::staggerIn(int index, QPointF offset, double scale) const {
  // Entrances play only where they can be seen: a tab built behind another one, or before its
  // window is shown, takes its end state at once.
  MotionBox::Move move{0.0, offset, scale, Motion::statEntrance, {}, QEasingCurve::OutCubic};
  if (!isVisible()) {
    move.duration = std::chrono::milliseconds(0);
    return move;
  }
  // Each index waits another 10 % of the entrance, capped at 60 % from index 6 on. Index 2 waits
  // 20 %.
  move.delay = std::chrono::milliseconds(int(std::min(index * 0.1, 0.6) * double(Motion::statEntrance.count())));
  // The duration is what remains after the delay, so every item ends when the entrance ends.
  move.duration = Motion::statEntrance - move.delay;
  return move;
}

void HomeTab::renderRecentOrders(const DashboardState& s) {
  seeAll_->setVisible(hasTab(MainTab::sales));
  QString key;
  // The key is "loading" before the first load, "empty" with no orders, and otherwise the
  // comma-joined order ids.
  if (!s.hasLoaded) {
    key = QStringLiteral("loading");
  } else if (s.recentOrders.isEmpty()) {
    key = QStringLiteral("empty");
  } else {
    QStringList ids;
    for (const auto& o : s.recentOrders) ids << o.id;
    key = ids.join(QLatin1Char(','));
  }
  // The same ids in the same order leave the rows as they are.
  if (key == recentKey_) return;
  // An empty key means nothing has been shown since construction or relabel, so no fade is played.
  const bool hadContent = !recentKey_.isEmpty();
  recentKey_ = key;
  // The fade runs only when visible content is replaced.
  if (hadContent && recentBody_->isVisible()) CrossFade::over(recentBody_, kRecentFade);
  // The body's layout is the QVBoxLayout made in buildContent.
  auto* body = static_cast<QVBoxLayout*>(recentBody_->layout());
  clearLayout(body);
  const auto& l = AppLocalizations::of(this);

  if (key == QLatin1String("loading")) {
    // A shimmer list stands in for the rows until the first load.
    auto* shimmer = new ShimmerInlineList(recentBody_);
    shimmer->setObjectName(QStringLiteral("recentOrdersLoading"));
    body->addWidget(shimmer);
    return;
  }
  if (key == QLatin1String("empty")) {
    auto* empty = new QWidget(recentBody_);
    empty->setObjectName(QStringLiteral("recentOrdersEmpty"));
    auto* col = new QVBoxLayout(empty);
    col->setContentsMargins(0, 24, 0, 24);
    col->setSpacing(8);
    auto* icon = new QLabel(empty);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("receipt_long"), 40, colors(this).outlineVariant, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = makeLabel(empty, "bodyMedium", l.text(QStringLiteral("No orders yet"), QStringLiteral("Hakuna oda bado")),
                           "muted");
    text->setAlignment(Qt::AlignCenter);
    auto* link = new QPushButton(
        l.text(QStringLiteral("Create your first sale"), QStringLiteral("Anza uuzaji wako wa kwanza")), empty);
    link->setObjectName(QStringLiteral("createFirstSaleButton"));
    link->setAccessibleName(link->text());
    setVariant(link, Variant::text);
    link->setCursor(Qt::PointingHandCursor);
    // Opening the new sale needs the right to record one.
    link->setVisible(auth().hasPermission(QStringLiteral("sales:record")));
    connect(link, &QPushButton::clicked, this, [this] { push(Routes::newSale()); });
    col->addWidget(icon);
    col->addWidget(text);
    col->addWidget(link, 0, Qt::AlignHCenter);
    auto* box = new MotionBox(empty, recentBody_);
    // The empty state rises 14 px into place at full size.
    box->enter(staggerIn(0, {0, 14}, 1.0));
    body->addWidget(box);
    return;
  }
  for (int i = 0; i < s.recentOrders.size(); ++i) {
    const SaleOrder& order = s.recentOrders[i];
    const QString route = Routes::saleOrder(order.id);
    auto* row = new RecentOrderRow(
        order, l.isSwahili(), [this, route] { push(route); }, recentBody_);
    auto* box = new MotionBox(row, recentBody_);
    // Rows slide in from 16 px right and 8 px down, staggered by position.
    box->enter(staggerIn(int(i), {16, 8}, 1.0));
    body->addWidget(box);
    // Dividers go only between rows, none after the last.
    if (i + 1 < s.recentOrders.size()) {
      auto* line = new QFrame(recentBody_);
      setVariant(line, Variant::divider);
      line->setFixedHeight(1);
      body->addWidget(line);
    }
  }
}

void HomeTab::arrange() {
  const bool desktop = AppLayout::isDesktop(this);
  // Skips the work unless the layout form changed. The count check lets the first call run even if
  // desktop_ already matches.
  if (desktop == desktop_ && statsGrid_->count() > 0) return;
  desktop_ = desktop;
  for (auto* card : statCards_) statsGrid_->removeWidget(card);
  for (int i = 0; i < 4; ++i) {
    const int columns = desktop ? 4 : 2;
    statsGrid_->addWidget(statCards_[i], i / columns, i % columns);
  }
  // On narrow screens columns 2 and 3 stay empty and unstretched.
  for (int c = 0; c < 4; ++c) statsGrid_->setColumnStretch(c, desktop || c < 2 ? 1 : 0);
  statsPlaceholder_->setDesktop(desktop);
  lowerLayout_->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Side by side, the recent orders get twice the width of the quick actions.
  lowerLayout_->setStretch(0, desktop ? 1 : 0);
  lowerLayout_->setStretch(1, desktop ? 2 : 0);
}

void HomeTab::resizeEvent(QResizeEvent* e) {
  Page::resizeEvent(e);
  // Crossing the desktop width regrids the cards and flips the lower sections.
  arrange();
}

void HomeTab::showEvent(QShowEvent* e) {
  Page::showEvent(e);
  arrange();
}

void HomeTab::onFirstShow() {
  // Loads are started and left to run. The label names each one in detach.
  detach(container_.read(dashboardProvider).loadDashboard(), QStringLiteral("dashboard load"));
  detach(container_.read(notificationProvider).load(), QStringLiteral("notifications load"));
  // The setup checklist is loaded only for owners, the same role that may see it.
  if (isOwnerRole())
    detach(container_.read(setupChecklistProvider).loadStatus(), QStringLiteral("setup checklist load"));
}

bool HomeTab::eventFilter(QObject* watched, QEvent* event) {
  // The tiles are regridded whenever the quick-actions section is resized.
  if (watched == quickActions_ && event->type() == QEvent::Resize) placeQuickActions();
  if (watched == checklistCard_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    checklistHost_->setVisible(isOwnerRole() && !checklistCard_->isHidden());
  // The card builds its items anew when its status loads: they take their place once it is done.
  if (watched == checklistCard_ && event->type() == QEvent::ChildAdded && !tabOrderQueued_) {
    tabOrderQueued_ = true;
    // Queued, so the order is set after the card finishes adding its items. The flag folds many
    // additions into one pass.
    QMetaObject::invokeMethod(this, [this] { keepTabOrder(); }, Qt::QueuedConnection);
  }
  return Page::eventFilter(watched, event);
}

// Owner means a signed-in user whose role is exactly "owner".
bool HomeTab::isOwnerRole() const { return auth().user && auth().user->role == QLatin1String("owner"); }

void HomeTab::refreshAll() {
  detach(container_.read(dashboardProvider).forceRefresh(), QStringLiteral("dashboard refresh"));
  detach(container_.read(notificationProvider).load(), QStringLiteral("notifications load"));
}

QCoro::Task<> HomeTab::pullRefresh() {
  // The notifiers outlive the tab; hold them, not the tab.
  DashboardNotifier* dashboard = &container_.read(dashboardProvider);
  NotificationNotifier* notifications = &container_.read(notificationProvider);
  // The notifications reload only after the dashboard refresh has finished, and the pull area
  // waits for both.
  co_await dashboard->forceRefresh();
  co_await notifications->load();
}

// A tab counts only when it is in the current user's tab list.
bool HomeTab::hasTab(MainTab tab) const { return mainTabsFor(auth()).contains(tab); }

void HomeTab::openTab(MainTab tab) {
  // The tab's position in the user's tab list. A tab the user lacks is ignored.
  const qsizetype position = mainTabsFor(auth()).indexOf(tab);
  if (position < 0) return;
  // Switching tabs is done by setting the bottom navigation index.
  container_.read(bottomNavIndexProvider).setValue(int(position));
}

// Every detail route opens through the router's detached push.
void HomeTab::push(const QString& location) { container_.read(routerProvider).pushDetached(location); }
