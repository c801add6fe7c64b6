#include "providers/sale_lookups.h"

#include "providers/search_rules.h"
#include "services/inventory_service.h"
#include "services/sales_service.h"

namespace sale_search {

QList<Product> firstProducts(const ProductCatalog& catalog, QStringView query) {
  QList<Product> found;
  for (const Product* p : catalog.firstNameMatches(query, kPickerMatches)) found << *p;
  return found;
}

namespace {

// The first picker-full of `records` that `matches` the query, in their order.
template <class Record, class Matches>
QList<Record> firstMatching(const QList<Record>& records, const QString& query, Matches matches) {
  QList<Record> found;
  for (const Record& r : records) {
    if (found.size() >= kPickerMatches) break;
    if (matches(r, query)) found << r;
  }
  return found;
}

}  // namespace

QList<Customer> firstCustomers(const QList<Customer>& customers, const QString& query) {
  return firstMatching(customers, query, customerMatches);
}

QList<Service> firstServices(const QList<Service>& services, const QString& query) {
  return firstMatching(services, query, serviceMatches);
}

}  // namespace sale_search

SaleServerLookups::SaleServerLookups(std::shared_ptr<InventoryService> inventory, std::shared_ptr<SalesService> sales)
    : inventory_(std::move(inventory)), sales_(std::move(sales)) {}

QCoro::Task<QList<Product>> SaleServerLookups::products(QString query) {
  // Held by the search, which may outlive the screen that asked.
  std::shared_ptr<InventoryService> service = inventory_;
  auto fetching = service->getProducts(kServerMatches, std::move(query));
  co_return co_await std::move(fetching);
}

QCoro::Task<QList<Customer>> SaleServerLookups::customers(QString query) {
  std::shared_ptr<SalesService> service = sales_;
  auto fetching = service->getCustomers(kServerMatches, std::move(query));
  co_return co_await std::move(fetching);
}

std::shared_ptr<SaleServerLookups> makeSaleServerLookups(ProviderContainer& c) {
  return std::make_shared<SaleServerLookups>(c.readShared(inventoryServiceProvider),
                                             c.readShared(salesServiceProvider));
}
