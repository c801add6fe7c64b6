#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QTest>
#include <QUuid>

#include "platform/caching_secure_store.h"
#include "platform/secure_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"

namespace {
bool secretServiceReachable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString name = QStringLiteral("org.freedesktop.secrets");
  if (bus.interface()->isServiceRegistered(name).value()) return true;
  const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(name);
}

// The in-memory store, counting the calls that reach it; a write can be made to fail.
class CountingStore : public InMemorySecureStore {
 public:
  int reads = 0;
  bool failWrites = false;

  QCoro::Task<std::optional<QString>> read(QString key) override {
    ++reads;
    return InMemorySecureStore::read(std::move(key));
  }
  QCoro::Task<> write(QString key, QString value) override {
    if (failWrites) throw SecureStoreError("Secure store write failed");
    return InMemorySecureStore::write(std::move(key), std::move(value));
  }
};
}  // namespace

// The system keychain through the Secret Service of the session bus (scripts/test starts a
// throw-away unlocked gnome-keyring for it).
class KeychainSecureStoreTest : public QObject {
  Q_OBJECT
 private slots:
  void writesReadsAndRemoves() {
    if (!secretServiceReachable())
      QSKIP("No Secret Service (org.freedesktop.secrets) on the session bus; run through scripts/test");
    KeychainSecureStore store(QStringLiteral("zorvek-test"));
    const QString key = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    QVERIFY(!awaitTask(store.read(key)));
    awaitTask(store.write(key, QStringLiteral("value with ünïcode")));
    QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("value with ünïcode")));
    awaitTask(store.write(key, QStringLiteral("second")));
    QCOMPARE(awaitTask(store.read(key)), std::optional<QString>(QStringLiteral("second")));
    awaitTask(store.remove(key));
    QVERIFY(!awaitTask(store.read(key)));
    awaitTask(store.remove(key));  // removing an absent key is fine
  }

  // What is written through the cache is in the keychain itself: a fresh store (as after a
  // restart) reads it back, and a remove through the cache empties it there too.
  void cacheWritesThroughToTheKeychain() {
    if (!secretServiceReachable())
      QSKIP("No Secret Service (org.freedesktop.secrets) on the session bus; run through scripts/test");
    const QString service = QStringLiteral("zorvek-test");
    const QString key = QStringLiteral("cached-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    CachingSecureStore cached(std::make_shared<KeychainSecureStore>(service));
    QVERIFY(!awaitTask(cached.read(key)));  // the absent answer is cached ...
    awaitTask(cached.write(key, QStringLiteral("token-1")));  // ... and replaced by the write
    QCOMPARE(awaitTask(cached.read(key)), std::optional<QString>(QStringLiteral("token-1")));
    QCOMPARE(awaitTask(KeychainSecureStore(service).read(key)), std::optional<QString>(QStringLiteral("token-1")));

    awaitTask(cached.remove(key));
    QVERIFY(!awaitTask(cached.read(key)));
    QVERIFY(!awaitTask(KeychainSecureStore(service).read(key)));
  }

  // Reads are answered from the cache after the first (absent keys too); writes and removes
  // replace the entry; a failed write drops it, so the next read asks the store behind again.
  void cacheAnswersRepeatedReadsAndFollowsEveryChange() {
    auto inner = std::make_shared<CountingStore>();
    inner->setValue(QStringLiteral("access_token"), QStringLiteral("old"));
    CachingSecureStore cached(inner);

    for (int i = 0; i < 3; ++i) {
      QCOMPARE(awaitTask(cached.read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("old")));
      QVERIFY(!awaitTask(cached.read(QStringLiteral("branch_id"))));
    }
    QCOMPARE(inner->reads, 2);

    awaitTask(cached.write(QStringLiteral("access_token"), QStringLiteral("new")));
    QCOMPARE(inner->values().value(QStringLiteral("access_token")), QStringLiteral("new"));
    QCOMPARE(awaitTask(cached.read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("new")));
    awaitTask(cached.remove(QStringLiteral("access_token")));
    QVERIFY(!inner->values().contains(QStringLiteral("access_token")));
    QVERIFY(!awaitTask(cached.read(QStringLiteral("access_token"))));
    QCOMPARE(inner->reads, 2);

    inner->failWrites = true;
    bool threw = false;
    try {
      awaitTask(cached.write(QStringLiteral("branch_id"), QStringLiteral("b-2")));
    } catch (const std::exception&) {
      threw = true;
    }
    QVERIFY(threw);
    QVERIFY(!awaitTask(cached.read(QStringLiteral("branch_id"))));
    QCOMPARE(inner->reads, 3);
  }
};

ZORVEK_TEST(KeychainSecureStoreTest);
#include "test_secure_store.moc"
