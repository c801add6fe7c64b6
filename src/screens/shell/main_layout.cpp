#include "screens/shell/main_layout.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/expenses/expenses_tab.h"
#include "screens/home/home_tab.h"
#include "screens/more/more_tab.h"
#include "screens/sales/sales_tab.h"
#include "screens/shell/floating_bottom_nav.h"
#include "screens/shell/navigation_sidebar.h"
#include "screens/sync/conflict_resolver.h"
#include "screens/tutorial/tutorial_fab.h"
#include "theme/theme_controller.h"
#include "utils/window_width.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/offline_indicator.h"
#include "widgets/page.h"
#include "widgets/run_action.h"
#include "widgets/tab_order.h"

namespace {

// One factory per tab. A tab whose screen is not part of the application yet shows a page
// named after it; swapping in the real screen is a one-line change here.
QWidget* buildHomeTab(ProviderContainer& container) { return new HomeTab(container); }
QWidget* buildSalesTab(ProviderContainer& container) { return new SalesTab(container); }
QWidget* buildCatalogTab(ProviderContainer& container) { return new CatalogTab(container); }
QWidget* buildExpensesTab(ProviderContainer& container) { return new ExpensesTab(container); }
QWidget* buildMoreTab(ProviderContainer& container) { return new MoreTab(container); }

// The how-to button floating over the tabs.
QWidget* buildTutorialFab(ProviderContainer& container) { return new TutorialFab(container); }

// Wraps the layout of "/home" in the view that opens the conflict sheets.
QWidget* wrapInConflictResolver(ProviderContainer& container, QWidget* mainLayout) {
  return new ConflictResolver(container, mainLayout);
}

QWidget* buildTab(MainTab tab, ProviderContainer& container) {
  switch (tab) {
    case MainTab::home:
      return buildHomeTab(container);
    case MainTab::sales:
      return buildSalesTab(container);
    case MainTab::catalog:
      return buildCatalogTab(container);
    case MainTab::expenses:
      return buildExpensesTab(container);
    case MainTab::more:
      return buildMoreTab(container);
  }
  return nullptr;
}

struct TabLook {
  const char* english;
  const char* swahili;
  const char* icon;
};

TabLook lookOf(MainTab tab) {
  switch (tab) {
    case MainTab::home:
      return {"Home", "Nyumbani", "home"};
    case MainTab::sales:
      return {"Sales", "Mauzo", "point_of_sale"};
    case MainTab::catalog:
      return {"Catalog", "Katalogi", "inventory_2"};
    case MainTab::expenses:
      return {"Expenses", "Matumizi", "receipt_long"};
    case MainTab::more:
      return {"More", "Zaidi", "grid_view"};
  }
  return {"", "", "home"};
}

// Places `w` at its preferred size with its bottom-left (or bottom-right) corner at `anchor`.
void placeAt(QWidget* w, int x, int bottom, bool fromRight, int rightEdge) {
  if (!w) return;
  const QSize size = w->sizeHint().expandedTo(QSize(1, 1));
  const int left = fromRight ? rightEdge - x - size.width() : x;
  w->setGeometry(left, bottom - size.height(), size.width(), size.height());
}

}  // namespace

QWidget* makeHomePage(ProviderContainer& container) {
  return wrapInConflictResolver(container, new MainLayout(container));
}

QString MainLayout::roleLabel(const QString& role) {
  if (role.isEmpty()) return QStringLiteral("User");
  QStringList parts = role.split(QLatin1Char('_'));
  for (QString& part : parts) {
    if (!part.isEmpty()) part[0] = part.at(0).toUpper();
  }
  return parts.join(QLatin1Char(' '));
}

QString MainLayout::userLabel(const AuthState& state) {
  if (!state.user) return QStringLiteral("—");
  const QString name = state.user->name.trimmed();
  return name.isEmpty() ? state.user->id : name;
}

MainLayout::MainLayout(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      stack_(new QStackedWidget(this)),
      sidebar_(new NavigationSidebar(this)),
      dock_(new FloatingBottomNav(this)),
      offline_(new OfflineIndicator(container, this)),
      tutorialFab_(buildTutorialFab(container)) {
  setObjectName(QStringLiteral("mainLayout"));
  stack_->setObjectName(QStringLiteral("mainTabs"));
  offline_->setObjectName(QStringLiteral("offlineIndicator"));
  if (tutorialFab_) {
    tutorialFab_->setParent(this);
    // On a narrow window the offline pill makes room beside the button while it shows.
    tutorialFab_->installEventFilter(this);
  }

  AuthNotifier& auth = container_.read(authProvider);
  watchNotifier(auth, this, [this] { rebuild(); });
  watchNotifier(container_.read(bottomNavIndexProvider), this, [this] { rebuild(); });
  watchNotifier(container_.read(navigationStyleProvider), this, [this] { relayout(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { rebuild(); });
}

int MainLayout::shownIndex() const {
  const int selected = container_.read(bottomNavIndexProvider).value();
  return selected >= 0 && selected < tabs_.size() ? selected : 0;
}

int MainLayout::windowWidth() const { return window() ? window()->width() : width(); }

QList<FloatingNavDestination> MainLayout::destinations() const {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  QList<FloatingNavDestination> list;
  for (MainTab tab : tabs_) {
    const TabLook look = lookOf(tab);
    const QString icon = QString::fromLatin1(look.icon);
    list << FloatingNavDestination{icon, icon,
                                   l10n.text(QString::fromUtf8(look.english), QString::fromUtf8(look.swahili))};
  }
  return list;
}

void MainLayout::select(int position) { container_.read(bottomNavIndexProvider).setValue(position); }

void MainLayout::syncTabViews() {
  const QList<MainTab> next = mainTabsFor(container_.read(authProvider).state());
  if (next.isEmpty()) return;
  const int selected = container_.read(bottomNavIndexProvider).value();
  const MainTab shownTab = next.at(selected >= 0 && selected < next.size() ? selected : 0);
  if (next == tabs_ && stack_->count() == next.size() && views_.value(shownTab)) return;
  // Tabs that the session no longer allows go; the others keep their views (and so their data).
  for (auto* map : {&views_, &standIns_}) {
    for (auto it = map->begin(); it != map->end();) {
      if (!next.contains(it.key()) || !it.value()) {
        if (it.value()) it.value()->deleteLater();
        it = map->erase(it);
      } else {
        ++it;
      }
    }
  }
  while (stack_->count() > 0) stack_->removeWidget(stack_->widget(0));
  for (MainTab tab : next) {
    // Only the tab in view is built; the others wait for their first show.
    if (!views_.value(tab) && tab == shownTab) {
      QWidget* view = buildTab(tab, container_);
      view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("tab:") + mainTabName(tab)
                                                       : view->objectName());
      views_.insert(tab, view);
      if (QWidget* standIn = standIns_.take(tab)) standIn->deleteLater();
    }
    QWidget* page = views_.value(tab);
    if (!page) {
      QPointer<QWidget>& standIn = standIns_[tab];
      if (!standIn) standIn = new QWidget;
      page = standIn;
    }
    stack_->addWidget(page);
  }
  tabs_ = next;
}

void MainLayout::rebuild() {
  syncTabViews();
  const AuthState& state = container_.read(authProvider).state();
  const int shown = shownIndex();
  stack_->setCurrentIndex(shown);
  const QList<FloatingNavDestination> dests = destinations();
  auto onSelect = [this](int position) { select(position); };

  NavigationSidebar::Model model;
  model.selectedIndex = shown;
  model.onSelect = onSelect;
  model.destinations = dests;
  model.businessName = state.tenant ? state.tenant->name : QStringLiteral("Zorvek Business");
  model.activeBranch = state.activeBranch;
  for (const Branch& branch : state.branches) {
    if (branch.status == QLatin1String("active")) model.branches << branch;
  }
  if (state.isOwner()) {
    QPointer<MainLayout> self(this);
    model.onBranchSwitch = [self](const QString& branchId) {
      if (self) self->switchBranch(branchId);
    };
  }
  model.switchingBranch = state.isLoading;
  model.userLabel = userLabel(state);
  model.roleLabel = roleLabel(state.user ? state.user->role : QString());
  sidebar_->setModel(std::move(model));
  dock_->setModel(shown, dests, onSelect);
  relayout();
  orderTabStops();
  watchScrolling();
}

void MainLayout::watchScrolling() {
  // The how-to button steps aside while anything scrolled in the tab shown stands off its top:
  // mid-list it covered the rows' prices and icons. A list can then run to the window's bottom
  // (below) and a page's last item is clear of it at its end.
  QWidget* view = stack_->currentWidget();
  if (!view) return;
  if (!view->property("scrollingWatched").toBool()) {
    view->setProperty("scrollingWatched", true);
    view->installEventFilter(this);  // its lists made later (a segment shown) are found at its next layout
  }
  for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>()) {
    QScrollBar* bar = area->verticalScrollBar();
    if (!bar || bar->property("watchedByShell").toBool()) continue;
    bar->setProperty("watchedByShell", true);
    connect(bar, &QScrollBar::valueChanged, this, &MainLayout::stepFabAside);
    connect(bar, &QScrollBar::rangeChanged, this, &MainLayout::stepFabAside);
  }
  stepFabAside();
}

void MainLayout::stepFabAside() {
  auto* fab = qobject_cast<TutorialFab*>(tutorialFab_);
  QWidget* view = stack_->currentWidget();
  if (!fab || !view) return;
  bool scrolled = false;
  for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>())
    if (area->isVisible() && area->verticalScrollBar()->value() > area->verticalScrollBar()->minimum()) scrolled = true;
  if (scrolled == fab->isSteppedAside()) return;
  fab->setSteppedAside(scrolled);
  reserveRoomForFab();
}

void MainLayout::orderTabStops() {
  // Made at different times (a tab when it first shows, the destinations when the session's tabs
  // change), the parts would join the Tab order in that order. Tab goes as the screen reads: the
  // sidebar top to bottom, the tab in view (in its own order), then what floats over it.
  QList<QWidget*> page, floating;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (!isAncestorOf(w) || sidebar_->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
    (stack_->isAncestorOf(w) ? page : floating) << w;
  }
  chainTabOrder(sidebar_->tabStops() + page + floating);
}

// The sidebar shows the switch running from the session's busy flag; a refusal or failure shows
// as an error toast with its text.
void MainLayout::switchBranch(const QString& branchId) {
  AuthNotifier* auth = &container_.read(authProvider);
  runAction(
      this, ActionBusy(), [auth, branchId] { return auth->switchBranch(branchId); },
      [this] {
        // The session's new branch reset the home's figures; they load again for it.
        detach(container_.read(dashboardProvider).loadDashboard(), QStringLiteral("dashboard after branch switch"));
      });
}

void MainLayout::relayout() {
  const int windowW = windowWidth();
  const bool desktop = WindowWidth::isDesktop(windowW);
  sidebarMode_ = usesSidebar(container_.read(navigationStyleProvider).state(), windowW);
  const QRect area = rect();
  // The how-to button keeps its distance from the right edge; its close badge reaches past it.
  const int fabOverhang = qobject_cast<TutorialFab*>(tutorialFab_) ? TutorialFab::badgeOverhang : 0;

  sidebar_->setVisible(sidebarMode_);
  dock_->setVisible(!sidebarMode_);
  if (sidebarMode_) {
    sidebar_->setGeometry(0, 0, NavigationSidebar::kWidth, area.height());
    const QRect content(NavigationSidebar::kWidth, 0, area.width() - NavigationSidebar::kWidth, area.height());
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setGeometry(content);
    placeAt(tutorialFab_, 24 - fabOverhang, content.bottom() + 1 - 24, true, content.right() + 1);
    placeAt(offline_, content.left() + 24, content.bottom() + 1 - 24, false, 0);
  } else {
    // Every tab lays out clear of the dock.
    stack_->setContentsMargins(0, 0, 0, kDockClearance);
    stack_->setGeometry(area);
    const int floatBottom = area.height() - (kDockClearance + 8);
    if (desktop) {
      placeAt(tutorialFab_, 24 - fabOverhang, floatBottom, true, area.width());
      placeAt(offline_, 16, floatBottom, false, 0);
    } else {
      placeAt(tutorialFab_, 16, floatBottom, false, 0);
      if (tutorialFab_ && !tutorialFab_->isHidden()) {
        // Both would stand at the left edge: the pill moves beside the button instead of
        // hiding under it, centred on its height.
        const QSize pill = offline_->sizeHint();
        const int buttonSize = tutorialFab_->height() - fabOverhang;
        offline_->setGeometry(16 + tutorialFab_->width() - fabOverhang + 8,
                              floatBottom - buttonSize + (buttonSize - pill.height()) / 2, pill.width(), pill.height());
      } else {
        placeAt(offline_, 16, floatBottom, false, 0);
      }
    }
    const int available = std::max(0, area.width() - 32);
    const int dockWidth = desktop ? std::min(580, available) : available;
    dock_->setGeometry((area.width() - dockWidth) / 2, area.height() - 16 - FloatingBottomNav::kBarHeight, dockWidth,
                       FloatingBottomNav::kBarHeight);
    dock_->raise();
  }
  offline_->raise();
  if (tutorialFab_) tutorialFab_->raise();
  reserveRoomForFab();
}

void MainLayout::reserveRoomForFab() {
  // The tab's content scrolled to its end stops above the how-to button, while it shows.
  int reserve = 0;
  if (tutorialFab_ && !tutorialFab_->isHidden()) {
    const int contentBottom = stack_->geometry().bottom() + 1 - stack_->contentsMargins().bottom();
    reserve = std::max(0, contentBottom - tutorialFab_->geometry().top());
  }
  auto* fab = qobject_cast<TutorialFab*>(tutorialFab_);
  const bool aside = fab && fab->isSteppedAside();
  // Every tab built on a page keeps it free under its last item (a list as room at its end), as
  // the page itself or as the page a tab holds. At rest the button has a band of its own at the
  // tab's bottom, so it covers nothing; once the tab is scrolled it steps aside and the tab runs to
  // the bottom.
  for (auto it = views_.cbegin(); it != views_.cend(); ++it) {
    QWidget* view = it.value();
    if (!view) continue;
    auto* page = qobject_cast<Page*>(view);
    if (!page) page = view->findChild<Page*>(QString(), Qt::FindDirectChildrenOnly);
    if (!page) continue;
    page->setHostClearance(reserve);
    page->setHostBand(aside ? 0 : reserve);
  }
}

bool MainLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tutorialFab_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    relayout();
  if (watched == stack_->currentWidget() && event->type() == QEvent::LayoutRequest) watchScrolling();
  return QWidget::eventFilter(watched, event);
}

void MainLayout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void MainLayout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), appBackground(this));
}
