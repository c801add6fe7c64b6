/*
 * Builds the immutable product catalog and answers its list queries. build wraps the private
 * constructor in a shared pointer whose deleter frees large lists on a pool thread. The
 * constructor walks the products once and keeps parallel vectors indexed like products_:
 * lower-cased names, lower-cased SKUs and one mark byte per product, plus three counters. filtered
 * and firstNameMatches scan those vectors rather than lower-casing texts or re-running the stock
 * rules.
 */
#include "models/product_catalog.h"

#include <QThreadPool>

#include <utility>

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

std::shared_ptr<const ProductCatalog> ProductCatalog::build(QList<Product> products, QDate today) {
  // Freeing a shop's whole list (hundreds of thousands of texts) takes tens of milliseconds; the
  // last owner is usually a state replaced on the UI thread, so a large catalog is freed on a
  // pool thread instead.
  constexpr qsizetype freedInPlaceBelow = 2000;
  // The deleter runs on whichever thread drops the last reference. Below 2000 products, for
  // example 150, it deletes there. At 2000 or more, for example 5000, it queues the deletion on
  // the global pool, capturing the raw pointer.
  return std::shared_ptr<const ProductCatalog>(new ProductCatalog(std::move(products), today),
                                               [](const ProductCatalog* catalog) {
                                                 if (catalog->products_.size() < freedInPlaceBelow) {
                                                   delete catalog;
                                                   return;
                                                 }
                                                 QThreadPool::globalInstance()->start([catalog] { delete catalog; });
                                               });
}

ProductCatalog::ProductCatalog(QList<Product> products, QDate today) : products_(std::move(products)), today_(today) {
  // All three vectors get exactly products_.size() entries, in the same order; filtered and
  // firstNameMatches index them with the product's position.
  const auto count = static_cast<size_t>(products_.size());
  lowerNames_.reserve(count);
  lowerSkus_.reserve(count);
  marks_.reserve(count);
  for (const Product& p : std::as_const(products_)) {
    lowerNames_.push_back(p.name.toLower());
    lowerSkus_.push_back(p.sku.toLower());
    quint8 mark = 0;
    if (p.isLowStock()) {
      mark |= lowStock;
      ++lowStockCount_;
    }
    // Out-of-stock is counted but not marked, so no stock filter selects it.
    if (p.isOutOfStock()) ++outOfStockCount_;
    // Uses the day passed to build, not the clock, so the marks stay fixed for the catalog's life.
    if (p.needsExpiryAttention(today_)) {
      mark |= expiring;
      ++expiringCount_;
    }
    marks_.push_back(mark);
  }
}

QList<const Product*> ProductCatalog::filtered(const ProductFilter& filter) const {
  // ProductStockFilter::all maps to 0, which switches the mark test below off.
  const quint8 wanted = filter.stock == ProductStockFilter::lowStock   ? lowStock
                        : filter.stock == ProductStockFilter::expiring ? expiring
                                                                       : 0;
  const QString needle = filter.search.toLower();
  QList<const Product*> kept;
  const Product* rows = products_.constData();
  for (qsizetype i = 0; i < products_.size(); ++i) {
    const auto at = static_cast<size_t>(i);
    // An unset category keeps every product; with one set, a product without a category never
    // matches.
    if (filter.categoryId && rows[i].categoryId != filter.categoryId) continue;
    if (wanted && !(marks_[at] & wanted)) continue;
    // The search is lower-cased the same way as the stored texts, so matching ignores case; it is
    // not trimmed, so " milk" needs the leading space.
    if (!needle.isEmpty() && !lowerNames_[at].contains(needle) && !lowerSkus_[at].contains(needle)) continue;
    kept.append(rows + i);
  }
  return kept;
}

QList<const Product*> ProductCatalog::firstNameMatches(QStringView query, int n) const {
  const QString needle = query.toString().toLower();
  QList<const Product*> found;
  const Product* rows = products_.constData();
  // Stops as soon as n products are found; an n of 0 or less returns an empty list.
  for (qsizetype i = 0; i < products_.size() && found.size() < n; ++i) {
    if (needle.isEmpty() || lowerNames_[static_cast<size_t>(i)].contains(needle)) found.append(rows + i);
  }
  return found;
}
