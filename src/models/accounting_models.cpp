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
