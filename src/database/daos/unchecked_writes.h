#pragma once

// Rows stored as given, with no session check and no merge rule: what tests and benchmarks fill
// their tables with. The application stores server copies only through the DAOs' writers that take
// the session's ticket (an answer of an ended session stores nothing); scripts/check-includes
// refuses this header, and this class, anywhere in src/ outside src/database.
//
//   auto filling = UncheckedWrites::upsertProducts(db.inventoryDao(), products);
//   co_await std::move(filling);

#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"

#include <QCoro/QCoroTask>

#include <vector>

class UncheckedWrites {
 public:
  static QCoro::Task<void> upsertProduct(InventoryDao& dao, LocalProductsCompanion product) {
    return dao.upsertProduct(std::move(product));
  }
  static QCoro::Task<void> upsertProducts(InventoryDao& dao, std::vector<LocalProductsCompanion> products) {
    return dao.upsertProducts(std::move(products));
  }
  static QCoro::Task<void> upsertServices(ServicesDao& dao, std::vector<LocalServicesCompanion> services) {
    return dao.upsertServices(std::move(services));
  }
  static QCoro::Task<void> upsertOrders(SalesDao& dao, std::vector<LocalSaleOrdersCompanion> orders) {
    return dao.upsertOrders(std::move(orders));
  }
  static QCoro::Task<void> upsertOrderItems(SalesDao& dao, std::vector<LocalSaleOrderItemsCompanion> items) {
    return dao.upsertOrderItems(std::move(items));
  }
};
