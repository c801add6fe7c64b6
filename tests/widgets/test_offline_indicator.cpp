/*
 * Tests that the offline indicator shows its pill only while the connectivity service reports no
 * connection. A fake monitor is injected into the container, and the test waits until the service
 * reports online before building the widget. The monitor's state is then switched, and the pill's
 * visibility and accessible name are checked after each change.
 */
#include <QTest>

#include "services/connectivity_service.h"
#include "widgets/motion/motion.h"
#include "widgets/offline_indicator.h"
#include "support/fake_connectivity_monitor.h"
#include "support/test_env.h"
#include "support/test_registry.h"

class OfflineIndicatorTest : public QObject {
  Q_OBJECT
 private slots:
  void pillFollowsTheConnection() {
    ScopedInstantMotion instant;
    ProviderContainer container;
    auto monitor = std::make_shared<FakeConnectivityMonitor>();
    // Must come before the service is read, so the service is built on the fake monitor rather
    // than the real one.
    container.overrideWithValue<ConnectivityMonitor>(connectivityMonitorProvider, monitor);
    auto& service = container.read(connectivityServiceProvider);
    QVERIFY(waitUntil([&] { return service.isOnline(); }));

    QWidget window;
    auto* indicator = new OfflineIndicator(container, &window);
    window.show();
    QVERIFY(!indicator->isShowingPill());
    QVERIFY(!indicator->isVisible());

    // Checked right after each change with no polling, so the indicator must react before change
    // returns.
    monitor->change({ConnectionKind::none});
    QVERIFY(indicator->isShowingPill());
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->accessibleName(), QString("Offline"));

    monitor->change({ConnectionKind::ethernet});
    QVERIFY(!indicator->isVisible());
  }
};

ZORVEK_TEST(OfflineIndicatorTest);
#include "test_offline_indicator.moc"
