/*
 * Derives the main layout's navigation. The tabs come from the session's permissions, and a
 * selected position is clamped into them to name the visible tab. The position goes back to home
 * when another account signs in. A style notifier waits one event-loop turn before reading its
 * stored name from QSettings, setStyle overrides it, and it is read again for a new account.
 * usesSidebar combines the style with the window width.
 */
#include "providers/navigation_provider.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

#include "platform/detach.h"
#include "providers/account_scope.h"
#include "providers/auth_provider.h"
#include "utils/window_width.h"

QList<MainTab> mainTabsFor(const AuthState& state) {
  // Home and more are always added, so the list has two to five entries and the clamp below never
  // gets an empty range.
  QList<MainTab> tabs{MainTab::home};
  if (state.hasPermission(QStringLiteral("sales:view"))) tabs << MainTab::sales;
  if (state.hasPermission(QStringLiteral("inventory:view"))) tabs << MainTab::catalog;
  if (state.hasPermission(QStringLiteral("expenses:view"))) tabs << MainTab::expenses;
  tabs << MainTab::more;
  return tabs;
}

std::shared_ptr<ValueNotifier<int>> makeBottomNavIndex(ProviderContainer& c) {
  auto selected = std::make_shared<ValueNotifier<int>>(0);
  onNewSignedInAccount(c, selected.get(), [tab = selected.get()] { tab->setValue(0); });
  return selected;
}

QString mainTabName(MainTab tab) {
  switch (tab) {
    case MainTab::home:
      return QStringLiteral("home");
    case MainTab::sales:
      return QStringLiteral("sales");
    case MainTab::catalog:
      return QStringLiteral("inventory");
    case MainTab::expenses:
      return QStringLiteral("expenses");
    case MainTab::more:
      return QStringLiteral("more");
  }
  // Reached only for a value outside the enum, which gives an empty name.
  return {};
}

// Positions count from home: with sales the catalog comes after home (0) and sales (1), so it is
// 2; without sales it is 1.
int catalogTabIndex(const AuthState& state) { return state.hasPermission(QStringLiteral("sales:view")) ? 2 : 1; }

QString visibleTabName(const AuthState& state, int selected) {
  const QList<MainTab> tabs = mainTabsFor(state);
  // Example: tabs home, sales, more (size 3) and selected 4 clamp to 2, which names "more"; a
  // negative position names "home".
  const int position = std::clamp(selected, 0, int(tabs.size()) - 1);
  return mainTabName(tabs.at(position));
}

const DerivedProvider<QString> visibleTabNameProvider{"visibleTabNameProvider", [](DeriveContext& ctx) {
                                                        const AuthState& auth = ctx.watch(authProvider).state();
                                                        const int selected = ctx.watch(bottomNavIndexProvider).value();
                                                        return visibleTabName(auth, selected);
                                                      }};

QString navigationStyleName(NavigationStyle style) {
  switch (style) {
    case NavigationStyle::automatic:
      return QStringLiteral("automatic");
    case NavigationStyle::floatingDock:
      return QStringLiteral("floatingDock");
    case NavigationStyle::sidebar:
      return QStringLiteral("sidebar");
  }
  return {};
}

std::optional<NavigationStyle> navigationStyleFromName(const QString& name) {
  // A linear search over the three styles; an unknown or empty name gives nullopt, which the
  // callers here turn into sidebar.
  for (NavigationStyle style : {NavigationStyle::automatic, NavigationStyle::floatingDock, NavigationStyle::sidebar}) {
    if (navigationStyleName(style) == name) return style;
  }
  return std::nullopt;
}

QString toString(NavigationStyle style) { return QStringLiteral("NavigationStyle.") + navigationStyleName(style); }

bool usesSidebar(NavigationStyle style, int windowWidth) {
  // A window that is not desktop-wide always gets the dock, whatever the style.
  if (!WindowWidth::isDesktop(windowWidth)) return false;
  switch (style) {
    case NavigationStyle::sidebar:
      return true;
    case NavigationStyle::automatic:
      // With automatic, a width of 1100 that passes the desktop check still shows the dock; a
      // width of 1200 or more shows the sidebar.
      return windowWidth >= 1200;
    case NavigationStyle::floatingDock:
      return false;
  }
  return false;
}

NavigationStyleNotifier::NavigationStyleNotifier() : StateNotifier<NavigationStyle>(NavigationStyle::sidebar) {
  // Not awaited: the layout starts with the sidebar style until the store answers.
  detach(hydrate(), QStringLiteral("stored navigation style"));
}

QCoro::Task<> NavigationStyleNotifier::hydrate() {
  QPointer<NavigationStyleNotifier> self(this);
  // The preferences answer on a later turn of the event loop, as the platform store does; a
  // choice the user makes before then must win over what is read here.
  QTimer turn;
  turn.setSingleShot(true);
  // A zero-interval single-shot timer, so the await resumes on a later event-loop turn, after the
  // constructor has returned.
  turn.start(0);
  co_await turn;
  // A setStyle that ran during the wait has set userChose_, so its style is kept instead of the
  // stored one.
  if (!self || userChose_) co_return;
  const QString stored = QSettings().value(kKey).toString();
  if (userChose_) co_return;
  // An unknown or missing stored name falls back to sidebar.
  setState(navigationStyleFromName(stored).value_or(NavigationStyle::sidebar));
}

void NavigationStyleNotifier::startOver() {
  // Unlike hydrate, this does not check userChose_, so a style chosen during the previous account
  // is replaced by whatever is stored now.
  setState(navigationStyleFromName(QSettings().value(kKey).toString()).value_or(NavigationStyle::sidebar));
}

std::shared_ptr<NavigationStyleNotifier> makeNavigationStyleNotifier(ProviderContainer& c) {
  auto style = std::make_shared<NavigationStyleNotifier>();
  onNewSignedInAccount(c, style.get(), [notifier = style.get()] { notifier->startOver(); });
  return style;
}

QCoro::Task<> NavigationStyleNotifier::setStyle(NavigationStyle style) {
  // Set before publishing, so a hydrate still waiting for its turn sees the choice and leaves the
  // state alone.
  userChose_ = true;
  setState(style);
  QSettings settings;
  // Written synchronously through QSettings; the body has no suspension point, so the task is
  // complete when the call returns.
  settings.setValue(kKey, navigationStyleName(style));
  co_return;
}
