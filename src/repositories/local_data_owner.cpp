/*
 * Records which tenant and user own the local tables as a single sync_meta row whose entity key is
 * "data_owner:" followed by a compact JSON array of the two ids. owner reads that key back and
 * parses it. claim compares it with a signing-in account, wipes the tables on a mismatch, then
 * records the account. The branch methods wipe, record the owner and set the branch mark inside
 * one transaction, and refuse while queued writes are unfinished or the session has ended.
 * recordIn deletes every earlier owner row before inserting, so at most one remains.
 */
#include "repositories/local_data_owner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <utility>

#include "database/app_database.h"
#include "database/daos/sync_dao.h"
#include "platform/secure_storage_service.h"

namespace {

// Key prefix of the owner row in sync_meta; the rest of the key is a JSON array [tenant, user].
const QString kPrefix = QStringLiteral("data_owner:");

std::string ownerKey(const DataOwnerIds& ids) {
  // Example: tenant "t1" and user "u1" give the key data_owner:["t1","u1"].
  const QJsonArray pair{ids.tenantId, ids.userId};
  return (kPrefix + QString::fromUtf8(QJsonDocument(pair).toJson(QJsonDocument::Compact))).toStdString();
}

std::optional<DataOwnerIds> parseKey(const QString& key) {
  const QJsonDocument doc = QJsonDocument::fromJson(key.mid(kPrefix.size()).toUtf8());
  const QJsonArray pair = doc.array();
  // A suffix that is not a two-string JSON array yields no owner; doc.array() is empty for a
  // non-array, so the size check catches it.
  if (!doc.isArray() || pair.size() != 2 || !pair[0].isString() || !pair[1].isString()) return std::nullopt;
  return DataOwnerIds{pair[0].toString(), pair[1].toString()};
}

}  // namespace

QCoro::Task<std::optional<DataOwnerIds>> LocalDataOwner::owner() {
  auto job = [](DbJobContext& c) -> std::optional<QString> {
    // GLOB with a trailing * matches the key prefix; only one owner row is expected, so the first
    // is taken.
    SQLite::Statement& q = c.prepare("SELECT entity FROM sync_meta WHERE entity GLOB 'data_owner:*' LIMIT 1");
    if (!q.executeStep()) return std::nullopt;
    return QString::fromStdString(q.getColumn(0).getString());
  };
  const std::optional<QString> key = co_await db_.run(std::move(job));
  if (!key) co_return std::nullopt;
  co_return parseKey(*key);
}

QCoro::Task<bool> LocalDataOwner::claim(DataOwnerIds ids, WipeUnknown wipeUnknown) {
  const std::optional<DataOwnerIds> current = co_await owner();
  // With a recorded owner, only a different business wipes (tenant A user 1 versus tenant A user 2
  // keeps the data). With none, the caller's wipeUnknown decides.
  const bool foreign = current ? !sameBusiness(*current, ids) : wipeUnknown == WipeUnknown::yes;
  if (foreign) co_await db_.wipeAllLocalData();
  // The account is recorded whether or not a wipe ran, which also clears any branch mark.
  auto mark = record(std::move(ids));
  co_await std::move(mark);
  co_return foreign;
}

void LocalDataOwner::recordIn(DbJobContext& c, const DataOwnerIds& ids) {
  c.transaction([&] {
    // Delete and insert share a transaction, so readers never see zero or two owner rows.
    c.db.exec("DELETE FROM sync_meta WHERE entity GLOB 'data_owner:*'");
    SQLite::Statement& insert = c.prepare("INSERT INTO sync_meta (entity, last_pulled_at) VALUES (?, NULL)");
    insert.bind(1, ownerKey(ids));
    insert.exec();
  });
  // Flagged after the transaction, so watchers of sync_meta read the new owner.
  c.markChanged("sync_meta");
}

QCoro::Task<> LocalDataOwner::record(DataOwnerIds ids) {
  auto job = [ids](DbJobContext& c) {
    c.transaction([&] {
      recordIn(c, ids);
      SyncDao::markBranchIn(c, std::nullopt);
    });
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<bool> LocalDataOwner::replaceForBranch(SessionTicket asked, DataOwnerIds ids, QString branchId) {
  auto job = [asked, ids, branchId](DbJobContext& c) {
    return c.transaction([&] {
      // An ended session or any unfinished queued write leaves every table untouched and answers
      // false.
      if (!asked.isCurrent() || SyncDao::unfinishedCountIn(c) > 0) return false;
      AppDatabase::wipeAllIn(c);
      recordIn(c, ids);
      SyncDao::markBranchIn(c, branchId);
      return true;
    });
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<LocalDataOwner::BranchSettle> LocalDataOwner::settleOnStoredBranch(
    SessionTicket asked, DataOwnerIds ids, std::optional<QString> storedBranchId) {
  auto job = [asked, ids, storedBranchId](DbJobContext& c) {
    return c.transaction([&] {
      const std::optional<QString> mark = SyncDao::branchMarkIn(c);
      // Agreed covers no mark, a mark already naming the stored branch, and an ended session;
      // nothing is written.
      if (!mark || mark == storedBranchId || !asked.isCurrent()) return BranchSettle::agreed;
      const bool unsent = SyncDao::unfinishedCountIn(c) > 0;
      // With unsent writes the rows stay and only the mark moves to the stored branch.
      if (!unsent) {
        AppDatabase::wipeAllIn(c);
        recordIn(c, ids);
      }
      SyncDao::markBranchIn(c, storedBranchId);
      return unsent ? BranchSettle::remarked : BranchSettle::replaced;
    });
  };
  co_return co_await db_.run(std::move(job));
}

QCoro::Task<StoredAccount> LocalDataOwner::storedAccount(SecureStorageService store) {
  StoredAccount account;
  const std::optional<QString> token = co_await store.getAccessToken();
  // An empty stored token counts as no token.
  account.hasToken = token && !token->isEmpty();
  account.ids.tenantId = (co_await store.getTenantId()).value_or(QString());
  account.ids.userId = (co_await store.getUserId()).value_or(QString());
  co_return account;
}

QCoro::Task<bool> LocalDataOwner::mayUse(DataOwnerIds account) {
  const std::optional<DataOwnerIds> current = co_await owner();
  // With no owner, only an account whose tenant and user ids are both empty may use the data.
  co_return current ? sameBusiness(*current, account) : account == DataOwnerIds{};
}
