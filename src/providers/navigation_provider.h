#pragma once

// The main layout's navigation state: which tab is selected (as a position in the tab set the
// session allows), the name of the visible tab, and the desktop navigation style.
//
//   container.read(bottomNavIndexProvider).setValue(catalogTabIndex(auth.state()));
//   const QString tab = container.value(visibleTabNameProvider);   // "inventory"
//   co_await container.read(navigationStyleProvider).setStyle(NavigationStyle::floatingDock);

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

#include "platform/notifier.h"
#include "platform/provider_container.h"

struct AuthState;

// The tabs of the main layout in their fixed order; a session sees the ones it may.
enum class MainTab { home, sales, catalog, expenses, more };

// The tabs `state` allows, in order: home; sales with "sales:view"; catalog with
// "inventory:view"; expenses with "expenses:view"; more. Between two and five.
QList<MainTab> mainTabsFor(const AuthState& state);
// "home", "sales", "inventory", "expenses", "more" (the names how-to videos are filed under).
QString mainTabName(MainTab tab);

// The catalog tab's position for the session: 2 with "sales:view", otherwise 1 (also for a
// user who has no catalog tab).
int catalogTabIndex(const AuthState& state);

// The name of the tab at `selected` among the session's tabs, the position clamped into the set
// (so a position beyond a shrunken set names the last tab).
QString visibleTabName(const AuthState& state, int selected);

// The selected tab as a position in the session's tab set; 0 at start, kept for the whole run
// (not reset at sign-out or on a change of permissions) while the same account signs in again.
// Another user or business starts on home: the position was chosen among someone else's tabs.
std::shared_ptr<ValueNotifier<int>> makeBottomNavIndex(ProviderContainer& c);
inline const Provider<ValueNotifier<int>> bottomNavIndexProvider{"bottomNavIndexProvider", makeBottomNavIndex};

// The visible tab's name, recomputed on every change of the session or the selected position.
extern const DerivedProvider<QString> visibleTabNameProvider;

enum class NavigationStyle { automatic, floatingDock, sidebar };

// "automatic", "floatingDock", "sidebar": the stored form.
QString navigationStyleName(NavigationStyle style);
std::optional<NavigationStyle> navigationStyleFromName(const QString& name);
// "NavigationStyle.sidebar".
QString toString(NavigationStyle style);

// The desktop navigation style, stored under "navigation_style" in the preferences. Starts as
// sidebar and takes the stored value once the preferences answer, unless the user has chosen a
// style meanwhile: a choice made before the stored value arrives wins.
class NavigationStyleNotifier : public StateNotifier<NavigationStyle> {
  Q_OBJECT
 public:
  static constexpr const char* kKey = "navigation_style";

  NavigationStyleNotifier();

  // Applies `style` at once, then stores it.
  QCoro::Task<> setStyle(NavigationStyle style);
  // Takes the stored style again (sidebar when none is stored): another account signed in, and
  // the previous one's choice went with its preferences at sign-out.
  void startOver();

 private:
  QCoro::Task<> hydrate();

  bool userChose_ = false;
};

std::shared_ptr<NavigationStyleNotifier> makeNavigationStyleNotifier(ProviderContainer& c);
inline const Provider<NavigationStyleNotifier> navigationStyleProvider{"navigationStyleProvider",
                                                                       makeNavigationStyleNotifier};

// Whether the main layout shows the sidebar: on a desktop-wide window (at least 1024) with the
// style sidebar, or with the style automatic on a window at least 1200 wide. The dock otherwise.
bool usesSidebar(NavigationStyle style, int windowWidth);
