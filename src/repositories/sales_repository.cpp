#include "repositories/sales_repository.h"

#include <algorithm>

#include "utils/formatters.h"

namespace {
// A secure-store service of the sales repository's own.
const Provider<SecureStorageService> salesSecureStorageProvider{
    "salesSecureStorageProvider",
    [](ProviderContainer& c) { return std::make_shared<SecureStorageService>(c.readShared(secureStoreProvider)); }};
}  // namespace

SalesRepository::SalesRepository(SalesDao& dao, InventoryDao& inventoryDao, SyncDao& syncDao,
                                 SecureStorageService storage,
                                 std::function<std::shared_ptr<SalesService>()> makeService)
    : dao_(dao),
      inventoryDao_(inventoryDao),
      syncDao_(syncDao),
      storage_(std::move(storage)),
      makeService_(std::move(makeService)) {}

std::shared_ptr<SalesRepository> makeSalesRepository(ProviderContainer& c) {
  // The seed asks the server through a service of its own, made for each seed.
  auto makeService = [&c] { return std::make_shared<SalesService>(makeFeatureClient(c)); };
  return std::make_shared<SalesRepository>(c.read(salesDaoProvider), c.read(inventoryDaoProvider),
                                           c.read(syncDaoProvider), c.read(salesSecureStorageProvider),
                                           std::move(makeService));
}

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

QCoro::Task<SalesRepository::OrderFigures> SalesRepository::orderFigures(QDateTime from, QDateTime to,
                                                                         int newestLimit) {
  auto job = [from, to, newestLimit](DbJobContext& c) {
    const SalesDao::SalesTotal sales = SalesDao::salesWithin(c, from, to);
    OrderFigures out{roundMoney(sales.total), sales.count, {}};
    for (const LocalSaleOrder& row : SalesDao::newestOrders(c, newestLimit)) out.newest << mapOrder(row);
    return out;
  };
  co_return co_await dao_.read(std::move(job));
}

QCoro::Task<QList<SaleOrder>> SalesRepository::page(SalesDao::OrderFilter filter,
                                                    std::optional<SalesDao::OrderKey> after, int limit) {
  auto read = dao_.getOrderPage(std::move(filter), std::move(after), limit);
  const std::vector<LocalSaleOrder> rows = co_await std::move(read);
  QList<SaleOrder> orders;
  orders.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) orders << mapOrder(row);
  co_return orders;
}

QCoro::Task<int> SalesRepository::count(SalesDao::OrderFilter filter) {
  auto read = dao_.countOrders(std::move(filter));
  co_return co_await std::move(read);
}
