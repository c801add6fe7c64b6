#include "models/accounting_models.h"

#include "utils/json_dates.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

Expense Expense::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Expense";
  Expense e;
  e.id = json::requireString(json, QStringLiteral("id"), where);
  e.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  e.categoryId = json::optionalString(json, QStringLiteral("category_id"), where);
  e.categoryName = json::optionalString(json, QStringLiteral("category_name"), where);
  e.description = json::requireString(json, QStringLiteral("description"), where);
  e.amount = parseDouble(json.value(QStringLiteral("amount")));
  e.receiptRef = json::optionalString(json, QStringLiteral("receipt_ref"), where);
  e.incurredAt = json::requireDate(json, QStringLiteral("incurred_at"), where);
  e.createdAt = json::optionalDate(json, QStringLiteral("created_at"), where);
  return e;
}

SalesSummaryReport SalesSummaryReport::fromJson(const QJsonObject& json) {
  SalesSummaryReport r;
  r.totalSales = parseDouble(json.value(QStringLiteral("total_sales")));
  r.totalOrders = parseInt(json.value(QStringLiteral("total_orders")));
  r.totalTax = parseDouble(json.value(QStringLiteral("total_tax")));
  r.averageOrderValue = parseDouble(json.value(QStringLiteral("average_order_value")));
  return r;
}

Payment Payment::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Payment";
  Payment p;
  p.id = json::requireString(json, QStringLiteral("id"), where);
  p.invoiceId = json::requireString(json, QStringLiteral("invoice_id"), where);
  p.amount = parseDouble(json.value(QStringLiteral("amount")));
  p.method = json::requireString(json, QStringLiteral("method"), where);
  p.mobileRef = json::optionalString(json, QStringLiteral("mobile_ref"), where);
  p.paidAt = json::requireDate(json, QStringLiteral("paid_at"), where);
  return p;
}

OrderedJsonObject Payment::toJson() const {
  return OrderedJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("invoice_id"), invoiceId},
      {QStringLiteral("amount"), amount},
      {QStringLiteral("method"), method},
      {QStringLiteral("mobile_ref"), orNull(mobileRef)},
      {QStringLiteral("paid_at"), paidAt.isValid() ? QJsonValue(paidAt.toString(Qt::ISODateWithMs)) : QJsonValue()},
  };
}
