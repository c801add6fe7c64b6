#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "providers/navigation_provider.h"
#include "screens/shell/floating_nav_destination.h"

class FloatingBottomNav;
class NavigationSidebar;
class OfflineIndicator;
class ProviderContainer;
class QStackedWidget;
struct AuthState;

// The signed-in home of every user but agents ("/home"): the tabs the session's permissions
// allow, all kept built, beside a sidebar on a wide window or above a floating dock otherwise.
// The selected tab lives in `bottomNavIndexProvider`, the navigation form follows the window
// width and `navigationStyleProvider`.
class MainLayout : public QWidget {
  Q_OBJECT
 public:
  // Space the dock keeps free at the bottom of every tab.
  static constexpr int kDockClearance = 88;

  explicit MainLayout(ProviderContainer& container, QWidget* parent = nullptr);

  // The role as the sidebar shows it: "super_admin" reads "Super Admin"; absent or empty, "User".
  static QString roleLabel(const QString& role);
  // Who is signed in, as the sidebar names them: the user's name, the id when the session has
  // no name, "—" without a user.
  static QString userLabel(const AuthState& state);

  QList<MainTab> tabs() const { return tabs_; }
  // The tab in view: the selected position when the set has it, else home (0).
  int shownIndex() const;
  // The tab's page; none until the tab has first been shown (a tab is built, and starts its
  // reads, the first time it shows).
  QWidget* tabView(MainTab tab) const { return views_.value(tab); }
  bool isShowingSidebar() const { return sidebarMode_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void syncTabViews();
  void relayout();
  void reserveRoomForFab();
  void orderTabStops();
  void watchScrolling();
  void stepFabAside();
  QList<FloatingNavDestination> destinations() const;
  void select(int position);
  void switchBranch(const QString& branchId);
  int windowWidth() const;

  ProviderContainer& container_;
  QList<MainTab> tabs_;
  QMap<MainTab, QPointer<QWidget>> views_;
  // Stands in the stack for a tab not shown yet.
  QMap<MainTab, QPointer<QWidget>> standIns_;
  QStackedWidget* stack_;
  NavigationSidebar* sidebar_;
  FloatingBottomNav* dock_;
  OfflineIndicator* offline_;
  QWidget* tutorialFab_;
  bool sidebarMode_ = false;
};

// The page of the "/home" route: the main layout inside the conflict resolver.
QWidget* makeHomePage(ProviderContainer& container);
