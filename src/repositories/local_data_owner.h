#pragma once

// Which account the local tables belong to, kept in the database itself so that another
// business never sees them and never pushes their queued writes under its own token. Users of
// one business share the data (a shared till): the mark then follows the last one signed in.
//
//   LocalDataOwner owner(db);
//   co_await owner.claim(tenantId, userId, LocalDataOwner::WipeUnknown::yes);  // wipes foreign data
//
// The mark is a row of sync_meta whose key carries the tenant and user ids; the wipe deletes it
// along with everything else, so an empty database has no owner.
//
// The sync engine sends queued writes only while `mayUse` holds for the stored session: a new
// session is stored before its sign-in has wiped another account's data, and in that gap the
// mark still names the other account.

#include <QCoroTask>
#include <QString>

#include <optional>

#include "platform/session_generation.h"

class AppDatabase;
class DbJobContext;
class SecureStorageService;

struct DataOwnerIds {
  QString tenantId;
  QString userId;
  friend bool operator==(const DataOwnerIds&, const DataOwnerIds&) = default;
};

// The account the secure store names: whether a token is stored, and the stored tenant and user
// ids (empty when absent).
struct StoredAccount {
  bool hasToken = false;
  DataOwnerIds ids;
};

class LocalDataOwner {
 public:
  // Whether data of no recorded owner is wiped: a sign-in cannot vouch for it, a restored
  // session (the store still holds the account that wrote it) can.
  enum class WipeUnknown { no, yes };

  explicit LocalDataOwner(AppDatabase& db) : db_(db) {}

  QCoro::Task<std::optional<DataOwnerIds>> owner();
  // Wipes every local table unless they belong to this account's business, then records the
  // account as the owner. Answers whether a wipe ran.
  QCoro::Task<bool> claim(DataOwnerIds ids, WipeUnknown wipeUnknown);
  // Records the owner without looking at the data (after a wipe of the account's own making).
  // The tables then follow the session's branch: a branch switch's mark is cleared.
  QCoro::Task<> record(DataOwnerIds ids);
  // A branch switch's change of the tables, in one transaction: unless a queued write is still
  // unfinished (or the session `asked` has ended), every table is wiped, `ids` recorded as the
  // owner and `branchId` as the branch the tables hold. Answers whether it ran: a write
  // confirmed while the switch was out is never wiped with the old branch's data.
  QCoro::Task<bool> replaceForBranch(SessionTicket asked, DataOwnerIds ids, QString branchId);
  // What settling the tables on the stored session's branch came to.
  enum class BranchSettle {
    agreed,    // the tables already follow that branch (no mark, or the mark names it), or the
               // session `asked` has ended: nothing changed
    replaced,  // wiped again and marked for the stored branch, to be filled by a pull from its start
    remarked,  // writes still unsent: they and every row stay, the mark names the stored branch
  };
  // Puts the tables on `storedBranchId`, the branch of the session the secure store holds, when
  // the mark a branch switch's wipe set names another: the store write that was to follow the
  // wipe failed, or the process died first. Since that wipe only the stored session's tokens
  // could fill the tables (its pulls, its sales), so nothing in them is of the other branch; they
  // are wiped once more when nothing is unsent, for a clean start of that branch. One transaction.
  QCoro::Task<BranchSettle> settleOnStoredBranch(SessionTicket asked, DataOwnerIds ids,
                                                 std::optional<QString> storedBranchId);

  static QCoro::Task<StoredAccount> storedAccount(SecureStorageService store);
  // Whether `account` may use the local data: it is of the recorded owner's business, or the
  // data has no owner and the account has no ids (a session that names nobody cannot claim
  // anyone's data).
  QCoro::Task<bool> mayUse(DataOwnerIds account);

  // One business: the same tenant id; without one, only the very same account.
  static bool sameBusiness(const DataOwnerIds& a, const DataOwnerIds& b) {
    return a.tenantId.isEmpty() || b.tenantId.isEmpty() ? a == b : a.tenantId == b.tenantId;
  }

 private:
  static void recordIn(DbJobContext& c, const DataOwnerIds& ids);

  AppDatabase& db_;
};
