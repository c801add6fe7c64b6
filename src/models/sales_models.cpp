#include "models/sales_models.h"

#include "utils/json_dates.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

QString SaleOrder::shortNumber() const {
  if (orderNumber) return *orderNumber;
  return id.left(8).toUpper();
}

SaleOrder SaleOrder::fromJson(const QJsonObject& json) {
  constexpr const char* where = "SaleOrder";
  SaleOrder o;
  o.id = json::requireString(json, QStringLiteral("id"), where);
  o.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  o.customerId = json::optionalString(json, QStringLiteral("customer_id"), where);
  o.customerName = json::optionalString(json, QStringLiteral("customer_name"), where);
  o.orderNumber = json::optionalString(json, QStringLiteral("order_number"), where);
  o.saleType = json::stringOr(json, QStringLiteral("sale_type"), QStringLiteral("cash"), where);
  o.status = json::requireString(json, QStringLiteral("status"), where);
  o.totalAmount = parseDouble(json.value(QStringLiteral("total_amount")));
  o.taxAmount = parseDoubleOrNull(json.value(QStringLiteral("tax_amount")));
  o.subtotal = parseDoubleOrNull(json.value(QStringLiteral("subtotal")));
  o.paymentMethod = json::optionalString(json, QStringLiteral("payment_method"), where);
  o.notes = json::optionalString(json, QStringLiteral("notes"), where);
  o.invoiceId = json::optionalString(json, QStringLiteral("invoice_id"), where);
  o.orderedAt = json::optionalDate(json, QStringLiteral("ordered_at"), where);
  o.createdAt = json::optionalDate(json, QStringLiteral("created_at"), where);
  o.updatedAt = json::optionalDate(json, QStringLiteral("updated_at"), where);
  return o;
}
