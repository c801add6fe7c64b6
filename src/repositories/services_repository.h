#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "database/daos/services_dao.h"
#include "database/daos/sync_dao.h"
#include "models/service_models.h"
#include "platform/owned.h"
#include "platform/secure_storage_service.h"
#include "repositories/list_window.h"
#include "services/service_service.h"
#include "utils/ordered_json.h"

// Offline-first access to the local services. A create, an edit or an archive is written at
// once: the row and its queued write for the server are one job and one transaction, so a
// failure leaves neither; the queue is told (`onEnqueued`) only after the commit.
//
// The map is what the service form sends: "name" (text), "price" (number or numeric text) and
// "is_active" (boolean); a "name" that is not a text or an "is_active" that is not a boolean
// fails the call (JsonTypeError) before anything is written.
class ServicesRepository : public LifeTracked {
 public:
  ServicesRepository(ServicesDao& dao, SyncDao& syncDao, SecureStorageService storage,
                     std::shared_ptr<ServiceService> service);

  // A keyset page of the active services by name whose name holds the search (any case).
  struct ServicePage {
    QList<Service> services;
    bool hasMore = false;    // rows follow the last one
    bool anyStored = false;  // an active service is stored, whether the search finds it or not
    QString search;          // what the page was read for
  };
  // The services list's rows: the first `limit` services matching the window's search, read again
  // after every write to the services table and on `refresh()`.
  using ServiceWindow = ListWindow;
  std::unique_ptr<Watch<ServicePage>> watchServiceWindow(std::shared_ptr<const ServiceWindow> window);
  // The `limit` services after `after` for the same search.
  QCoro::Task<ServicePage> servicePage(QString search, ServicesDao::ServiceKey after, int limit);
  static ServicesDao::ServiceKey serviceKey(const Service& last) { return {last.name, last.id}; }
  // The first `limit` active services by name whose name holds `search` (the new sale's picker).
  QCoro::Task<QList<Service>> firstMatches(QString search, int limit);
  static Service map(const LocalService& row);
  static QList<Service> map(const std::vector<LocalService>& rows);

  QCoro::Task<Service> createService(OrderedJsonObject map);
  QCoro::Task<Service> updateService(QString id, OrderedJsonObject map);
  QCoro::Task<void> archiveService(QString id);
  // Reads every page of the server's active services, then stores them in one batch, leaving
  // out those with a local change (see ServicesDao::upsertServerCopies). A failed read writes
  // nothing, and so does a seed whose caller no longer wants it (`stillWanted` answers false after
  // a read, e.g. the account changed meanwhile).
  QCoro::Task<void> seedFromService(std::function<bool()> stillWanted = {});

 private:
  // Stores the service change and its queued write in one transaction; returns the row after it.
  template <class Change>
  QCoro::Task<std::optional<LocalService>> writeWithQueueRow(QString id, Change change, SyncQueueCompanion entry);

  ServicesDao& dao_;
  SyncDao& syncDao_;
  SecureStorageService storage_;
  std::shared_ptr<ServiceService> service_;
};
