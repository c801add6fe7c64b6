/*
 * Adds a signed-in session, the sales repository and sync DAO, and typed table readers and writers
 * on top of a base test world, which must take AppWorld::Options and expose store, container,
 * clock and db(). Every read and insert runs as one database job on the base's database, so
 * results are ready when the helper returns. The inserted rows and the stored session share tenant
 * "t1", and repository writes only find them once storeSession has run.
 */
#pragma once

// The sales tests' world: the test world (tests/support/app_world.h) with a stored session, and
// helpers that store products and customers and read the sales tables and the sync queue back.
// The same helpers over the screen world (tests/support/screen_world.h) are SalesWorldOn<ScreenWorld>.

#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "database/query.h"
#include "repositories/database_providers.h"
#include "repositories/sales_repository.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"

template <class Base>
struct SalesWorldOn : Base {
  // Base must be constructible from AppWorld::Options, including ScreenWorld when it is the base.
  explicit SalesWorldOn(AppWorld::Options options = {}) : Base(options) {}

  // The four keys give repository writes tenant "t1", user "u1" and branch "b1"; the sales tests
  // check these three values in order rows and queued writes.
  void storeSession() {
    this->store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    this->store->setValue(QStringLiteral("tenant_id"), QStringLiteral("t1"));
    this->store->setValue(QStringLiteral("user_id"), QStringLiteral("u1"));
    // The branch is stored as compact JSON object text, not as a bare id.
    this->store->setValue(
        QStringLiteral("active_branch"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"id", "b1"}, {"name", "Main"}}).toJson(QJsonDocument::Compact)));
  }

  SalesRepository& repository() { return this->container->read(salesRepositoryProvider); }
  SyncDao& syncDao() { return this->container->read(syncDaoProvider); }

  // Runs the body on the world's database through dbJob and returns whatever the body returns;
  // each reader and writer below is built on it.
  template <class F>
  auto job(F body) {
    return dbJob(this->db(), std::move(body));
  }
  void exec(const std::string& sql) {
    job([sql](DbJobContext& c) { c.db.exec(sql); });
  }
  template <class Row>
  std::vector<Row> rows(const std::string& tail = "ORDER BY rowid") {
    return job([tail](DbJobContext& c) { return query::select<Row>(c, tail); });
  }
  std::vector<LocalSaleOrder> orders() { return rows<LocalSaleOrder>(); }
  std::vector<LocalSaleOrderItem> lines() { return rows<LocalSaleOrderItem>(); }
  std::vector<LocalCustomer> customers() { return rows<LocalCustomer>(); }
  std::vector<LocalProduct> products() { return rows<LocalProduct>(); }
  // Ordered by the queue's own id column rather than rowid.
  std::vector<SyncQueueData> queue() { return rows<SyncQueueData>("ORDER BY \"id\""); }
  // nullopt when no row has that key.
  std::optional<LocalCustomer> customer(const QString& id) {
    return job([id](DbJobContext& c) { return query::selectByKey<LocalCustomer>(c, id); });
  }
  std::optional<LocalProduct> product(const QString& id) {
    return job([id](DbJobContext& c) { return query::selectByKey<LocalProduct>(c, id); });
  }

  // A stored product as the pull leaves it.
  void insertProduct(const QString& id, const QString& name, const QString& unit, double stock) {
    // SKU and price are fixed: insertProduct("p1", ...) stores SKU "SKU-p1" at a selling price of
    // 1500; columns not named keep their defaults.
    const LocalProductsCompanion row{.id = id,
                                     .tenantId = QStringLiteral("t1"),
                                     .sku = QStringLiteral("SKU-") + id,
                                     .name = name,
                                     .unit = unit,
                                     .sellingPrice = 1500.0,
                                     .stockQuantity = stock};
    job([row](DbJobContext& c) { query::insert(c, row); });
  }
  // Every customer gets phone "0700"; pass false to store one already switched off.
  void insertCustomer(const QString& id, const QString& name, bool active = true) {
    const LocalCustomersCompanion row{
        .id = id, .tenantId = QStringLiteral("t1"), .name = name, .phone = QStringLiteral("0700"), .isActive = active};
    job([row](DbJobContext& c) { query::insert(c, row); });
  }
};

using SalesWorld = SalesWorldOn<AppWorld>;
