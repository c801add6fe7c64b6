/*
 * Keeps the local services table and the server queue in step. createService, updateService and
 * archiveService each build a row change and a QueuedWrite, and writeWithQueueRow runs both as one
 * dao_.write job through withQueuedChangeOf, then reads the row back under the id the job
 * resolved; the queue is announced only once that write has finished. Every read goes through
 * servicePageOf or ServicesDao::activePageIn inside a database job, either once or as a watch that
 * reads its window again on each run. seedFromService reads every server page first and only then
 * stores the whole batch. Local writes set syncStatus 1 and server copies set syncStatus 0.
 */
#include "repositories/services_repository.h"

#include <QUuid>

#include <algorithm>

#include "database/daos/dao_support.h"
#include "repositories/queued_write.h"
#include "services/server_pages.h"
#include "utils/json_helpers.h"
#include "utils/json_reader.h"

namespace {

// The entity type named in every queued write this file makes.
const QString kEntityType = QStringLiteral("service");

// Used by the PUT and the archive PATCH. The id goes through pathSegment before it is joined to
// "/services/".
QString servicePath(const QString& id) { return QStringLiteral("/services/") + pathSegment(id); }

// "name" trimmed, or none when absent; anything but a text fails.
std::optional<QString> nameOf(const OrderedJsonObject& map) {
  // An absent key gives none, so an edit leaves the stored name alone and a create turns it into
  // an empty name.
  if (!map.contains(QStringLiteral("name"))) return std::nullopt;
  const QJsonValue value = map.value(QStringLiteral("name"));
  // This throws while the request is still being read, so the call fails before its write job is
  // started.
  if (!value.isString()) throw JsonTypeError("Service: \"name\" is not a text");
  // Surrounding spaces are dropped, so "  Cut " is stored as "Cut".
  return value.toString().trimmed();
}

// "is_active", or none when absent; anything but a boolean fails.
std::optional<bool> activeOf(const OrderedJsonObject& map) {
  if (!map.contains(QStringLiteral("is_active"))) return std::nullopt;
  const QJsonValue value = map.value(QStringLiteral("is_active"));
  if (!value.isBool()) throw JsonTypeError("Service: \"is_active\" is not a boolean");
  return value.toBool();
}

// A server service as a companion row. syncStatus 0 marks a server copy, as opposed to the 1 that
// local writes set.
LocalServicesCompanion serverCopy(const Service& s) {
  return LocalServicesCompanion{.id = s.id,
                                .tenantId = s.tenantId,
                                .name = s.name,
                                .price = s.price,
                                .isActive = s.isActive,
                                .createdAt = s.createdAt,
                                .updatedAt = s.updatedAt,
                                .syncStatus = qint64(0)};
}

}  // namespace

ServicesRepository::ServicesRepository(ServicesDao& dao, SyncDao& syncDao, SecureStorageService storage,
                                       std::shared_ptr<ServiceService> service)
    : dao_(dao), syncDao_(syncDao), storage_(std::move(storage)), service_(std::move(service)) {}

// The ticket is taken before the first request, so the batch is stored only for the session that
// asked for it. Pages are gathered in memory, and nothing is written until the last one has
// arrived.
QCoro::Task<void> ServicesRepository::seedFromService(std::function<bool()> stillWanted) {
  const SessionTicket asked = storage_.session();
  QList<Service> fetched;
  // A short or empty page ends the reading, whatever the server counts, and so does a page of
  // services read already.
  ServerPages pages(ServiceService::pageSize);
  while (pages.continues()) {
    auto read = service_->getServices(pages.nextSkip());
    QList<Service> page = co_await owned(this, std::move(read));
    // A caller that no longer wants the seed stops it here. The pages read so far are dropped and
    // nothing is written.
    if (stillWanted && !stillWanted()) co_return;
    // take() receives each page, and continues() then decides whether another page is read.
    fetched += pages.take(std::move(page));
  }
  std::vector<LocalServicesCompanion> rows;
  rows.reserve(size_t(fetched.size()));
  for (const Service& s : fetched) rows.push_back(serverCopy(s));
  // One batch for every page under the first ticket. Services that have a local change are left
  // out by the DAO.
  auto write = dao_.upsertServerCopies(asked, std::move(rows));
  co_await std::move(write);
}

namespace {

// Runs inside a database job and builds one keyset page. It asks for limit + 1 rows: with limit
// 20, 21 rows give hasMore true and 20 kept services, while exactly 20 rows give hasMore false.
ServicesRepository::ServicePage servicePageOf(DbJobContext& c, const QString& search,
                                              const std::optional<ServicesDao::ServiceKey>& after, int limit) {
  ServicesRepository::ServicePage page;
  page.search = search;
  // One row past the page tells whether more follow.
  const std::vector<LocalService> rows = ServicesDao::activePageIn(c, search, after, limit + 1);
  page.hasMore = int(rows.size()) > limit;
  // Clamping at zero stops a negative limit from becoming a huge size_t, so such a limit keeps no
  // rows.
  const size_t kept = std::min(rows.size(), size_t(std::max(limit, 0)));
  page.services.reserve(qsizetype(kept));
  for (size_t i = 0; i < kept; ++i) page.services.push_back(ServicesRepository::map(rows[i]));
  // A page with rows needs no second query. An empty page asks anyActiveIn, so a search that finds
  // nothing while services are stored still reports anyStored true.
  page.anyStored = !rows.empty() || ServicesDao::anyActiveIn(c);
  return page;
}

}  // namespace

// The window is read inside the job on each run, so a refresh after the search or limit has
// changed reads the new values. The captured shared_ptr keeps the window alive as long as the
// watch.
std::unique_ptr<Watch<ServicesRepository::ServicePage>> ServicesRepository::watchServiceWindow(
    std::shared_ptr<const ServiceWindow> window) {
  return dao_.watchServicesWith<ServicePage>([window = std::move(window)](DbJobContext& c) {
    const auto [search, limit] = window->get();
    return servicePageOf(c, search, std::nullopt, limit);
  });
}

// The page after `after`, usually serviceKey of the last row shown, with the same hasMore and
// anyStored rules as the window.
QCoro::Task<ServicesRepository::ServicePage> ServicesRepository::servicePage(QString search,
                                                                           ServicesDao::ServiceKey after, int limit) {
  // Everything is captured by value because the job runs on the database worker while this
  // coroutine is suspended.
  auto job = [search = std::move(search), after = std::move(after), limit](DbJobContext& c) {
    return servicePageOf(c, search, after, limit);
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

// No extra row is read here, so the picker gets at most `limit` services and no hasMore flag.
QCoro::Task<QList<Service>> ServicesRepository::firstMatches(QString search, int limit) {
  auto job = [search = std::move(search), limit](DbJobContext& c) {
    return map(ServicesDao::activePageIn(c, search, std::nullopt, limit));
  };
  auto reading = dao_.read(std::move(job));
  co_return co_await std::move(reading);
}

Service ServicesRepository::map(const LocalService& row) {
  return Service{row.id, row.tenantId, row.name, row.price, row.isActive, row.createdAt, row.updatedAt};
}

// Keeps the row order, which is the DAO's order by name.
QList<Service> ServicesRepository::map(const std::vector<LocalService>& rows) {
  QList<Service> services;
  services.reserve(qsizetype(rows.size()));
  for (const LocalService& row : rows) services << map(row);
  return services;
}

// withQueuedChangeOf combines the row change with the queue entry. store(c) returns the id the
// change was applied under, and the row is read back under that id inside the same job. A job that
// throws skips announceEnqueued.
template <class Change>
QCoro::Task<std::optional<LocalService>> ServicesRepository::writeWithQueueRow(QString id, Change change,
                                                                               SyncQueueCompanion entry) {
  // The lambda is mutable so that the store it holds by value can be called as non-const.
  auto job = [store = withQueuedChangeOf(id, std::move(change), std::move(entry))](DbJobContext& c) mutable {
    const QString current = store(c);
    // Gives none when no row is stored under the resolved id. updateService handles that case.
    return ServicesDao::serviceById(c, current);
  };
  auto writing = dao_.write(std::move(job));
  std::optional<LocalService> row = co_await std::move(writing);
  // Reached only after the write has finished without throwing, so the queue is never told about a
  // write that failed.
  syncDao_.announceEnqueued();
  co_return row;
}

QCoro::Task<Service> ServicesRepository::createService(OrderedJsonObject map) {
  // With no stored tenant the row gets an empty tenant id.
  const QString tenantId = (co_await storage_.getTenantId()).value_or(QString());
  // A new id made on the device. The row, the queue entry and the returned Service all use it.
  const QString localId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QDateTime now = dao::now();
  const QString name = nameOf(map).value_or(QString());
  const double price = parseDouble(map.value(QStringLiteral("price")));
  // A form without "is_active" creates an active service.
  const bool active = activeOf(map).value_or(true);
  const LocalServicesCompanion row{.id = localId,
                                   .tenantId = tenantId,
                                   .name = name,
                                   .price = price,
                                   .isActive = active,
                                   .createdAt = now,
                                   .updatedAt = now,
                                   .syncStatus = qint64(1)};
  // The active branch is read before the queue row is built, and it is stored in that row.
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  // The POST body is the form map with localId added through bodyWithLocalId. It is queued in the
  // same transaction as the insert.
  const SyncQueueCompanion entry = QueuedWrite{branchId,
                                               kEntityType,
                                               localId,
                                               QStringLiteral("POST"),
                                               QStringLiteral("/services"),
                                               bodyWithLocalId(map, localId)}
                                       .row(now);
  // The resolved id is ignored because a new row is always inserted under localId.
  auto insert = [row](DbJobContext& c, const QString&) { ServicesDao::insertServiceIn(c, row); };
  auto write = writeWithQueueRow(localId, insert, entry);
  co_await std::move(write);
  // Built from the values written, not read back from the table.
  co_return Service{localId, tenantId, name, price, active, now, now};
}

// Only keys present in the map change columns. The queue gets the map as sent.
QCoro::Task<Service> ServicesRepository::updateService(QString id, OrderedJsonObject map) {
  const std::optional<QString> tenantId = co_await storage_.getTenantId();
  const QDateTime now = dao::now();
  const std::optional<QString> name = nameOf(map);
  // Price is parsed only when the key is present, so an edit without a price keeps the stored one.
  const std::optional<double> price = map.contains(QStringLiteral("price"))
                                          ? std::optional<double>(parseDouble(map.value(QStringLiteral("price"))))
                                          : std::nullopt;
  const std::optional<bool> active = activeOf(map);
  // Every edit stamps updatedAt and marks the row as a local change (syncStatus 1), whatever the
  // map holds.
  LocalServicesCompanion changes{.updatedAt = now, .syncStatus = qint64(1)};
  if (name) changes.name = *name;
  if (price) changes.price = *price;
  if (active) changes.isActive = *active;
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  const SyncQueueCompanion entry =
      QueuedWrite{branchId, kEntityType, id, QStringLiteral("PUT"), servicePath(id), map.toJson()}.row(now);
  // The change is applied under the id the job resolved, which is the same id the row is then read
  // back under.
  auto update = [changes](DbJobContext& c, const QString& current) {
    ServicesDao::updateServiceLocalIn(c, current, changes);
  };
  auto write = writeWithQueueRow(id, update, entry);
  const std::optional<LocalService> stored = co_await std::move(write);
  // With no stored row, the answer is rebuilt from the request: absent fields become an empty
  // name, price 0, active, and no creation time.
  if (stored) co_return ServicesRepository::map(*stored);
  co_return Service{id,
                    tenantId.value_or(QString()),
                    name.value_or(QString()),
                    price.value_or(0.0),
                    active.value_or(true),
                    std::nullopt,
                    now};
}

// Archives locally at `now` and queues a PATCH to ".../archive" with an empty JSON object body.
// Both happen in one transaction.
QCoro::Task<void> ServicesRepository::archiveService(QString id) {
  const QDateTime now = dao::now();
  const std::optional<QString> branchId = co_await storage_.getActiveBranchId();
  const SyncQueueCompanion entry = QueuedWrite{branchId,
                                               kEntityType,
                                               id,
                                               QStringLiteral("PATCH"),
                                               servicePath(id) + QStringLiteral("/archive"),
                                               QByteArrayLiteral("{}")}
                                       .row(now);
  auto archive = [now](DbJobContext& c, const QString& current) {
    ServicesDao::archiveServiceLocalIn(c, current, now);
  };
  auto write = writeWithQueueRow(id, archive, entry);
  co_await std::move(write);
}
