#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "support/test_env.h"
#include "support/test_registry.h"
#include "theme/system_appearance.h"

namespace {
// Stands in for the desktop's settings portal on the test's private session bus.
class FakeSettingsPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  uint colorScheme = 1;  // 1 prefers dark, 2 prefers light

  void change(uint scheme) {
    colorScheme = scheme;
    emit SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(QVariant(scheme)));
  }

 public slots:
  // The portal answers with the value wrapped in one more variant.
  QDBusVariant Read(const QString& group, const QString& key) {
    if (group != "org.freedesktop.appearance" || key != "color-scheme") return QDBusVariant(QVariant(0u));
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(colorScheme))));
  }

 signals:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};
}  // namespace

class PlatformSystemAppearanceTest : public QObject {
  Q_OBJECT
 private slots:
  void followsThePortal() {
    if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus in this run");
    // A connection of its own, as the real portal is another peer on the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    FakeSettingsPortal portal;
    if (!bus.registerService("org.freedesktop.portal.Desktop")) QSKIP("a settings portal already runs here");
    QVERIFY(bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));

    PlatformSystemAppearance appearance;
    QVERIFY(waitUntil([&] { return appearance.isDark(); }));

    QSignalSpy changed(&appearance, &SystemAppearance::changed);
    portal.change(2);
    QVERIFY(waitUntil([&] { return !appearance.isDark(); }));
    QCOMPARE(changed.count(), 1);
    // A setting of another group changes nothing.
    emit portal.SettingChanged("org.gnome.desktop.interface", "color-scheme", QDBusVariant(QVariant(1u)));
    portal.change(1);
    QVERIFY(waitUntil([&] { return appearance.isDark(); }));
    QCOMPARE(changed.count(), 2);

    bus.unregisterObject("/org/freedesktop/portal/desktop");
    bus.unregisterService("org.freedesktop.portal.Desktop");
    QDBusConnection::disconnectFromBus("fake-portal");
  }
};
ZORVEK_TEST(PlatformSystemAppearanceTest);

#include "test_system_appearance.moc"
