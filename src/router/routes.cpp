#include "router/routes.h"

#include <QUrl>

namespace Routes {

QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

QString splash() { return QStringLiteral("/"); }
QString onboarding() { return QStringLiteral("/onboarding"); }
QString login() { return QStringLiteral("/login"); }
QString registerBusiness() { return QStringLiteral("/register"); }
QString forgotPassword() { return QStringLiteral("/forgot-password"); }

QString home() { return QStringLiteral("/home"); }
QString agent() { return QStringLiteral("/agent"); }
QString agentRegisterEntity() { return QStringLiteral("/agent/register-entity"); }
QString agentResetPassword() { return QStringLiteral("/agent/reset-password"); }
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
QString saleOrder(const QString& id) { return QStringLiteral("/sales/orders/") + segment(id); }
QString customers() { return QStringLiteral("/customers"); }
QString newCustomer() { return QStringLiteral("/customers/new"); }
QString editCustomer(const QString& id) { return QStringLiteral("/customers/%1/edit").arg(segment(id)); }
QString bulkImport() { return QStringLiteral("/inventory/bulk-import"); }
QString newProduct() { return QStringLiteral("/inventory/products/new"); }
QString product(const QString& id) { return QStringLiteral("/inventory/products/") + segment(id); }
QString editProduct(const QString& id) { return QStringLiteral("/inventory/products/%1/edit").arg(segment(id)); }
QString newService() { return QStringLiteral("/services/new"); }
QString editService(const QString& id) { return QStringLiteral("/services/") + segment(id) + QStringLiteral("/edit"); }
QString invoices() { return QStringLiteral("/invoices"); }
QString invoice(const QString& id) { return QStringLiteral("/invoices/") + segment(id); }
QString expenses() { return QStringLiteral("/expenses"); }
QString newExpense() { return QStringLiteral("/expenses/new"); }
QString editExpense(const QString& id) { return QStringLiteral("/expenses/%1/edit").arg(segment(id)); }

QString reports() { return QStringLiteral("/reports"); }
QString dailyReport(const QString& id) { return QStringLiteral("/daily-reports/") + segment(id); }
QString auditLogs() { return QStringLiteral("/audit-logs"); }
QString auditLog(const QString& id) { return QStringLiteral("/audit-logs/") + segment(id); }

}  // namespace Routes
