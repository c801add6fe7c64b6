#pragma once

// The business's services (non-stock catalog items), offline first.
//
//   auto page = ServicesDao::activePageIn(c, "pasi", after, 100);   // on the worker, a keyset page
//   co_await servicesDao.archiveServiceLocal(id);         // is_active 0, updated now, sync_status 1

#include "database/app_database.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

class ServicesDao {
 public:
  explicit ServicesDao(AppDatabase& db) : db_(db) {}

  const LocalServicesTable& localServices() const { return db_.localServices(); }

  // A query of the caller's, run again after every committed write to the services table.
  template <class T>
  std::unique_ptr<Watch<T>> watchServicesWith(std::function<T(DbJobContext&)> query) {
    return db_.watch<T>({QStringLiteral("local_services")}, std::move(query));
  }
  // A read of the caller's as one job in the worker's background lane, behind queued writes.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> read(F job) {
    return db_.runInBackground(std::move(job));
  }

  // Where a keyset page of the services list continues: after this name, then this id.
  struct ServiceKey {
    QString name;
    QString id;
  };
  // Up to `limit` active services after `after`, by name in byte order and then id, whose name
  // holds `search` in any case (folded as fold_case folds it; every name for an empty search).
  // Worker side.
  static std::vector<LocalService> activePageIn(DbJobContext& c, const QString& search,
                                                const std::optional<ServiceKey>& after, int limit);
  // Whether any active service is stored.
  static bool anyActiveIn(DbJobContext& c);
  QCoro::Task<std::vector<LocalService>> getAllServices();
  QCoro::Task<std::vector<LocalService>> getPendingServices();
  QCoro::Task<void> insertService(LocalServicesCompanion service);
  QCoro::Task<void> updateServiceLocal(QString id, LocalServicesCompanion changes);
  QCoro::Task<void> archiveServiceLocal(QString id);
  // The server's copies in one job and one batch, except for rows with an unconfirmed local
  // change (sync_status 1), read in the same job so an edit made meanwhile is never overwritten,
  // and for a copy that may be the device's own create whose answer is not known yet (it waits
  // for that answer; see unanswered_creates.h).
  // Stored only while `asked` is the current session (SessionEnded otherwise).
  QCoro::Task<void> upsertServerCopies(SessionTicket asked, std::vector<LocalServicesCompanion> services);
  // Re-keys the service row only (sale lines keep the device id); queued writes that name the
  // device id follow. When the server's copy is already stored, the device row goes.
  QCoro::Task<void> resolveServiceLocalId(QString localId, QString serverId);
  // The same inside the caller's transaction (worker side), for the sync engine's completion.
  static void rekeyService(DbJobContext& c, const QString& localId, const QString& serverId);

  // One write job of the caller's (a service row and its queued write in one transaction).
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, DbJobContext&>> write(F job) {
    return db_.run(std::move(job));
  }
  // Worker-side forms of the writes above, for use inside such a job.
  static void insertServiceIn(DbJobContext& c, const LocalServicesCompanion& service);
  static void updateServiceLocalIn(DbJobContext& c, const QString& id, const LocalServicesCompanion& changes);
  static void archiveServiceLocalIn(DbJobContext& c, const QString& id, const QDateTime& now);
  static std::optional<LocalService> serviceById(DbJobContext& c, const QString& id);

 private:
  // Rows stored as given, with no session check: for tests and benchmarks (unchecked_writes.h).
  friend class UncheckedWrites;
  QCoro::Task<void> upsertServices(std::vector<LocalServicesCompanion> services);

  AppDatabase& db_;
};
