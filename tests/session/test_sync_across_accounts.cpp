#include <QJsonObject>
#include <QTest>

#include <functional>
#include <optional>

#include "sync/sync_engine.h"
#include "session_fixture.h"
#include "support/test_registry.h"

using session_test::Account;
using session_test::await;

namespace {

// The in-memory store; after a write is stored, the writer waits for the task the test hands
// back, so the test can run work in a chosen gap of the writer.
class ObservedStore : public InMemorySecureStore {
 public:
  std::function<std::optional<QCoro::Task<>>(const QString& key, const QString& value)> afterWrite;

  QCoro::Task<> write(QString key, QString value) override {
    co_await InMemorySecureStore::write(key, value);
    if (!afterWrite) co_return;
    if (std::optional<QCoro::Task<>> then = afterWrite(key, value)) co_await std::move(*then);
  }
};

const Account previous{"t-1", "u-1", "owner", "access-A", "refresh-A"};
const Account next{"t-2", "u-9", "owner", "access-B", "refresh-B"};

std::vector<RecordedRequest> queuedWritesSent(SessionFixture& f) {
  return f.server.requestsTo("POST", "/api/v1/sales/customers");
}

}  // namespace

// Queued writes left by one account after its session expired never reach the server under the
// next account's token, however a sync pass overlaps the next sign-in.
class SyncAcrossAccountsTest : public QObject {
  Q_OBJECT

 private slots:
  // The next sign-in stores its token before it has wiped the previous account's rows; a whole
  // pass run at that very moment sends nothing, and the new account's own writes go out after.
  void passRequestedWhenTheNewTokenIsStored() {
    SessionFixture f;
    auto store = std::make_shared<ObservedStore>();
    f.container->overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(store));
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    f.server.onJson("POST", "/api/v1/sales/customers", 201, QJsonObject{});
    SyncEngine& engine = f.container->read(syncEngineProvider);

    QVERIFY(f.login(previous));
    f.queueRow(0);
    store->clear();  // the session expired: the HTTP client emptied the store, the rows stay

    bool passRan = false;
    store->afterWrite = [&](const QString& key, const QString& value) -> std::optional<QCoro::Task<>> {
      if (key != SecureKeys::session || !value.contains(next.accessToken) || passRan) return std::nullopt;
      passRan = true;
      return engine.flush(true);
    };
    QVERIFY(f.loginDeletingUnsentChanges(next));
    QVERIFY(passRan);
    QVERIFY(queuedWritesSent(f).empty());
    QCOMPARE(f.queueRows(), 0);

    f.queueRow(0);
    await(engine.flush(true));
    const auto sent = queuedWritesSent(f);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("Authorization"), QString("Bearer access-B"));
  }

  // A pass whose request hangs across the forced sign-out and the next sign-in sends none of
  // the rows it had read once it continues.
  void passInFlightAcrossTheNextSignIn() {
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    FakeResponse hanging = FakeResponse::json(201, QJsonObject{});
    hanging.hang = true;
    f.server.onResponse("POST", "/api/v1/sales/customers", hanging);
    SyncEngine& engine = f.container->read(syncEngineProvider);

    QVERIFY(f.login(previous));
    f.queueRow(0);
    f.queueRow(0);
    QCoro::Task<> pass = engine.flush(true);
    QVERIFY(waitUntil([&] { return queuedWritesSent(f).size() == 1; }));

    f.store->clear();
    QVERIFY(f.loginDeletingUnsentChanges(next, false));
    QCOMPARE(f.queueRows(), 0);
    f.server.releaseHangs();
    await(std::move(pass));
    f.settleSync();

    const auto sent = queuedWritesSent(f);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("Authorization"), QString("Bearer access-A"));
  }

  // A stored session whose data carries no owner mark (written before the mark existed) pushes
  // nothing until the restore at start has claimed the data, and then pushes it.
  void restoredSessionClaimsUnmarkedData() {
    SessionFixture f;
    f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T09:00:00Z"}});
    f.server.onJson("POST", "/api/v1/sales/customers", 201, QJsonObject{});
    SyncEngine& engine = f.container->read(syncEngineProvider);
    f.serve(previous);
    await(f.container->read(authServiceProvider).login("u-1@example.co.tz", "siri-1234"));
    f.queueRow(0);

    await(engine.flush(true));
    QVERIFY(queuedWritesSent(f).empty());

    await(f.auth().checkAuthStatus());
    QVERIFY(f.state().isAuthenticated);
    await(engine.flush(true));
    const auto sent = queuedWritesSent(f);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].header("Authorization"), QString("Bearer access-A"));
  }
};
ZORVEK_TEST(SyncAcrossAccountsTest);

#include "test_sync_across_accounts.moc"
