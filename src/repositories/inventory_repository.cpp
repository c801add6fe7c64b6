#include "repositories/inventory_repository.h"

#include "utils/formatters.h"

Product InventoryRepository::mapProduct(const LocalProduct& row) {
  Product p;
  p.id = row.id;
  p.tenantId = row.tenantId;
  p.categoryId = row.categoryId;
  p.supplierId = row.supplierId;
  p.sku = row.sku;
  p.name = row.name;
  p.unit = row.unit;
  p.costPrice = row.costPrice;
  p.sellingPrice = row.sellingPrice;
  p.reorderLevel = row.reorderLevel;
  p.isActive = row.isActive;
  p.stockQuantity = row.stockQuantity;
  p.expiryDate = row.expiryDate;
  return p;
}

QCoro::Task<QList<Product>> InventoryRepository::getProducts() {
  const std::vector<LocalProduct> rows = co_await dao_.getAllProducts();
  QList<Product> products;
  products.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) products << mapProduct(row);
  co_return products;
}

QCoro::Task<InventoryRepository::StockFigures> InventoryRepository::stockFigures(QDateTime expiringBefore) {
  auto job = [expiringBefore](DbJobContext& c) {
    StockFigures out{roundMoney(InventoryDao::stockValue(c)), {}};
    for (const LocalProduct& row : InventoryDao::attentionCandidates(c, expiringBefore))
      out.attentionCandidates << mapProduct(row);
    return out;
  };
  co_return co_await dao_.read(std::move(job));
}

QCoro::Task<QList<Product>> InventoryRepository::page(InventoryDao::ProductFilter filter,
                                                      std::optional<InventoryDao::ProductKey> after, int limit) {
  auto read = dao_.getProductPage(std::move(filter), std::move(after), limit);
  const std::vector<LocalProduct> rows = co_await std::move(read);
  QList<Product> products;
  products.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) products << mapProduct(row);
  co_return products;
}

QCoro::Task<int> InventoryRepository::count(InventoryDao::ProductFilter filter) {
  auto read = dao_.countProducts(std::move(filter));
  co_return co_await std::move(read);
}
