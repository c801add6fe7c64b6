/*
 * Holds the sync queue's five record kinds, each with its rekey function and optional local-change
 * marker, and finds one by its entity_type name with a linear scan.
 */
#include "database/daos/entity_kinds.h"

#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"

#include <array>

namespace {

// Customers and services are the only kinds given a marker; each names its own table and column.
constexpr EntityKind::Marker kCustomerMarker{"local_customers", "is_dirty"};
constexpr EntityKind::Marker kServiceMarker{"local_services", "sync_status"};

const std::array<EntityKind, 5> kKinds{{
    {"sale_order", &SalesDao::rekeyOrder, nullptr},
    {"customer", &SalesDao::rekeyCustomer, &kCustomerMarker},
    {"expense", &AccountingDao::rekeyExpense, nullptr},
    {"service", &ServicesDao::rekeyService, &kServiceMarker},
    {"product", &InventoryDao::rekeyProduct, nullptr},
}};

}  // namespace

// Returns the first entry whose type equals `type` exactly, or nullptr when none does.
const EntityKind* findEntityKind(const QString& type) {
  for (const EntityKind& kind : kKinds) {
    if (type == QLatin1String(kind.type)) return &kind;
  }
  return nullptr;
}
