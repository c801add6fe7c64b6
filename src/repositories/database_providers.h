#pragma once

// Providers of the one local database and its data-access objects. Each data-access provider
// reads appDatabaseProvider once and answers that database's object, so every reader shares it.
// Tests override appDatabaseProvider with a database on a temporary file.

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/inventory_dao.h"
#include "database/daos/sales_dao.h"
#include "database/daos/services_dao.h"
#include "database/daos/staff_dao.h"
#include "database/daos/sync_dao.h"
#include "platform/provider_container.h"

#include <memory>

namespace database_providers {
// Hands out an object owned by the database (non-owning; the container drops the provider
// before the database it was read from).
template <class T>
std::shared_ptr<T> borrowed(T& object) {
  return std::shared_ptr<T>(std::shared_ptr<T>(), &object);
}
}  // namespace database_providers

inline const Provider<AppDatabase> appDatabaseProvider{
    "appDatabaseProvider", [](ProviderContainer&) { return std::make_shared<AppDatabase>(); }};

inline const Provider<SyncDao> syncDaoProvider{
    "syncDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).syncDao()); }};
inline const Provider<SalesDao> salesDaoProvider{
    "salesDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).salesDao()); }};
inline const Provider<InventoryDao> inventoryDaoProvider{
    "inventoryDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).inventoryDao()); }};
inline const Provider<AccountingDao> accountingDaoProvider{
    "accountingDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).accountingDao()); }};
inline const Provider<ServicesDao> servicesDaoProvider{
    "servicesDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).servicesDao()); }};
inline const Provider<StaffDao> staffDaoProvider{
    "staffDaoProvider",
    [](ProviderContainer& c) { return database_providers::borrowed(c.read(appDatabaseProvider).staffDao()); }};
