#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "utils/ordered_json.h"
#include "utils/quantity.h"

// A product of the catalog, with the stock and expiry rules every view applies to it.
struct Product {
  QString id;
  QString tenantId;
  std::optional<QString> categoryId;
  std::optional<QString> supplierId;
  QString sku;
  QString name;
  QString unit;
  std::optional<double> costPrice;
  double sellingPrice = 0.0;
  qint64 reorderLevel = 0;
  bool isActive = true;
  std::optional<double> stockQuantity;  // absent: no stock figure; read from the server or the
                                        // local table rounded to six decimals
  std::optional<QDateTime> expiryDate;

  // Stock classes (they do not look at isActive), on the stock rounded to six decimals. No stock
  // figure is neither low nor out.
  bool isOutOfStock() const { return stockQuantity && roundQuantity(*stockQuantity) <= 0; }
  bool isLowStock() const {
    if (!stockQuantity) return false;
    const double stock = roundQuantity(*stockQuantity);
    return stock > 0 && stock <= double(reorderLevel);
  }

  // Expiry rules, for active products with a stock above 0 and an expiry date only; days are
  // local calendar days of the clock's today.
  bool isExpired() const;
  bool isExpiringSoon() const;
  bool needsExpiryAttention() const { return isExpired() || isExpiringSoon(); }
  // The same rules against a given day, for code that must not read the clock (a worker thread).
  bool isExpired(QDate today) const;
  bool isExpiringSoon(QDate today) const;
  bool needsExpiryAttention(QDate today) const { return isExpired(today) || isExpiringSoon(today); }

  // Fails (JsonTypeError) when "id", "tenant_id", "sku", "name" or "unit" is not a text.
  static Product fromJson(const QJsonObject& json);
  // The server's keys in its order; category, supplier and cost only when set, "expiry_date"
  // always (year-month-day text or null). The stock figure is never written.
  OrderedJsonObject toJson() const;

 private:
  std::optional<QDate> expiryDay() const;
  bool expiryRulesApply() const;
};

// A product category.
// The catalog's stock filter, in the order the catalog offers it.
enum class ProductStockFilter { all, lowStock, expiring };

// "ProductStockFilter.all", "ProductStockFilter.lowStock", "ProductStockFilter.expiring".
QString toString(ProductStockFilter filter);

struct Category {
  QString id;
  QString name;
  QString tenantId;

  // "id", "name" and "tenant_id" are required texts (JsonTypeError otherwise).
  static Category fromJson(const QJsonObject& json);

  bool operator==(const Category&) const = default;
};

// The outcome of a bulk product import: the server's counts, one line per refused row
// ("Row 3 (Sugar): Duplicate SKU") in the order of its results, and the positions in the request
// (from 0) of the items the server answered "ok", in the same order.
struct BulkCreateResult {
  // One refused item: its position in the request (from 0), the product name the server gave
  // (empty without one) and its error text (empty without one).
  struct Refusal {
    qint64 index = 0;
    QString name;
    QString error;
  };

  qint64 created = 0;
  qint64 failed = 0;
  QStringList errors;
  QList<qint64> okIndexes;
  QList<Refusal> refusals;  // the same rows as `errors`, as data

  static BulkCreateResult fromJson(const QJsonObject& json);
};
