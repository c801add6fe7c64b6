#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QTest>
#include <QUuid>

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
};

ZORVEK_TEST(KeychainSecureStoreTest);
#include "test_secure_store.moc"
