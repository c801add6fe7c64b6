// The home tab inside the main layout, with a day of figures, stock banners, recent orders and
// unread notifications; and the same tab before its first load.

#include <QCoreApplication>
#include <QDateTime>

#include <memory>

#include "preview_registry.h"
#include "platform/provider_container.h"
#include "providers/dashboard_provider.h"
#include "providers/notification_provider.h"
#include "screens/home/home_tab.h"
#include "screens/shell/main_layout.h"
#include "services/connectivity_service.h"
#include "services/notification_service.h"
#include "support/fake_connectivity_monitor.h"
#include "support/scripted.h"
#include "support/scripted_session.h"

namespace {

// A null number or customer leaves that field unset; createdAt is today at h:m.
SaleOrder order(const char* id, const char* number, const char* customer, const char* status, double total, int h, int m) {
  SaleOrder o;
  o.id = QLatin1String(id);
  if (number) o.orderNumber = QLatin1String(number);
  if (customer) o.customerName = QLatin1String(customer);
  o.status = QLatin1String(status);
  o.totalAmount = total;
  o.createdAt = QDateTime(QDate::currentDate(), QTime(h, m));
  return o;
}

// Session, connectivity and the two notifiers the home tab reads, all scripted.
Scripted<DashboardNotifier>& install(const PreviewContext& preview, const AuthState& session) {
  ProviderContainer& c = *preview.container;
  auto monitor = std::make_shared<FakeConnectivityMonitor>();
  monitor->kinds = {ConnectionKind::wifi};
  // Wi-Fi, so connectivity reads online from the start.
  c.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
  // Settled before the dashboard exists, so no reconnect load starts behind the picture.
  c.read(connectivityServiceProvider);
  QCoreApplication::processEvents();
  // The notification provider is replaced by a Scripted notifier, whose state the preview sets
  // directly.
  auto& notifications = installScripted(c, notificationProvider, [](ProviderContainer& c) {
    return std::make_shared<Scripted<NotificationNotifier>>(c.readShared(notificationServiceProvider));
  });
  // copyWith keeps every other field and sets three unread.
  notifications.publish(notifications.state().copyWith({.unreadCount = 3}));
  installScriptedSession(c).publish(session);
  // The dashboard is built with its real dependencies, but as a Scripted notifier, so the figures
  // come from publishDay rather than a load.
  return installScripted(c, dashboardProvider, [](ProviderContainer& c) {
    return std::make_shared<Scripted<DashboardNotifier>>(
        makeDashboardServerServices(c), c.read(salesRepositoryProvider), c.read(inventoryRepositoryProvider),
        c.read(accountingRepositoryProvider), c.read(connectivityServiceProvider), c.read(syncDaoProvider));
  });
}

// A day's figures, as a finished load leaves them.
void publishDay(Scripted<DashboardNotifier>& dashboard) {
  // Starts from the current state, so fields not set here keep their values.
  DashboardState day = dashboard.state();
  day.todaySalesTotal = 1284500;
  day.todayOrderCount = 23;
  day.todayExpensesTotal = 86000;
  day.totalStockValue = 15672300;
  // The first order has no number and the second no customer; the long customer name and the 00:07
  // time are also part of the list.
  day.recentOrders = {order("3f2a9c1e-77aa", nullptr, "Neema Mushi", "completed", 45000, 9, 5),
                      order("b1", "SO-1042", nullptr, "pending", 120000, 8, 40),
                      order("b2", "SO-1041", "Juma Hamisi", "cancelled", 7500, 0, 7),
                      order("b3", "SO-1040", "Duka la Rehema wa Kariakoo Sokoni", "completed", 1250000, 12, 30),
                      order("b4", "SO-1039", "Baraka", "refunded", 3000, 13, 45)};
  day.lowStockCount = 3;
  day.expiringCount = 1;
  // isLoading false together with hasLoaded true is what a completed load leaves.
  day.isLoading = false;
  day.hasLoaded = true;
  dashboard.publish(std::move(day));
}

}  // namespace

ZORVEK_PREVIEW("home") {
  auto& dashboard = install(preview, scripted_session::owner());
  publishDay(dashboard);
  return new MainLayout(*preview.container);
}

ZORVEK_PREVIEW("home-staff") {
  // Staff with only expense view and record permissions, over the same day of figures.
  auto& dashboard = install(preview, scripted_session::signedIn(QStringLiteral("staff"), {QStringLiteral("expenses:view"),
                                                                                     QStringLiteral("expenses:record")}));
  publishDay(dashboard);
  return new MainLayout(*preview.container);
}

ZORVEK_PREVIEW("home-loading") {
  // No day is published, and only HomeTab is built, so it shows the state before its first load.
  install(preview, scripted_session::owner());
  return new HomeTab(*preview.container);
}
