/*
 * Converts sale orders, their lines and customers between server JSON and the order-keeping writer
 * form. Readers use json:: helpers that throw JsonTypeError on a wrong type, and parseDouble or
 * parseDoubleOrNull for amounts. An order's lines are read through SaleOrderItem::fromJson, so one
 * malformed line fails the whole order. Writers treat unset fields in two ways: the local helpers
 * leave the key out, while orNull keeps it as null. copyWith and shortNumber derive a new order
 * and a display number.
 */
#include "models/sales_models.h"

#include <QJsonArray>

#include "utils/json_dates.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

// An unset time leaves the key out; a set one is written through isoTimeText.
void insertTimeIfSet(OrderedJsonObject& json, const QString& key, const std::optional<QDateTime>& time) {
  if (time) json.insert(key, isoTimeText(*time));
}

// An unset text leaves the key out rather than writing null.
void insertIfSet(OrderedJsonObject& json, const QString& key, const std::optional<QString>& text) {
  if (text) json.insert(key, *text);
}

}  // namespace

SaleOrderItem SaleOrderItem::fromJson(const QJsonObject& json) {
  constexpr const char* where = "SaleOrderItem";
  SaleOrderItem item;
  item.id = json::requireString(json, QStringLiteral("id"), where);
  item.saleOrderId = json::optionalString(json, QStringLiteral("sale_order_id"), where);
  item.productId = json::optionalString(json, QStringLiteral("product_id"), where);
  item.serviceId = json::optionalString(json, QStringLiteral("service_id"), where);
  item.productName = json::optionalString(json, QStringLiteral("product_name"), where);
  item.productUnit = json::optionalString(json, QStringLiteral("product_unit"), where);
  item.quantity = parseDouble(json.value(QStringLiteral("quantity")));
  item.unitPrice = parseDouble(json.value(QStringLiteral("unit_price")));
  item.discount = parseDouble(json.value(QStringLiteral("discount")));
  // Older answers name the line's amount "total_price".
  const QJsonValue lineTotal = json.value(QStringLiteral("line_total"));
  // line_total wins when present. Only when json::isAbsent reports it absent is total_price read;
  // the writer always emits line_total, so output read back never needs the fallback.
  item.lineTotal = parseDouble(json::isAbsent(lineTotal) ? json.value(QStringLiteral("total_price")) : lineTotal);
  return item;
}

OrderedJsonObject SaleOrderItem::toJson() const {
  // Optional ids and names are written only when set; the four amounts are always written.
  OrderedJsonObject json{{QStringLiteral("id"), id}};
  insertIfSet(json, QStringLiteral("sale_order_id"), saleOrderId);
  insertIfSet(json, QStringLiteral("product_id"), productId);
  insertIfSet(json, QStringLiteral("service_id"), serviceId);
  insertIfSet(json, QStringLiteral("product_name"), productName);
  insertIfSet(json, QStringLiteral("product_unit"), productUnit);
  json.insert(QStringLiteral("quantity"), quantity);
  json.insert(QStringLiteral("unit_price"), unitPrice);
  json.insert(QStringLiteral("discount"), discount);
  json.insert(QStringLiteral("line_total"), lineTotal);
  return json;
}

Customer Customer::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Customer";
  Customer c;
  c.id = json::requireString(json, QStringLiteral("id"), where);
  c.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  c.name = json::requireString(json, QStringLiteral("name"), where);
  c.email = json::optionalString(json, QStringLiteral("email"), where);
  c.phone = json::optionalString(json, QStringLiteral("phone"), where);
  c.address = json::optionalString(json, QStringLiteral("address"), where);
  c.isActive = json::boolOr(json, QStringLiteral("is_active"), true, where);
  // Timestamps go through optionalDate, so a customer without them still reads.
  c.createdAt = json::optionalDate(json, QStringLiteral("created_at"), where);
  c.updatedAt = json::optionalDate(json, QStringLiteral("updated_at"), where);
  return c;
}

OrderedJsonObject Customer::toJson() const {
  // The contact fields are kept as null when unset; the two times are appended after them, and
  // only when set.
  OrderedJsonObject json{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("name"), name},
      {QStringLiteral("email"), orNull(email)},
      {QStringLiteral("phone"), orNull(phone)},
      {QStringLiteral("address"), orNull(address)},
      {QStringLiteral("is_active"), isActive},
  };
  insertTimeIfSet(json, QStringLiteral("created_at"), createdAt);
  insertTimeIfSet(json, QStringLiteral("updated_at"), updatedAt);
  return json;
}

QString SaleOrder::shortNumber() const {
  if (orderNumber) return *orderNumber;
  // Without a server order number, the first eight characters of the id are upper-cased:
  // "3fa85f64-5717-..." gives "3FA85F64". An id shorter than eight characters is used whole.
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
  // sale_type defaults to "cash" when absent, while status is required.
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
  // A missing "items" leaves items as nullopt, while an empty list gives a set but empty list;
  // toJson keeps that difference by writing "items" only when set.
  if (const auto lines = json::optionalArray(json, QStringLiteral("items"), where)) {
    QList<SaleOrderItem> items;
    items.reserve(lines->size());
    for (const auto& element : *lines) items << SaleOrderItem::fromJson(json::objectElement(element, where));
    o.items = std::move(items);
  }
  return o;
}

OrderedJsonObject SaleOrder::toJson() const {
  // Only these keys and the times are written. saleType, orderNumber, subtotal, paymentMethod,
  // invoiceId and orderedAt are not, so reading the output back gives their defaults.
  OrderedJsonObject json{
      {QStringLiteral("id"), id},
      {QStringLiteral("tenant_id"), tenantId},
      {QStringLiteral("customer_id"), orNull(customerId)},
      {QStringLiteral("customer_name"), orNull(customerName)},
      {QStringLiteral("status"), status},
      {QStringLiteral("total_amount"), totalAmount},
      {QStringLiteral("tax_amount"), orNull(taxAmount)},
      {QStringLiteral("notes"), orNull(notes)},
  };
  insertTimeIfSet(json, QStringLiteral("created_at"), createdAt);
  insertTimeIfSet(json, QStringLiteral("updated_at"), updatedAt);
  if (items) {
    QJsonArray lines;
    // Each line goes through SaleOrderItem::toJson and becomes a plain QJsonObject inside the
    // array.
    for (const auto& item : *items) lines.append(item.toJson().toObject());
    json.insert(QStringLiteral("items"), lines);
  }
  return json;
}

// Replaces the lines wholesale: an empty list gives a set, empty items, not nullopt.
SaleOrder SaleOrder::copyWith(QList<SaleOrderItem> lines) const {
  SaleOrder copy = *this;
  copy.items = std::move(lines);
  return copy;
}
