#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

#include "models/inventory_models.h"

// The catalog's stock filter, in the order the catalog offers it.
enum class ProductStockFilter { all, lowStock, expiring };

// "ProductStockFilter.all", "ProductStockFilter.lowStock", "ProductStockFilter.expiring".
QString toString(ProductStockFilter filter);

// What the catalog list is narrowed by. The search is used as typed (not trimmed).
struct ProductFilter {
  std::optional<QString> categoryId = std::nullopt;
  ProductStockFilter stock = ProductStockFilter::all;
  QString search = {};

  bool operator==(const ProductFilter&) const = default;
};

// One list of active local products (in the order given, by name) with what every view derives
// from it, worked out once when the list arrives: the stock and expiry counters and the lower-cased
// names and SKUs the searches run over. Immutable and free of QObjects and of the process clock
// (the day is given), so it can be built on the database worker and shared between states.
class ProductCatalog {
 public:
  static std::shared_ptr<const ProductCatalog> build(QList<Product> products, QDate today);

  const QList<Product>& products() const { return products_; }
  // The day the expiry rules were applied for.
  QDate today() const { return today_; }

  // Counted over all products, whatever a filter shows.
  int lowStockCount() const { return lowStockCount_; }
  int outOfStockCount() const { return outOfStockCount_; }
  int expiringCount() const { return expiringCount_; }

  // The products the filter keeps, in list order: the category, then the stock filter, then the
  // search (contained, ignoring case, in the name or the SKU; an empty search keeps all). The
  // pointers point into products() and live as long as this catalog.
  QList<const Product*> filtered(const ProductFilter& filter) const;

  // At most `n` products whose name contains `query` ignoring case, in list order; an empty query
  // gives the first `n` products.
  QList<const Product*> firstNameMatches(QStringView query, int n) const;

 private:
  ProductCatalog(QList<Product> products, QDate today);

  enum Mark : quint8 { lowStock = 1, expiring = 2 };

  QList<Product> products_;
  QDate today_;
  std::vector<QString> lowerNames_;
  std::vector<QString> lowerSkus_;
  std::vector<quint8> marks_;  // Mark bits per product
  int lowStockCount_ = 0;
  int outOfStockCount_ = 0;
  int expiringCount_ = 0;
};
