/*
 * Runs the sale pickers' server searches for products and customers: each method copies its
 * service pointer into the coroutine frame, asks for at most kServerMatches matches, and awaits
 * the answer through owned, tied to this object.
 */
#include "providers/sale_lookups.h"

#include "platform/owned.h"

#include "services/inventory_service.h"
#include "services/sales_service.h"

SaleServerLookups::SaleServerLookups(std::shared_ptr<InventoryService> inventory, std::shared_ptr<SalesService> sales)
    : inventory_(std::move(inventory)), sales_(std::move(sales)) {}

QCoro::Task<QList<Product>> SaleServerLookups::products(QString query) {
  // Held by the search, which may outlive the screen that asked.
  std::shared_ptr<InventoryService> service = inventory_;
  auto fetching = service->getProducts(kServerMatches, std::move(query));
  co_return co_await owned(this, std::move(fetching));
}

QCoro::Task<QList<Customer>> SaleServerLookups::customers(QString query) {
  // Copied for the same reason as in products.
  std::shared_ptr<SalesService> service = sales_;
  auto fetching = service->getCustomers(kServerMatches, std::move(query));
  co_return co_await owned(this, std::move(fetching));
}

// Both services come shared from the container, so the lookups co-own them.
std::shared_ptr<SaleServerLookups> makeSaleServerLookups(ProviderContainer& c) {
  return std::make_shared<SaleServerLookups>(c.readShared(inventoryServiceProvider),
                                             c.readShared(salesServiceProvider));
}
