/*
 * Supplies the searches behind the new-sale pickers. The sale_search functions filter lists held
 * locally and stop at kPickerMatches results, in list order. SaleServerLookups asks the server
 * instead, building a new client and service for every call, and limits the answer to
 * kServerMatches.
 */
#include "screens/sales/new_sale/sale_lookups.h"

#include "services/api_client.h"
#include "services/inventory_service.h"
#include "services/sales_service.h"

namespace sale_search {

namespace {
// An absent phone or email never matches.
bool holds(const std::optional<QString>& text, const QString& query, Qt::CaseSensitivity cs) {
  return text && text->contains(query, cs);
}
}  // namespace

QList<Product> firstProducts(const ProductCatalog& catalog, QStringView query) {
  QList<Product> found;
  for (const Product* p : catalog.firstNameMatches(query, kPickerMatches)) found << *p;
  return found;
}

// An empty query takes the first kPickerMatches customers as listed. Name and email match without
// regard to case, the phone only exactly as typed.
QList<Customer> firstCustomers(const QList<Customer>& customers, const QString& query) {
  QList<Customer> found;
  for (const Customer& c : customers) {
    // The cap is checked before each customer, so the loop ends as soon as the list is full.
    if (found.size() >= kPickerMatches) break;
    if (query.isEmpty() || c.name.contains(query, Qt::CaseInsensitive) || holds(c.phone, query, Qt::CaseSensitive) ||
        holds(c.email, query, Qt::CaseInsensitive))
      found << c;
  }
  return found;
}

QList<Service> firstServices(const QList<Service>& services, const QString& query) {
  QList<Service> found;
  for (const Service& s : services) {
    if (found.size() >= kPickerMatches) break;
    if (query.isEmpty() || s.name.contains(query, Qt::CaseInsensitive)) found << s;
  }
  return found;
}

}  // namespace sale_search

SaleServerLookups::SaleServerLookups(std::function<std::shared_ptr<ApiClient>()> makeClient)
    : makeClient_(std::move(makeClient)) {}

QCoro::Task<QList<Product>> SaleServerLookups::products(QString query) {
  // The service is a local of the coroutine, so it stays alive across the co_await until the fetch
  // finishes.
  auto service = std::make_shared<InventoryService>(makeClient_());
  auto fetching = service->getProducts(kServerMatches, std::move(query));
  co_return co_await std::move(fetching);
}

QCoro::Task<QList<Customer>> SaleServerLookups::customers(QString query) {
  auto service = std::make_shared<SalesService>(makeClient_());
  auto fetching = service->getCustomers(kServerMatches, std::move(query));
  co_return co_await std::move(fetching);
}

std::shared_ptr<SaleServerLookups> makeSaleServerLookups(ProviderContainer& c) {
  // The container is captured by reference, so it must outlive the lookups and every client they
  // make.
  return std::make_shared<SaleServerLookups>([&c] { return makeFeatureClient(c); });
}
