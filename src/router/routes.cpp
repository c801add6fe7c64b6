/*
 * Builds the location strings the program navigates to, one function per page. Fixed pages return
 * literals. Pages for one record pass the id through pathSegment before splicing it into the path.
 * RoutePattern::match percent-decodes each segment, so a ":id" segment hands the page the id back.
 */
#include "router/routes.h"

#include "utils/path_segment.h"

namespace Routes {

// The splash is the root; splitLocation keeps a lone "/" as the path, so it matches a pattern with
// no segments.
QString splash() { return QStringLiteral("/"); }
QString onboarding() { return QStringLiteral("/onboarding"); }
QString login() { return QStringLiteral("/login"); }
QString registerBusiness() { return QStringLiteral("/register"); }
QString forgotPassword() { return QStringLiteral("/forgot-password"); }

QString home() { return QStringLiteral("/home"); }
// Every agent page sits at or below "/agent", which is exactly what SessionRedirect::isAgentRoute
// tests.
QString agent() { return QStringLiteral("/agent"); }
QString agentRegisterEntity() { return QStringLiteral("/agent/register-entity"); }
QString agentResetPassword() { return QStringLiteral("/agent/reset-password"); }
// The flag travels as a query value, not a path segment, so both forms reach the one
// "/change-password" route and differ only in queryParameter("forced"); redirectFor sends a
// must-change session to the forced form.
QString changePassword(bool forced) {
  return forced ? QStringLiteral("/change-password?forced=true") : QStringLiteral("/change-password");
}

QString businessEdit() { return QStringLiteral("/business/edit"); }
QString helpSupport() { return QStringLiteral("/help-support"); }
QString syncErrors() { return QStringLiteral("/sync-errors"); }
QString notifications() { return QStringLiteral("/notifications"); }
QString profileEdit() { return QStringLiteral("/profile/edit"); }
QString staff() { return QStringLiteral("/staff"); }
QString staffInvite() { return QStringLiteral("/staff/invite"); }
QString branches() { return QStringLiteral("/branches"); }
QString taxRates() { return QStringLiteral("/tax-rates"); }

QString newSale() { return QStringLiteral("/sales/new"); }
// For example, saleOrder("7") gives "/sales/orders/7", which a "/sales/orders/:id" pattern matches
// with id "7".
QString saleOrder(const QString& id) { return QStringLiteral("/sales/orders/") + pathSegment(id); }
QString customers() { return QStringLiteral("/customers"); }
QString newCustomer() { return QStringLiteral("/customers/new"); }
// The single %1 marker takes the encoded id, so editCustomer("c1") gives "/customers/c1/edit".
QString editCustomer(const QString& id) { return QStringLiteral("/customers/%1/edit").arg(pathSegment(id)); }
QString bulkImport() { return QStringLiteral("/inventory/bulk-import"); }
QString newProduct() { return QStringLiteral("/inventory/products/new"); }
QString product(const QString& id) { return QStringLiteral("/inventory/products/") + pathSegment(id); }
QString editProduct(const QString& id) { return QStringLiteral("/inventory/products/%1/edit").arg(pathSegment(id)); }
QString newService() { return QStringLiteral("/services/new"); }
QString editService(const QString& id) { return QStringLiteral("/services/") + pathSegment(id) + QStringLiteral("/edit"); }
QString invoices() { return QStringLiteral("/invoices"); }
QString invoice(const QString& id) { return QStringLiteral("/invoices/") + pathSegment(id); }
QString expenses() { return QStringLiteral("/expenses"); }
QString newExpense() { return QStringLiteral("/expenses/new"); }
QString editExpense(const QString& id) { return QStringLiteral("/expenses/%1/edit").arg(pathSegment(id)); }

QString reports() { return QStringLiteral("/reports"); }
QString dailyReport(const QString& id) { return QStringLiteral("/daily-reports/") + pathSegment(id); }
QString auditLogs() { return QStringLiteral("/audit-logs"); }
// Entries below "/audit-logs/" count as owner routes in the redirect, so a non-owner is turned
// away before this page opens.
QString auditLog(const QString& id) { return QStringLiteral("/audit-logs/") + pathSegment(id); }

}  // namespace Routes
