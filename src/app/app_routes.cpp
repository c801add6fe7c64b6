#include "app/app_routes.h"

#include "router/router_provider.h"
#include "router/session_redirect.h"

#include "screens/expenses/expense_form_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/forgot_password_screen.h"
#include "screens/login_screen.h"
#include "screens/onboarding_screen.h"
#include "screens/placeholder_page.h"
#include "screens/shell/main_layout.h"
#include "screens/splash_screen.h"
#include "screens/sync/sync_errors_screen.h"

namespace AppRoutes {

namespace {

QCoro::Task<std::optional<QString>> redirect(StoredSessionReader reader, RouteState state) {
  const StoredSession session = co_await reader();
  co_return SessionRedirect::redirectFor(state.path, session);
}

// A route whose screen lands later: a page named after that screen.
RouteDefinition placeholder(const char* path, const char* screenName) {
  const QString name = QString::fromLatin1(screenName);
  return {QString::fromLatin1(path), [name](const RouteState& state) -> QWidget* {
            QStringList arguments;
            for (auto it = state.pathParameters.cbegin(); it != state.pathParameters.cend(); ++it)
              arguments << it.key() + " = " + it.value();
            return new PlaceholderPage(name, arguments.join(", "));
          }};
}

}  // namespace

std::vector<RouteDefinition> routeTable(ProviderContainer& container) {
  ProviderContainer* c = &container;
  std::vector<RouteDefinition> routes{
      {"/", [c](const RouteState&) -> QWidget* { return new SplashScreen(*c); }},
      {"/onboarding", [c](const RouteState&) -> QWidget* { return new OnboardingScreen(*c); }},
      {"/login", [c](const RouteState&) -> QWidget* { return new LoginScreen(*c); }},
      placeholder("/register", "RegisterFlowScreen"),
      {"/forgot-password", [c](const RouteState&) -> QWidget* { return new ForgotPasswordScreen(*c); }},
      placeholder("/business/edit", "BusinessEditScreen"),
      placeholder("/help-support", "HelpSupportScreen"),
      {"/sync-errors", [c](const RouteState&) -> QWidget* { return new SyncErrorsScreen(*c); }},
      placeholder("/notifications", "NotificationsScreen"),
      {"/home", [c](const RouteState&) -> QWidget* { return makeHomePage(*c); }},
      placeholder("/agent", "AgentHomeScreen"),
      placeholder("/agent/register-entity", "AgentRegisterEntityScreen"),
      placeholder("/agent/reset-password", "AgentResetPasswordScreen"),
      {"/change-password",
       [](const RouteState& state) -> QWidget* {
         const bool forced = state.queryParameter("forced") == QStringLiteral("true");
         return new PlaceholderPage("ChangePasswordScreen", forced ? "forced = true" : "forced = false");
       }},
      placeholder("/profile/edit", "ProfileEditScreen"),
      placeholder("/staff", "StaffListScreen"),
      placeholder("/staff/invite", "InviteStaffScreen"),
      placeholder("/branches", "BranchManagementScreen"),
      placeholder("/sales/new", "NewSaleScreen"),
      placeholder("/sales/orders/:id", "OrderDetailScreen"),
      placeholder("/customers", "CustomerListScreen"),
      placeholder("/customers/new", "CustomerFormScreen"),
      placeholder("/customers/:id/edit", "CustomerFormScreen"),
      placeholder("/inventory/bulk-import", "BulkImportScreen"),
      placeholder("/inventory/products/new", "ProductFormScreen"),
      placeholder("/inventory/products/:id", "ProductDetailScreen"),
      placeholder("/inventory/products/:id/edit", "ProductFormScreen"),
      placeholder("/invoices", "InvoiceListScreen"),
      placeholder("/invoices/:id", "InvoiceDetailScreen"),
      {"/expenses", [c](const RouteState&) -> QWidget* { return new ExpenseListScreen(*c); }},
      {"/expenses/new", [c](const RouteState&) -> QWidget* { return new ExpenseFormScreen(*c, std::nullopt); }},
      {"/expenses/:id/edit",
       [c](const RouteState& state) -> QWidget* {
         const Expense* expense = state.extraAs<Expense>();
         return new ExpenseFormScreen(*c, expense ? std::optional<Expense>(*expense) : std::nullopt);
       }},
      placeholder("/tax-rates", "TaxRateScreen"),
      placeholder("/reports", "ReportsScreen"),
      placeholder("/daily-reports/:id", "DailyReportDetailScreen"),
      placeholder("/audit-logs", "AuditLogScreen"),
      placeholder("/audit-logs/:id", "AuditLogDetailScreen"),
  };
  return routes;
}

RouterConfig routerConfig(ProviderContainer& container, StoredSessionReader reader) {
  RouterConfig config;
  config.routes = routeTable(container);
  config.initialLocation = QStringLiteral("/");
  config.redirect = [reader = std::move(reader)](RouteState state) { return redirect(reader, std::move(state)); };
  config.redirectLimit = 5;
  return config;
}

}  // namespace AppRoutes

RouterConfig applicationRouterConfig(ProviderContainer& container) {
  StoredSessionReader reader = [store = container.read(secureStorageProvider)] {
    return SessionRedirect::readStoredSession(store);
  };
  return AppRoutes::routerConfig(container, std::move(reader));
}
