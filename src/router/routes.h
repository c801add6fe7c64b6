#pragma once

#include <QString>

// The locations of the application's pages. Screens, widgets and providers navigate through
// these builders, never through path literals; an id placed into a path is percent-encoded
// here, so an id holding "/", "?" or a space still reaches its page whole.
namespace Routes {

// Signed out.
QString splash();
QString onboarding();
QString login();
// What a navigation to login() may carry as its extra value: the identifier to fill in.
struct LoginPrefill {
  QString identifier;
};
QString registerBusiness();
QString forgotPassword();

// The signed-in homes.
QString home();
QString agent();
QString agentRegisterEntity();
QString agentResetPassword();
// The password change; `forced` when the user may not leave it before changing.
QString changePassword(bool forced = false);

// Account, business and settings.
QString businessEdit();
QString helpSupport();
QString syncErrors();
QString notifications();
QString profileEdit();
QString staff();
QString staffInvite();
QString branches();
QString taxRates();

// Sales, customers, stock, invoices, expenses.
QString newSale();
QString saleOrder(const QString& id);
QString customers();
QString newCustomer();
QString editCustomer(const QString& id);
QString bulkImport();
QString newProduct();
QString product(const QString& id);
QString editProduct(const QString& id);
QString newService();
QString editService(const QString& id);
QString invoices();
QString invoice(const QString& id);
QString expenses();
QString newExpense();
QString editExpense(const QString& id);

// Reports and audit.
QString reports();
QString dailyReport(const QString& id);
QString auditLogs();
QString auditLog(const QString& id);

}  // namespace Routes
