/*
 * Extends the shared test world with inventory helpers. storeSession writes an access token, a
 * tenant and an active branch into the settings store. The accessors resolve the inventory
 * repository, service and sync DAO from the container. The readers pull product, category,
 * movement and sync-queue rows back out of the database. Every read and write runs through job,
 * which hands the body to dbJob on the world's database and returns the body's result. Tests can
 * therefore check the tables exactly as the code under test left them.
 */
#pragma once

// The inventory tests' world: the test world (tests/support/app_world.h) with a stored tenant and
// branch, and helpers that read the local catalog tables and the sync queue back.

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "database/query.h"
#include "repositories/database_providers.h"
#include "repositories/inventory_repository.h"
#include "services/inventory_service.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"

struct InventoryWorld : AppWorld {
  explicit InventoryWorld(AppWorld::Options options = {}) : AppWorld(options) {}

  // Without a tenant or branch, only the token is stored.
  void storeSession(const QString& tenant = QStringLiteral("t1"), const QString& branch = QStringLiteral("b1")) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    if (!tenant.isEmpty()) store->setValue(QStringLiteral("tenant_id"), tenant);
    // The branch is stored as a compact JSON object with a fixed name, for example
    // {"id":"b1","name":"Main"}, not as a bare id.
    if (!branch.isEmpty())
      store->setValue(QStringLiteral("active_branch"),
                      QString::fromUtf8(
                          QJsonDocument(QJsonObject{{"id", branch}, {"name", "Main"}}).toJson(QJsonDocument::Compact)));
  }

  InventoryRepository& repository() { return container->read(inventoryRepositoryProvider); }
  InventoryService& service() { return container->read(inventoryServiceProvider); }
  SyncDao& syncDao() { return container->read(syncDaoProvider); }

  template <class F>
  auto job(F body) {
    // The result type is whatever the body returns, so the same helper serves void writes and
    // typed reads.
    return dbJob(db(), std::move(body));
  }
  void exec(const std::string& sql) {
    job([sql](DbJobContext& c) { c.db.exec(sql); });
  }
  std::vector<LocalProduct> products() {
    // Rows come back sorted by id, so tests can index them by position.
    return job([](DbJobContext& c) { return query::select<LocalProduct>(c, "ORDER BY \"id\""); });
  }
  std::optional<LocalProduct> product(const QString& id) {
    // An empty optional means no row has that id.
    return job([id](DbJobContext& c) { return query::selectByKey<LocalProduct>(c, id); });
  }
  std::vector<LocalProductCategory> categories() {
    return job([](DbJobContext& c) { return query::select<LocalProductCategory>(c, "ORDER BY \"id\""); });
  }
  std::vector<LocalStockMovement> movements() {
    return job([](DbJobContext& c) { return query::select<LocalStockMovement>(c, "ORDER BY \"id\""); });
  }
  std::vector<SyncQueueData> queue() {
    return job([](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY \"id\""); });
  }
  // A stored product as the pull leaves it (clean), with the given stock.
  void insertProduct(const QString& id, const QString& name, double stock, bool active = true) {
    // The tenant "t1" matches storeSession's default, and the sku is derived from the id ("p1"
    // gives "SKU-p1"). The fixed updatedAt lets tests check whether a later write touched it.
    const LocalProductsCompanion row{.id = id,
                                     .tenantId = QStringLiteral("t1"),
                                     .sku = QStringLiteral("SKU-") + id,
                                     .name = name,
                                     .unit = QStringLiteral("pcs"),
                                     .sellingPrice = 1000.0,
                                     .isActive = active,
                                     .stockQuantity = stock,
                                     .updatedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0)),
                                     .isDirty = false};
    job([row](DbJobContext& c) { query::insert(c, row); });
  }
};
