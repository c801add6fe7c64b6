/*
 * Builds the router's page table and its configuration. Each route pairs a path pattern with a
 * factory that creates its screen from the provider container and, where needed, the record
 * carried with the navigation, a path parameter or a query parameter. On every navigation the
 * redirect reads the stored session afresh through the reader and lets SessionRedirect choose the
 * target path. applicationRouterConfig connects that reader to the secure storage provider. The
 * container must outlive the table, because every factory keeps a pointer to it.
 */
#include "app/app_routes.h"

#include "providers/sales_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "router/session_redirect.h"

#include "screens/accounting/invoice_detail_screen.h"
#include "screens/agent/agent_home_screen.h"
#include "screens/agent/agent_register_entity_screen.h"
#include "screens/agent/agent_reset_password_screen.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/tax_rate_screen.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "screens/audit/audit_log_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/expenses/expense_form_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/forgot_password_screen.h"
#include "screens/inventory/product_detail_screen.h"
#include "screens/inventory/bulk_import_screen.h"
#include "screens/inventory/product_form_screen.h"
#include "screens/login_screen.h"
#include "screens/notifications/notifications_screen.h"
#include "screens/onboarding_screen.h"
#include "screens/registration/register_flow_screen.h"
#include "screens/reports/daily_report_detail_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/services/service_form_screen.h"
#include "screens/sales/new_sale/new_sale_screen.h"
#include "screens/sales/order_detail_screen.h"
#include "screens/settings/branch_management_screen.h"
#include "screens/settings/business_edit_screen.h"
#include "screens/settings/change_password_screen.h"
#include "screens/settings/help_support_screen.h"
#include "screens/settings/profile_edit_screen.h"
#include "screens/shell/main_layout.h"
#include "screens/splash_screen.h"
#include "screens/staff/invite_staff_screen.h"
#include "screens/staff/staff_list_screen.h"
#include "screens/sync/sync_errors_screen.h"

namespace AppRoutes {

namespace {

// Both arguments are taken by value, so they live in the coroutine frame across the suspension at
// the session read; references could dangle once the calling lambda has returned. The session is
// read on each call, so a sign-in or sign-out is seen by the very next navigation.
QCoro::Task<std::optional<QString>> redirect(StoredSessionReader reader, RouteState state) {
  const StoredSession session = co_await reader();
  co_return SessionRedirect::redirectFor(state.path, session);
}

// The form of route `path` for the record handed along with the navigation (an edit), else for
// a new record: `Form` is built from the container and an optional `Record`.
template <class Form, class Record>
RouteDefinition editPage(ProviderContainer* c, const char* path) {
  // The factory keeps only the container's address and builds a new page each time the route is
  // opened.
  return {QString::fromLatin1(path), [c](const RouteState& state) -> QWidget* {
            // When extraAs yields a Record, the form is given that record to edit; otherwise it
            // gets std::nullopt, which is the new-record case.
            if (const Record* carried = state.extraAs<Record>()) return new Form(*c, *carried);
            return new Form(*c, std::nullopt);
          }};
}

}  // namespace

// Each call builds a new table with its own factories and returns it by value.
std::vector<RouteDefinition> routeTable(ProviderContainer& container) {
  // Each lambda captures this pointer by value, so the table holds no reference to the local
  // parameter.
  ProviderContainer* c = &container;
  // "/inventory/products/new" is listed before "/inventory/products/:id", whose pattern would also
  // fit the path "new".
  std::vector<RouteDefinition> routes{
      {"/", [c](const RouteState&) -> QWidget* { return new SplashScreen(*c); }},
      {"/onboarding", [c](const RouteState&) -> QWidget* { return new OnboardingScreen(*c); }},
      {"/login",
       [c](const RouteState& state) -> QWidget* {
         // A login reached with a LoginPrefill opens with its identifier filled in; any other
         // navigation passes no identifier.
         const Routes::LoginPrefill* prefill = state.extraAs<Routes::LoginPrefill>();
         return new LoginScreen(*c, prefill ? std::optional<QString>(prefill->identifier) : std::nullopt);
       }},
      {"/register", [c](const RouteState&) -> QWidget* { return new RegisterFlowScreen(*c); }},
      {"/forgot-password", [c](const RouteState&) -> QWidget* { return new ForgotPasswordScreen(*c); }},
      {"/business/edit", [c](const RouteState&) -> QWidget* { return new BusinessEditScreen(*c); }},
      {"/help-support", [c](const RouteState&) -> QWidget* { return new HelpSupportScreen(*c); }},
      {"/sync-errors", [c](const RouteState&) -> QWidget* { return new SyncErrorsScreen(*c); }},
      {"/notifications", [c](const RouteState&) -> QWidget* { return new NotificationsScreen(*c); }},
      {"/home", [c](const RouteState&) -> QWidget* { return makeHomePage(*c); }},
      {"/agent", [c](const RouteState&) -> QWidget* { return new AgentHomeScreen(*c); }},
      {"/agent/register-entity", [c](const RouteState&) -> QWidget* { return new AgentRegisterEntityScreen(*c); }},
      {"/agent/reset-password", [c](const RouteState&) -> QWidget* { return new AgentResetPasswordScreen(*c); }},
      {"/change-password",
       [c](const RouteState& state) -> QWidget* {
         // Only the exact text "true" sets forced; a missing parameter, "True" or "1" all give
         // false.
         const bool forced = state.queryParameter("forced") == QStringLiteral("true");
         return new ChangePasswordScreen(*c, forced);
       }},
      {"/profile/edit", [c](const RouteState&) -> QWidget* { return new ProfileEditScreen(*c); }},
      {"/staff", [c](const RouteState&) -> QWidget* { return new StaffListScreen(*c); }},
      {"/staff/invite", [c](const RouteState&) -> QWidget* { return new InviteStaffScreen(*c); }},
      {"/branches", [c](const RouteState&) -> QWidget* { return new BranchManagementScreen(*c); }},
      {"/sales/new", [c](const RouteState&) -> QWidget* { return new NewSaleScreen(*c); }},
      {"/sales/orders/:id",
       [c](const RouteState& state) -> QWidget* { return new OrderDetailScreen(*c, state.pathParameter("id")); }},
      {"/customers", [c](const RouteState&) -> QWidget* { return new CustomerListScreen(*c); }},
      editPage<CustomerFormScreen, Customer>(c, "/customers/new"),
      // Opened without its customer (a link, a customer past the pages the book has read): the
      // form reads it by its id.
      {"/customers/:id/edit",
       [c](const RouteState& state) -> QWidget* {
         // A carried Customer takes precedence; otherwise the id from the path is passed, so the
         // edit also opens from a plain link.
         if (const Customer* carried = state.extraAs<Customer>()) return new CustomerFormScreen(*c, *carried);
         return new CustomerFormScreen(*c, state.pathParameter("id"));
       }},
      {"/inventory/bulk-import", [c](const RouteState&) -> QWidget* { return new BulkImportScreen(*c); }},
      editPage<ProductFormScreen, Product>(c, "/inventory/products/new"),
      {"/inventory/products/:id",
       [c](const RouteState& state) -> QWidget* { return new ProductDetailScreen(*c, state.pathParameter("id")); }},
      editPage<ProductFormScreen, Product>(c, "/inventory/products/:id/edit"),
      editPage<ServiceFormScreen, Service>(c, "/services/new"),
      editPage<ServiceFormScreen, Service>(c, "/services/:id/edit"),
      {"/invoices", [c](const RouteState&) -> QWidget* { return new InvoiceListScreen(*c); }},
      {"/invoices/:id",
       [c](const RouteState& state) -> QWidget* { return new InvoiceDetailScreen(*c, state.pathParameter("id")); }},
      {"/expenses", [c](const RouteState&) -> QWidget* { return new ExpenseListScreen(*c); }},
      editPage<ExpenseFormScreen, Expense>(c, "/expenses/new"),
      editPage<ExpenseFormScreen, Expense>(c, "/expenses/:id/edit"),
      {"/tax-rates", [c](const RouteState&) -> QWidget* { return new TaxRateScreen(*c); }},
      {"/reports", [c](const RouteState&) -> QWidget* { return new ReportsScreen(*c); }},
      {"/daily-reports/:id",
       [c](const RouteState& state) -> QWidget* { return new DailyReportDetailScreen(*c, state.pathParameter("id")); }},
      {"/audit-logs", [c](const RouteState&) -> QWidget* { return new AuditLogScreen(*c); }},
      {"/audit-logs/:id",
       [c](const RouteState& state) -> QWidget* { return new AuditLogDetailScreen(*c, state.pathParameter("id")); }},
  };
  return routes;
}

RouterConfig routerConfig(ProviderContainer& container, StoredSessionReader reader) {
  RouterConfig config;
  config.routes = routeTable(container);
  config.initialLocation = QStringLiteral("/");
  // The reader is moved into the lambda once, and each redirect hands a copy of it to the
  // coroutine, so every pending redirect owns its own reader.
  config.redirect = [reader = std::move(reader)](RouteState state) { return redirect(reader, std::move(state)); };
  config.redirectLimit = 5;
  return config;
}

}  // namespace AppRoutes

RouterConfig applicationRouterConfig(ProviderContainer& container) {
  // The secure storage is fetched from the container only once, here; each later call of the
  // reader reads the session from that same store.
  StoredSessionReader reader = [store = container.read(secureStorageProvider)] {
    return SessionRedirect::readStoredSession(store);
  };
  return AppRoutes::routerConfig(container, std::move(reader));
}
