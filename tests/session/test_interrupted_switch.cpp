#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <memory>

#include "database/daos/sync_dao.h"
#include "session_fixture.h"
#include "support/gated_secure_store.h"
#include "support/test_registry.h"
#include "sync/sync_engine.h"

using session_test::Account;
using session_test::await;
using session_test::failureText;

namespace {

const Account owner{"t-1", "u-1", "owner", "access-b1", "refresh-b1"};

const QString kSwitch = QStringLiteral("/api/v1/auth/switch-branch");
const QString kPull = QStringLiteral("/api/v1/sync/pull");
const QString kWrites = QStringLiteral("/api/v1/sales/customers");

// What the server hands out under each branch's tokens: the tokens a switch answers, the record a
// pull brings, and the pull's mark.
struct BranchOnServer {
  QString id;
  QString accessToken;
  QString refreshToken;
  QString record;
  QString pulledAt;
};
const BranchOnServer kariakoo{"b-1", "access-b1", "refresh-b1", "cust-kariakoo", "2026-12-14T09:00:00Z"};
const BranchOnServer mwenge{"b-2", "access-b2", "refresh-b2", "cust-mwenge", "2026-12-15T10:00:00Z"};

const BranchOnServer* branchOfToken(const QString& authorization) {
  for (const BranchOnServer* b : {&kariakoo, &mwenge})
    if (authorization == QStringLiteral("Bearer ") + b->accessToken) return b;
  return nullptr;
}

// The server of the two branches: each pull answers the records of the branch its token is of.
void serveBranches(FakeServer& server) {
  server.on("GET", kPull, [](const RecordedRequest& r) {
    const BranchOnServer* branch = branchOfToken(r.header("Authorization"));
    if (!branch) return FakeResponse::empty(401);
    const QJsonObject record{{"id", branch->record},
                             {"tenant_id", owner.tenantId},
                             {"name", "Mteja " + branch->id},
                             {"phone", "+255700000" + branch->id.right(1)},
                             {"updated_at", "2026-12-10T00:00:00Z"}};
    return FakeResponse::json(QJsonObject{{"pulled_at", branch->pulledAt}, {"customers", QJsonArray{record}}});
  });
  server.onJson("POST", kSwitch, 200,
                QJsonObject{{"access_token", mwenge.accessToken},
                            {"refresh_token", mwenge.refreshToken},
                            {"branch", session_test::branchJson(mwenge.id, "Mwenge")}});
  server.on("POST", kWrites, [](const RecordedRequest& r) {
    return branchOfToken(r.header("Authorization")) ? FakeResponse::json(201, QJsonObject{})
                                                     : FakeResponse::empty(401);
  });
}

// A write as the repositories queue it: under the branch the stored session names.
void queueWriteOfStoredBranch(SessionFixture& f) {
  const std::optional<QString> branch = await(f.container->read(secureStorageProvider).getActiveBranchId());
  const QDateTime now = QDateTime::currentDateTime();
  const SyncQueueCompanion entry{.operationId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 .branchId = branch,
                                 .entityType = QStringLiteral("customer"),
                                 .entityLocalId = QStringLiteral("cust-new"),
                                 .httpMethod = QStringLiteral("POST"),
                                 .endpoint = QStringLiteral("/sales/customers"),
                                 .payloadJson = QStringLiteral(R"({"name":"Mteja mpya","_local_id":"cust-new"})"),
                                 .createdAt = now,
                                 .nextRetryAt = now};
  await(f.container->read(syncDaoProvider).enqueue(entry));
}

// The till is on one branch: the stored tokens, the branch shown, the local records and the pull
// mark are all that branch's, and a write made now is accepted and reaches the server once,
// under that branch's token. `sentBefore`: the writes the server had before.
void verifyOnOneBranch(SessionFixture& f, int sentBefore) {
  SecureStorageService storage = f.container->read(secureStorageProvider);
  const std::optional<QString> branchId = await(storage.getActiveBranchId());
  QVERIFY(branchId);
  const BranchOnServer& branch = *branchId == mwenge.id ? mwenge : kariakoo;
  QCOMPARE(*branchId, branch.id);
  QCOMPARE(await(storage.getAccessToken()), std::optional<QString>(branch.accessToken));
  QCOMPARE(await(storage.getRefreshToken()), std::optional<QString>(branch.refreshToken));
  QVERIFY(f.state().activeBranch);
  QCOMPARE(f.state().activeBranch->id, branch.id);
  QCOMPARE(f.scalar("SELECT count(*) FROM local_customers"), qint64(1));
  QCOMPARE(f.scalar("SELECT count(*) FROM local_customers WHERE id = '" + branch.record.toStdString() + "'"),
           qint64(1));
  QCOMPARE(f.scalar("SELECT last_pulled_at FROM sync_meta WHERE entity = 'global'"),
           QDateTime::fromString(branch.pulledAt, Qt::ISODate).toSecsSinceEpoch());

  queueWriteOfStoredBranch(f);
  await(f.container->read(syncEngineProvider).flush(true));
  f.settleSync();
  const auto sent = f.server.requestsTo("POST", kWrites);
  QCOMPARE(int(sent.size()), sentBefore + 1);
  QCOMPARE(sent.back().header("Authorization"), QStringLiteral("Bearer ") + branch.accessToken);
  QCOMPARE(f.queueRows(), qint64(f.scalar("SELECT count(*) FROM sync_queue WHERE status = 4")));
}

}  // namespace

// A branch switch wipes the local tables, then stores the new branch's tokens. Whatever moment
// a crash or a failed store write falls on, the till afterwards works on one branch (or asks to
// sign in): never the sidebar of one branch with the tokens, records or pull mark of the other.
class InterruptedSwitchTest : public QObject {
  Q_OBJECT

 private slots:
  void switchInterruptedAtEachStoreChange_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("at");
    for (int at = 0; at < 3; ++at) {
      QTest::addRow("killed while change %d is held", at) << false << at;
      QTest::addRow("change %d fails", at) << true << at;
    }
  }
  void switchInterruptedAtEachStoreChange() {
    QFETCH(bool, fails);
    QFETCH(int, at);
    SessionFixture f;
    auto store = std::make_shared<GatedSecureStore>();
    f.store = store;
    f.openContainer();
    serveBranches(f.server);
    QVERIFY(f.login(owner));
    QCOMPARE(f.scalar("SELECT count(*) FROM local_customers WHERE id = 'cust-kariakoo'"), qint64(1));
    // A sale confirmed before the switch goes out under Kariakoo (a switch waits for that).
    f.queueRow(0);
    await(f.container->read(syncEngineProvider).flush(true));
    f.settleSync();
    QCOMPARE(f.server.countOf("POST", kWrites), 1);

    QList<GatedSecureStore::Fate> fates(at, GatedSecureStore::Fate::pass);
    fates.append(fails ? GatedSecureStore::Fate::fail : GatedSecureStore::Fate::hold);
    store->plan(fates);
    QCoro::Task<> switching = f.auth().switchBranch(mwenge.id);
    if (!fails) {
      QVERIFY(waitUntil([&] { return store->holding(); }));
      store->abandonHeld();
    } else {
      failureText(std::move(switching));
      QVERIFY(store->begun() > at);  // the switch reached the store
      f.settleSync();
      verifyOnOneBranch(f, 1);
      if (QTest::currentTestFailed()) return;
    }
    const int sentBefore = f.server.countOf("POST", kWrites);
    QCOMPARE(f.server.requestsTo("POST", kWrites).front().header("Authorization"),
             QStringLiteral("Bearer ") + kariakoo.accessToken);

    f.openContainer();  // the next start, on the same file and store
    store->plan({});
    await(f.auth().checkAuthStatus());
    if (!f.state().isAuthenticated) {
      // Asked to sign in: nothing unsent was lost on the way.
      QCOMPARE(f.scalar("SELECT count(*) FROM sync_queue WHERE status IN (0, 1, 2)"), qint64(0));
      return;
    }
    f.container->read(syncEngineProvider).startForcedPass();  // as every start does
    f.settleSync();
    verifyOnOneBranch(f, sentBefore);
  }
};
ZORVEK_TEST(InterruptedSwitchTest);

#include "test_interrupted_switch.moc"
