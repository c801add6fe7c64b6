#include "repositories/inventory_repository.h"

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
