#pragma once

// Today's business at a glance for the home tab: sales, orders, expenses, stock value, the
// five most recent orders and the products that need attention.
//
//   auto& dashboard = container.read(dashboardProvider);
//   dashboard.loadDashboard();        // reuses a fresh result (10 min, with recent orders)
//   dashboard.forceRefresh();         // from the server when online, else the local tables
//   dashboard.refreshFromLocal();     // after a local write: the local tables only
//
// The local figures come from SQL (sums, counts, the newest rows and the products that need
// attention, read in the database worker's background lane): a refresh no longer reads the
// whole history of orders and expenses.
//
// Today's figures follow the local date: at local midnight a dashboard that has loaded loads
// again.
//
// Loads may overlap; each takes a number, and only the newest may publish (figures, error or
// cache mark). The state belongs to one account: a change of signed-in user, business or
// branch, and sign-out, drop it together with the cache mark and any load still running.

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/accounting_models.h"
#include "models/inventory_models.h"
#include "models/sales_models.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "repositories/accounting_repository.h"
#include "repositories/database_providers.h"
#include "repositories/inventory_repository.h"
#include "repositories/sales_repository.h"
#include "services/connectivity_service.h"
#include "services/expense_service.h"
#include "services/inventory_service.h"
#include "services/report_service.h"
#include "services/sales_service.h"

struct DashboardState {
  double todaySalesTotal = 0.0;
  int todayOrderCount = 0;
  double todayExpensesTotal = 0.0;
  double totalStockValue = 0.0;
  QList<SaleOrder> recentOrders;  // at most five
  // How many products are low on stock, and how many expired or expiring soon: the banners show
  // the numbers, and the catalog lists the products.
  int lowStockCount = 0;
  int expiringCount = 0;
  bool isLoading = false;
  bool hasLoaded = false;
  std::optional<QString> errorMessage;

  // Absent arguments keep the current value, except the error text: a copy without one clears it.
  struct Changes {
    std::optional<double> todaySalesTotal{};
    std::optional<int> todayOrderCount{};
    std::optional<double> todayExpensesTotal{};
    std::optional<double> totalStockValue{};
    std::optional<QList<SaleOrder>> recentOrders{};
    std::optional<int> lowStockCount{};
    std::optional<int> expiringCount{};
    std::optional<bool> isLoading{};
    std::optional<bool> hasLoaded{};
    std::optional<QString> errorMessage{};
  };
  DashboardState copyWith(Changes changes) const;
};

// The local calendar day of a moment: 00:00:00 to 23:59:59, both included.
struct DayBounds {
  QDateTime start;
  QDateTime end;

  static DayBounds of(const QDateTime& moment);
  // Compares real times: a UTC server time is the same instant in local time.
  bool contains(const std::optional<QDateTime>& time) const;
};

class DashboardNotifier : public StateNotifier<DashboardState> {
  Q_OBJECT
 public:
  static constexpr int cacheSeconds = 600;
  static constexpr int recentOrderLimit = 5;

  // The four server services of a load, the container's own.
  struct ServerServices {
    std::shared_ptr<SalesService> sales;
    std::shared_ptr<InventoryService> inventory;
    std::shared_ptr<ReportService> reports;
    std::shared_ptr<ExpenseService> expenses;
  };

  DashboardNotifier(ServerServices server, SalesRepository& sales, InventoryRepository& inventory,
                    AccountingRepository& accounting, ConnectivityService& connectivity, SyncDao& syncDao,
                    QObject* parent = nullptr);

  QCoro::Task<> loadDashboard();
  QCoro::Task<> forceRefresh();
  // A refresh asked for while one runs is not started beside it: the running one runs once more
  // when it ends, however many were asked for meanwhile.
  QCoro::Task<> refreshFromLocal();

  // Called with a key of the signed-in account (user, business and branch), empty when signed out.
  // A new key drops the figures, the cache mark and every load still running. Without an account
  // (signed out, or never told one) loads read the local tables only: the server is not asked.
  void setAccount(const QString& accountKey);

  // Stops listening to the enqueue, synced and reconnect events.
  void dispose();

  // Figures of one load, before they are published.
  struct Figures {
    double todaySalesTotal = 0.0;
    int todayOrderCount = 0;
    double todayExpensesTotal = 0.0;
    double totalStockValue = 0.0;
    QList<SaleOrder> recentOrders;
    int lowStockCount = 0;
    int expiringCount = 0;
  };

  // The product rules of the server load: low-stock and expiring counts, and the stock value. The
  // server's list holds archived products too; like the local load (in SQL), these count only the
  // active ones, so a figure does not depend on where it was read.
  static void applyProducts(Figures& f, const QList<Product>& products);

 protected:
  // Publishes a load's figures and marks the cache (scripted states of previews and tests).
  void publish(Figures figures);

 private:
  QCoro::Task<> runLoad();
  QCoro::Task<Figures> serverLoad();
  QCoro::Task<Figures> localLoad();
  QCoro::Task<> publishLocalLoad(quint64 number, std::exception_ptr serverFailure);
  void fail(std::exception_ptr error);

  SalesRepository& sales_;
  InventoryRepository& inventory_;
  AccountingRepository& accounting_;
  ConnectivityService& connectivity_;
  SyncDao& syncDao_;
  ServerServices server_;
  QMetaObject::Connection enqueueSubscription_;
  QMetaObject::Connection syncedSubscription_;  // a sync pass changed local rows
  QMetaObject::Connection reconnectSubscription_;
  quint64 loadCounter_ = 0;
  bool localRefreshRunning_ = false;
  bool localRefreshAgain_ = false;
  std::optional<QDateTime> cacheMark_;
  QString accountKey_;
};

// Follows the session: the notifier is reset whenever the signed-in account changes.
// The dashboard's server services, from their providers.
DashboardNotifier::ServerServices makeDashboardServerServices(ProviderContainer& c);
std::shared_ptr<DashboardNotifier> makeDashboardNotifier(ProviderContainer& c);

inline const Provider<DashboardNotifier> dashboardProvider{"dashboardProvider", makeDashboardNotifier};
