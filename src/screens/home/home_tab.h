#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "widgets/motion/motion_box.h"
#include "widgets/page.h"

class ActionTile;
class LoadStates;
class NotificationBell;
class ProviderContainer;
class PullToRefreshArea;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StatsPlaceholder;
class StockBanner;
class SummaryStatCard;
struct AuthState;
struct DashboardState;
enum class MainTab;

// The first tab of the main layout: greeting, today's figures, stock banners, quick actions and
// the most recent orders. Figures come from the dashboard state, the bell from the notifications.
// Shortcuts open only what the signed-in user may use: a quick action needs the permission of
// what it opens, and "See all" and the banners need their tab in the user's tab set.
class HomeTab : public Page {
  Q_OBJECT
 public:
  explicit HomeTab(ProviderContainer& container, QWidget* parent = nullptr);

  // Where the owner's setup checklist card goes (hidden for everyone else).
  QVBoxLayout* checklistSlot() const { return checklistSlot_; }
  // Keeps `pixels` free below the last item, on top of the page's own padding, so a button
  // floating over the bottom of the tab never covers content scrolled to the end.
  void setBottomReserve(int pixels);

 protected:
  // The room under the last item goes below the tab's own list.
  void keepBottomClear(int pixels) override { setBottomReserve(pixels); }
  void onFirstShow() override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void buildTitleBar();
  QWidget* buildContent();
  void relabel();
  void render();
  void renderGreeting();
  void renderStats(const DashboardState& s);
  void renderBanners(const DashboardState& s);
  void renderQuickActions();
  void placeQuickActions();
  void renderRecentOrders(const DashboardState& s);
  void keepTabOrder();
  void arrange();
  MotionBox::Move staggerIn(int index, QPointF offset, double scale) const;
  void push(const QString& location);
  void openTab(MainTab tab);
  bool hasTab(MainTab tab) const;
  // The setup checklist is the business owner's alone (the role itself, not owner rights).
  bool isOwnerRole() const;
  void refreshAll();
  QCoro::Task<> pullRefresh();
  const AuthState& auth() const;

  ProviderContainer& container_;
  bool desktop_ = false;

  NotificationBell* bell_ = nullptr;
  QToolButton* refreshButton_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PullToRefreshArea* pull_ = nullptr;
  QLabel* greeting_ = nullptr;
  QLabel* businessName_ = nullptr;
  QWidget* checklistHost_ = nullptr;
  QVBoxLayout* checklistSlot_ = nullptr;
  QWidget* checklistCard_ = nullptr;
  LoadStates* statsStack_ = nullptr;
  StatsPlaceholder* statsPlaceholder_ = nullptr;
  QWidget* statsTiles_ = nullptr;
  QGridLayout* statsGrid_ = nullptr;
  QList<SummaryStatCard*> statCards_;
  StockBanner* lowStockBanner_ = nullptr;
  StockBanner* expiringBanner_ = nullptr;
  QBoxLayout* lowerLayout_ = nullptr;
  QWidget* quickActions_ = nullptr;
  QLabel* quickActionsTitle_ = nullptr;
  QGridLayout* actionGrid_ = nullptr;
  QList<QWidget*> actionBoxes_;
  int actionColumns_ = 0;
  QVBoxLayout* contentColumn_ = nullptr;
  QString actionsKey_;
  QWidget* recentOrders_ = nullptr;
  QLabel* recentTitle_ = nullptr;
  QPushButton* seeAll_ = nullptr;
  QWidget* recentBody_ = nullptr;
  QString recentKey_;
  bool tabOrderQueued_ = false;
};
