/*
 * Extends the shared test world with helpers for the services tests. It stores a session, resolves
 * the services repository, DAO and sync DAO from the container, and reads the services and
 * sync-queue tables back in id order through dbJob. insertService writes through the DAO itself
 * rather than a raw query. servicePage builds server-shaped list pages so HTTP routes can answer
 * with predictable ids, names and prices.
 */
#pragma once

// The services tests' world: the test world (tests/support/app_world.h) with a stored tenant and
// branch, and helpers that read the local services table and the sync queue back.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "database/query.h"
#include "providers/services_provider.h"
#include "repositories/database_providers.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/db_job.h"

struct ServicesWorld : AppWorld {
  explicit ServicesWorld(AppWorld::Options options = {}) : AppWorld(options) {}

  // Unlike the inventory world, all three keys are always written, so an empty tenant or branch is
  // stored as an empty value rather than left out.
  void storeSession(const QString& tenant = QStringLiteral("t1"), const QString& branch = QStringLiteral("b1")) {
    store->setValue(QStringLiteral("access_token"), QStringLiteral("token-1"));
    store->setValue(QStringLiteral("tenant_id"), tenant);
    store->setValue(
        QStringLiteral("active_branch"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"id", branch}, {"name", "Main"}}).toJson(QJsonDocument::Compact)));
  }

  ServicesRepository& repository() { return container->read(servicesRepositoryProvider); }
  ServicesDao& dao() { return container->read(servicesDaoProvider); }
  SyncDao& syncDao() { return container->read(syncDaoProvider); }
  // Each call builds a new notifier over the container's repository and hands ownership to the
  // caller.
  std::unique_ptr<ServicesNotifier> newNotifier() {
    return std::make_unique<ServicesNotifier>(repository());
  }

  template <class F>
  auto job(F body) {
    return dbJob(db(), std::move(body));
  }
  void exec(const std::string& sql) {
    job([sql](DbJobContext& c) { c.db.exec(sql); });
  }
  std::vector<LocalService> services() {
    return job([](DbJobContext& c) { return query::select<LocalService>(c, "ORDER BY \"id\""); });
  }
  std::optional<LocalService> service(const QString& id) {
    return job([id](DbJobContext& c) { return query::selectByKey<LocalService>(c, id); });
  }
  std::vector<SyncQueueData> queue() {
    return job([](DbJobContext& c) { return query::select<SyncQueueData>(c, "ORDER BY \"id\""); });
  }
  // syncStatus is passed through unchanged, so tests can seed rows in any sync state.
  void insertService(const QString& id, const QString& name, double price, qint64 syncStatus, bool active = true) {
    const LocalServicesCompanion row{.id = id,
                                     .tenantId = QStringLiteral("t1"),
                                     .name = name,
                                     .price = price,
                                     .isActive = active,
                                     .syncStatus = syncStatus};
    // Blocks until the DAO's insert finishes, so the next read sees the row.
    awaitTask(dao().insertService(row));
  }

  // A server page of `count` services named "<prefix> NNN".
  static QJsonObject servicePage(int first, int count, const QString& prefix = QStringLiteral("Service")) {
    QJsonArray items;
    // Ids and names are zero-padded to three digits. For example, first=1 and count=2 give srv-001
    // "Service 001" at price 100 and srv-002 "Service 002" at price 200.
    for (int i = first; i < first + count; ++i)
      items.append(QJsonObject{{"id", QStringLiteral("srv-%1").arg(i, 3, 10, QLatin1Char('0'))},
                               {"tenant_id", "t1"},
                               {"name", QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'))},
                               {"price", 100 * i},
                               {"is_active", true}});
    // total is the page's own item count, not a catalog-wide figure.
    return QJsonObject{{"items", items}, {"total", count}};
  }
};
