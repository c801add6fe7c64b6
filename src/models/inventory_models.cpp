#include "models/inventory_models.h"

#include "platform/clock.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {
QDate today() { return Clock::instance().now().toLocalTime().date(); }
}  // namespace

std::optional<QDate> Product::expiryDay() const {
  if (!expiryDate || !expiryDate->isValid()) return std::nullopt;
  // The calendar day as written: a date-only text reads as local midnight, so no conversion.
  return expiryDate->date();
}

bool Product::expiryRulesApply() const { return isActive && stockQuantity && *stockQuantity > 0 && expiryDay(); }

bool Product::isExpired() const { return isExpired(today()); }

bool Product::isExpiringSoon() const { return isExpiringSoon(today()); }

bool Product::isExpired(QDate day) const { return expiryRulesApply() && *expiryDay() < day; }

bool Product::isExpiringSoon(QDate day) const {
  if (!expiryRulesApply() || isExpired(day)) return false;
  return *expiryDay() <= day.addDays(30);
}

Product Product::fromJson(const QJsonObject& json) {
  constexpr const char* where = "Product";
  Product p;
  p.id = json::requireString(json, QStringLiteral("id"), where);
  p.tenantId = json::requireString(json, QStringLiteral("tenant_id"), where);
  p.categoryId = json::optionalString(json, QStringLiteral("category_id"), where);
  p.supplierId = json::optionalString(json, QStringLiteral("supplier_id"), where);
  p.sku = json::requireString(json, QStringLiteral("sku"), where);
  p.name = json::requireString(json, QStringLiteral("name"), where);
  p.unit = json::requireString(json, QStringLiteral("unit"), where);
  p.costPrice = parseDoubleOrNull(json.value(QStringLiteral("cost_price")));
  p.sellingPrice = parseDouble(json.value(QStringLiteral("selling_price")));
  p.reorderLevel = parseInt(json.value(QStringLiteral("reorder_level")));
  p.isActive = json::boolOr(json, QStringLiteral("is_active"), true, where);
  p.stockQuantity = parseDoubleOrNull(json.value(QStringLiteral("stock_quantity")));
  p.expiryDate = parseDate(json.value(QStringLiteral("expiry_date")));
  return p;
}
