/*
 * Each async method wraps one worker-side statement in a lambda and hands it to db_.run as a
 * single job, while the static In forms run inside a job the caller already owns. Server copies
 * are filtered in their job against rows marked sync_status 1 and against unanswered creates, then
 * stored in one batch. Re-keying either drops the device row, when the server id is already
 * stored, or renames it, and then rewrites queued references; resolveServiceLocalId wraps that in
 * a transaction.
 */
#include "database/daos/services_dao.h"

#include "database/daos/dao_support.h"
#include "database/daos/rekey.h"
#include "database/daos/unanswered_creates.h"

#include <QSet>

// The clause and the argument list grow in step: each placeholder's value is pushed in the order
// it appears in the SQL, with the limit last.
std::vector<LocalService> ServicesDao::activePageIn(DbJobContext& c, const QString& search,
                                                  const std::optional<ServiceKey>& after, int limit) {
  std::vector<SqlValue> args;
  std::string where = "WHERE \"is_active\" = 1";
  // The name holds the text in any case: both sides folded the one way, as QString folds them.
  if (!search.isEmpty()) {
    where += " AND instr(fold_case(\"name\"), fold_case(?)) > 0";
    args.push_back(search);
  }
  // The row-value comparison continues strictly after the previous page's last key, matching ORDER
  // BY name, id. For example, after ("Cut", "s2"), the rows ("Cut", "s3") and ("Dye", "s1")
  // qualify but ("Cut", "s2") does not.
  if (after) {
    where += " AND (\"name\", \"id\") > (?, ?)";
    args.push_back(after->name);
    args.push_back(after->id);
  }
  args.push_back(qint64(limit));
  return query::select<LocalService>(c, where + " ORDER BY \"name\", \"id\" LIMIT ?", args);
}

bool ServicesDao::anyActiveIn(DbJobContext& c) {
  // EXISTS yields 0 or 1, so the result is true only when at least one active row is stored.
  return query::scalar(c, "SELECT EXISTS (SELECT 1 FROM \"local_services\" WHERE \"is_active\" = 1)") != 0;
}

QCoro::Task<std::vector<LocalService>> ServicesDao::getAllServices() {
  auto job = [](DbJobContext& c) { return query::select<LocalService>(c); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<LocalService>> ServicesDao::getPendingServices() {
  // A sync_status of 1 marks a row with a local change the server has not confirmed.
  auto job = [](DbJobContext& c) { return query::select<LocalService>(c, "WHERE \"sync_status\" = 1"); };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<void> ServicesDao::insertService(LocalServicesCompanion service) {
  auto job = [service](DbJobContext& c) { insertServiceIn(c, service); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> ServicesDao::updateServiceLocal(QString id, LocalServicesCompanion changes) {
  auto job = [id, changes](DbJobContext& c) { updateServiceLocalIn(c, id, changes); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> ServicesDao::archiveServiceLocal(QString id) {
  const QDateTime now = dao::now();
  auto job = [id, now](DbJobContext& c) { archiveServiceLocalIn(c, id, now); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> ServicesDao::upsertServices(std::vector<LocalServicesCompanion> services) {
  // An empty input returns at once, without queueing a job.
  if (services.empty()) co_return;
  auto job = [services = std::move(services)](DbJobContext& c) { dao::upsertBatch(c, services); };
  co_await db_.run(std::move(job));
}

QCoro::Task<void> ServicesDao::upsertServerCopies(SessionTicket asked, std::vector<LocalServicesCompanion> services) {
  if (services.empty()) co_return;
  auto job = [asked, services = std::move(services)](DbJobContext& c) {
    // The session is checked inside the job, so a session that ended while the job waited in the
    // queue still stops it before any row is written.
    asked.require();
    QSet<QString> pending;
    // Pending ids are read in the same job as the upsert, so an edit committed before this job is
    // seen and its row is left alone.
    for (const LocalService& row : query::select<LocalService>(c, "WHERE \"sync_status\" = 1")) pending.insert(row.id);
    std::vector<LocalServicesCompanion> copies;
    copies.reserve(services.size());
    for (const LocalServicesCompanion& s : services)
      if (!pending.contains(s.id.value())) copies.push_back(s);
    // A copy of an id the device does not know yet with what a create of the device's sent waits
    // until that create is answered (see unanswered_creates.h).
    deferCopiesOfUnansweredCreates(c, QStringLiteral("service"), "local_services", copies,
                                   [](const QJsonObject& sent, const LocalServicesCompanion& copy) {
                                     return sent_fields::sameText(sent, "name", copy.name) &&
                                            sent_fields::sameMoney(sent, "price", copy.price);
                                   });
    // Deferral may have taken every copy, in which case no batch is run.
    if (!copies.empty()) dao::upsertBatch(c, copies);
  };
  co_await db_.run(std::move(job));
}

void ServicesDao::rekeyService(DbJobContext& c, const QString& localId, const QString& serverId) {
  // When the ids differ and a row already has the server id, the server's copy wins and the device
  // row is deleted. When localId equals serverId, the update branch runs instead.
  if (localId != serverId && rekey::exists(c, "local_services", serverId)) {
    query::execute(c, "local_services", "DELETE FROM \"local_services\" WHERE \"id\" = ?", {localId});
  } else {
    // A write still queued for the device id keeps sync_status at 1; otherwise the row is marked
    // 0.
    const bool stillChanged = rekey::hasUnfinishedWrite(c, QStringLiteral("service"), localId);
    query::updateByKey(c, LocalServicesCompanion{.id = serverId, .syncStatus = qint64(stillChanged ? 1 : 0)}, localId);
  }
  // This runs on both branches, so queued writes that name the device id afterwards name the
  // server id.
  rekey::rewriteQueuedReferences(c, localId, serverId);
}

QCoro::Task<void> ServicesDao::resolveServiceLocalId(QString localId, QString serverId) {
  // The transaction makes the delete or update commit together with the reference rewrite.
  auto job = [localId, serverId](DbJobContext& c) { c.transaction([&] { rekeyService(c, localId, serverId); }); };
  co_await db_.run(std::move(job));
}

void ServicesDao::insertServiceIn(DbJobContext& c, const LocalServicesCompanion& service) { query::insert(c, service); }

void ServicesDao::updateServiceLocalIn(DbJobContext& c, const QString& id, const LocalServicesCompanion& changes) {
  query::updateByKey(c, changes, id);
}

void ServicesDao::archiveServiceLocalIn(DbJobContext& c, const QString& id, const QDateTime& now) {
  query::updateByKey(c, LocalServicesCompanion{.isActive = false, .updatedAt = now, .syncStatus = qint64(1)}, id);
}

std::optional<LocalService> ServicesDao::serviceById(DbJobContext& c, const QString& id) {
  return query::selectByKey<LocalService>(c, id);
}
