/*
 * Collects the fourteen table descriptors into one list whose order is fixed by the initializer
 * below. The list is built once, on the first call to allTables, from each table class's info().
 * Every later call hands back that same vector, so all callers walk the tables in one sequence.
 */
#pragma once

// Every local table, and the schema order: the creation order of a new file and the order in
// which the wipe empties the tables.
#include "database/tables/local_customers.h"
#include "database/tables/local_sale_orders.h"
#include "database/tables/local_sale_order_items.h"
#include "database/tables/local_products.h"
#include "database/tables/local_product_categories.h"
#include "database/tables/local_stock_movements.h"
#include "database/tables/local_invoices.h"
#include "database/tables/local_expense_categories.h"
#include "database/tables/local_expenses.h"
#include "database/tables/local_tax_rates.h"
#include "database/tables/local_services.h"
#include "database/tables/sync_queue.h"
#include "database/tables/sync_meta.h"
#include "database/tables/local_staff_members.h"

#include <vector>

inline const std::vector<const TableInfo*>& allTables() {
  // Only the addresses are kept, so each info() result must live at least as long as this static
  // vector.
  static const std::vector<const TableInfo*> tables{
      &LocalCustomersTable::info(), &LocalSaleOrdersTable::info(),        &LocalSaleOrderItemsTable::info(),
      &LocalProductsTable::info(),  &LocalProductCategoriesTable::info(), &LocalStockMovementsTable::info(),
      &LocalInvoicesTable::info(),  &LocalExpenseCategoriesTable::info(), &LocalExpensesTable::info(),
      &LocalTaxRatesTable::info(),  &LocalServicesTable::info(),          &SyncQueueTable::info(),
      &SyncMetaTable::info(),       &LocalStaffMembersTable::info()};
  return tables;
}
