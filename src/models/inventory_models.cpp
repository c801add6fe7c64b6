/*
 * Implements the product rules and readers: expiry checks against the clock's local today or
 * against a given day, product and category reading, and flattening the server's bulk-import
 * answer. The no-argument expiry checks only fetch today and delegate to the dated forms. The
 * dated forms all pass through expiryRulesApply, so inactive, stockless or undated products are
 * never expired or expiring. Product::fromJson rounds the stock once on the way in; toJson writes
 * the server's keys and leaves the stock out.
 */
#include "models/inventory_models.h"

#include "platform/clock.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {
// The local calendar day of the shared Clock, so whatever sets Clock::instance() decides which day
// the expiry checks use.
QDate today() { return Clock::instance().now().toLocalTime().date(); }
}  // namespace

std::optional<QDate> Product::expiryDay() const {
  // An absent or invalid expiry gives no day, and expiryRulesApply then rejects the product.
  if (!expiryDate || !expiryDate->isValid()) return std::nullopt;
  // The calendar day as written: a date-only text reads as local midnight, so no conversion.
  return expiryDate->date();
}

bool Product::expiryRulesApply() const {
  // All four conditions must hold. Stock is compared after roundQuantity, so a residue such as
  // 0.0000001, which rounds to 0 at six decimals, counts as no stock.
  return isActive && stockQuantity && roundQuantity(*stockQuantity) > 0 && expiryDay();
}

bool Product::isExpired() const { return isExpired(today()); }

bool Product::isExpiringSoon() const { return isExpiringSoon(today()); }

// Strictly before the day: with day D, an expiry on D is not expired yet, though it is expiring
// soon.
bool Product::isExpired(QDate day) const { return expiryRulesApply() && *expiryDay() < day; }

bool Product::isExpiringSoon(QDate day) const {
  // Expired products are excluded first, so the two flags never hold together. With day D, an
  // expiry on D+30 is still soon and D+31 is not.
  if (!expiryRulesApply() || isExpired(day)) return false;
  return *expiryDay() <= day.addDays(30);
}

Product Product::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Product";
  // Latin-1 keys: a product list of thousands is read on the UI thread.
  Product p;
  p.id = json::requireString(json, QLatin1String("id"), where);
  p.tenantId = json::requireString(json, QLatin1String("tenant_id"), where);
  p.categoryId = json::optionalString(json, QLatin1String("category_id"), where);
  p.supplierId = json::optionalString(json, QLatin1String("supplier_id"), where);
  p.sku = json::requireString(json, QLatin1String("sku"), where);
  p.name = json::requireString(json, QLatin1String("name"), where);
  p.unit = json::requireString(json, QLatin1String("unit"), where);
  p.costPrice = parseDoubleOrNull(json.value(QLatin1String("cost_price")));
  p.sellingPrice = parseDouble(json.value(QLatin1String("selling_price")));
  p.reorderLevel = parseInt(json.value(QLatin1String("reorder_level")));
  // Only the five required texts, the two ids and is_active go through the json:: type checks;
  // numbers and the expiry date are read with the parse helpers.
  p.isActive = json::boolOr(json, QLatin1String("is_active"), true, where);
  p.stockQuantity = parseDoubleOrNull(json.value(QLatin1String("stock_quantity")));
  // Rounded once on reading, so the stored figure already equals what the stock and expiry rules
  // compute.
  if (p.stockQuantity) p.stockQuantity = roundQuantity(*p.stockQuantity);
  p.expiryDate = parseDate(json.value(QLatin1String("expiry_date")));
  return p;
}

OrderedJsonObject Product::toJson() const {
  // category_id, supplier_id and cost_price are left out when unset rather than written as null;
  // expiry_date is always written, as null when dateToApi gives nothing.
  OrderedJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("tenant_id"), tenantId}};
  if (categoryId) json.insert(QStringLiteral("category_id"), *categoryId);
  if (supplierId) json.insert(QStringLiteral("supplier_id"), *supplierId);
  json.insert(QStringLiteral("sku"), sku);
  json.insert(QStringLiteral("name"), name);
  json.insert(QStringLiteral("unit"), unit);
  if (costPrice) json.insert(QStringLiteral("cost_price"), *costPrice);
  json.insert(QStringLiteral("selling_price"), sellingPrice);
  json.insert(QStringLiteral("reorder_level"), reorderLevel);
  json.insert(QStringLiteral("is_active"), isActive);
  const std::optional<QString> expiry = dateToApi(expiryDate);
  json.insert(QStringLiteral("expiry_date"), expiry ? QJsonValue(*expiry) : QJsonValue(QJsonValue::Null));
  return json;
}

Category Category::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Category";
  return Category{json::requireString(json, QStringLiteral("id"), where),
                  json::requireString(json, QStringLiteral("name"), where),
                  json::requireString(json, QStringLiteral("tenant_id"), where)};
}

BulkCreateResult BulkCreateResult::fromJson(const QJsonObject& json) {
  BulkCreateResult result;
  result.created = parseInt(json.value(QStringLiteral("created")));
  result.failed = parseInt(json.value(QStringLiteral("failed")));
  // A missing or non-array "results" gives an empty array, so nothing is added. A non-object
  // element reads as an empty object: index 0, not ok, and no name or error.
  for (const auto& element : json.value(QStringLiteral("results")).toArray()) {
    const QJsonObject entry = element.toObject();
    // The index is read as a double and truncated; a missing index gives 0.
    const qint64 index = qint64(entry.value(QStringLiteral("index")).toDouble(0.0));
    // Only a JSON true counts as accepted; a "true" text or the number 1 takes the refusal path.
    if (entry.value(QStringLiteral("ok")) == QJsonValue(true)) {
      result.okIndexes << index;
      continue;
    }
    const QJsonValue name = entry.value(QStringLiteral("product")).toObject().value(QStringLiteral("name"));
    const QJsonValue error = entry.value(QStringLiteral("error"));
    const Refusal refusal{index, name.isString() ? name.toString() : QString(),
                          error.isString() ? error.toString() : QString()};
    // The label counts rows from 1: index 2 gives "Row 3", a name gives "Row 3 (Sugar)", and a
    // missing error ends in ": Unknown error".
    QString label = QStringLiteral("Row %1").arg(index + 1);
    if (!refusal.name.isEmpty()) label += QStringLiteral(" (%1)").arg(refusal.name);
    result.errors << label + QStringLiteral(": ") +
                         (refusal.error.isEmpty() ? QStringLiteral("Unknown error") : refusal.error);
    result.refusals << refusal;
  }
  return result;
}

// The final return is reached only for a value outside the three enumerators.
QString toString(ProductStockFilter filter) {
  switch (filter) {
    case ProductStockFilter::all:
      return QStringLiteral("ProductStockFilter.all");
    case ProductStockFilter::lowStock:
      return QStringLiteral("ProductStockFilter.lowStock");
    case ProductStockFilter::expiring:
      return QStringLiteral("ProductStockFilter.expiring");
  }
  return {};
}
