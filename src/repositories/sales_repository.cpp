#include "repositories/sales_repository.h"

#include <algorithm>

SaleOrder SalesRepository::mapOrder(const LocalSaleOrder& row) {
  SaleOrder o;
  o.id = row.id;
  o.tenantId = row.tenantId;
  o.customerId = row.customerId;
  o.customerName = row.customerName;
  o.orderNumber = row.orderNumber;
  o.saleType = row.saleType;
  o.status = row.status;
  o.totalAmount = row.totalAmount;
  o.taxAmount = row.taxAmount;
  o.subtotal = row.subtotal;
  o.paymentMethod = row.paymentMethod;
  o.notes = row.notes;
  o.invoiceId = row.invoiceId;
  o.orderedAt = row.orderedAt;
  o.createdAt = row.createdAt;
  o.updatedAt = row.updatedAt;
  return o;
}

QCoro::Task<QList<SaleOrder>> SalesRepository::getOrders() {
  const std::vector<LocalSaleOrder> rows = co_await dao_.getAllOrders();
  QList<SaleOrder> orders;
  orders.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) orders << mapOrder(row);
  std::stable_sort(orders.begin(), orders.end(), [](const SaleOrder& a, const SaleOrder& b) {
    if (a.createdAt.has_value() != b.createdAt.has_value()) return a.createdAt.has_value();
    return a.createdAt && *a.createdAt > *b.createdAt;
  });
  co_return orders;
}
